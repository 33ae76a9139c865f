// Chain import files: real files in a private installation, read into a live data model;
// polling, the folder watch, retries, bad lines and the folder boundary.

#include <Brantel/BTLDirectoryChangeNotifier.h>
#include <Brantel/BTLEventManager.h>
#include <HandlerFrame/ChainFileImport.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/ChainFileImportProps.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ChainTestModel.h"

namespace {

namespace fs = std::filesystem;
using nvlhand::impl::CChainFileImport;
using nvlhand::impl::CChainFileImportManager;
using plexaro::testing::LogCapture;
using Strings = std::list<std::string>;

std::string SettingsXml(const std::string& file, bool onChange = false, int poll = 1,
                        bool ignoreFirst = false, int namesColumn = 1, bool enabled = true) {
    CChainFileImportProps props;
    CChainFileImportProps::Config c;
    c.enabled = enabled;
    c.file = file;
    c.updateOnFileChange = onChange;
    c.pollPeriod = poll;
    c.ignoreFirstRow = ignoreFirst;
    c.namesColumn = namesColumn;
    props.SetConfig(c);
    return props.toXML();
}

// Counts the value writes of the input layer.
struct WriteCounter : nvldata::IDataChangeValues {
    int writes = 0;
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {
        ++writes;
    }
};

struct ImportFixture : ::testing::Test {
    LogCapture log;
    plexaro::testing::TempInstallation inst;
    fs::path folder = inst.Path("chains");
    chaintest::Host host;
    nvldata::CRecordSet& rs = host.AddRecordSet("RS");
    nvlhand::ChainConfig config;
    std::unique_ptr<btl::BTLEventManager> evtMgr;
    std::unique_ptr<CChainFileImportManager> manager;
    std::int64_t stamp = 1'600'000'000;

    ImportFixture() {
        fs::create_directories(folder);
        for (const char* f : {"REC_ID_1", "REC_ID_2"}) rs.FieldDefs().Add(f);
        host.chainConfig = [this](nvldata::CRecordSet&, nvlhand::ChainConfig& c) { c = config; };
    }
    ~ImportFixture() override {
        manager.reset();
        evtMgr.reset();
    }
    void Start(bool withEvents = false) {
        if (withEvents) evtMgr = std::make_unique<btl::BTLEventManager>();
        manager = std::make_unique<CChainFileImportManager>(host, evtMgr.get());
        manager->Reconfigure(nvlhand::impl::ChainDirImportSettings{true, folder.string()});
    }
    // Writes the file with a modification time one second later than the last write.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        fs::last_write_time(folder / name,
                            fs::file_time_type(std::chrono::seconds(++stamp - 6'437'664'000)));
    }
    std::string Value(const char* record, const char* field) {
        return rs.Records().GetByName(record).GetField(field).GetValueString(1);
    }
};

TEST(ChainFileImportParseTest, LinesSplitAtCommasOutsideQuotes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CChainFileImport::ParseCSVLine("x, \"y,z\" ,w"), V({"x", "y,z", "w"}));
    EXPECT_EQ(CChainFileImport::ParseCSVLine("a,b,c"), V({"a", "b", "c"}));
    EXPECT_EQ(CChainFileImport::ParseCSVLine("\"a\"\"b\""), V({"ab"}));
    EXPECT_EQ(CChainFileImport::ParseCSVLine(""), V({""}));
    EXPECT_EQ(CChainFileImport::ParseCSVLine(" a ,,"), V({"a", "", ""}));
}

TEST_F(ImportFixture, FileCreatesNumbersUpdatesAndRemovesRecords) {
    config.firstPage = 0;
    config.firstRow = 1;
    config.populateDynRecIndex = true;
    std::string text = "Id,Name,Extra\r\n";
    for (int i = 1; i <= 11; ++i)
        text += "v" + std::to_string(i) + ",R" + std::to_string(i) + ",x\r\n";
    Write("list.csv", text);
    Start();
    manager->ReconfigureRecordSet(rs, SettingsXml("list.csv", false, 2, true, 2));
    EXPECT_EQ(rs.Records().GetCount(), 0u);  // the start waits for the next tick
    manager->OnTimer();
    ASSERT_EQ(rs.Records().GetCount(), 11u);
    EXPECT_EQ(Value("R1", "REC_ID_1"), "v1");
    EXPECT_EQ(Value("R1", "REC_ID_2"), "x");
    EXPECT_EQ(Value("R11", "DYN_REC_INDEX"), "10");
    EXPECT_EQ(Value("R11", "ABSOLUTE_PAGE"), "1");
    EXPECT_EQ(Value("R11", "ABSOLUTE_ROW"), "1");
    EXPECT_EQ(Value("R10", "ABSOLUTE_ROW"), "10");

    // A touched file with the same modification second is not read again.
    WriteCounter counter;
    rs.GetChangeNotifier().RegisterValues(counter, 1);
    fs::last_write_time(folder / "list.csv", fs::last_write_time(folder / "list.csv"));
    for (int i = 0; i < 4; ++i) manager->OnTimer();
    EXPECT_EQ(counter.writes, 0);

    // A newer file: R2 gone, R1 changed in one column only, R12 new.
    config.firstPage = -1;
    config.populateDynRecIndex = false;
    Write("list.csv", "hdr\nv1,R1,y\nv12,R12,z\n");
    manager->OnTimer();
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"R1", "R12"}));
    EXPECT_EQ(Value("R1", "REC_ID_2"), "y");
    EXPECT_EQ(counter.writes, 3);  // R1's second column, R12's two columns
    rs.GetChangeNotifier().DeregisterValues(counter, 1);

    // A header-only file removes every record on a re-read.
    Write("list.csv", "hdr\n");
    manager->ReParseChainFile(rs);
    manager->OnTimer();
    EXPECT_EQ(rs.Records().GetCount(), 0u);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN, "File list.csv did not contain any record names"), 1);
}

TEST_F(ImportFixture, BadLinesAreSkippedAndTheLimitHolds) {
    rs.Properties().SetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords, 2, true);
    Write("bad.csv", "A,1\n\n,2\nB,3\nC,4\n");
    Start();
    manager->ReconfigureRecordSet(rs, SettingsXml("bad.csv"));
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"A", "B"}));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Empty record name encountered"), 2);
    EXPECT_EQ(
        log.Count(btl::LOG_LEVEL_ERROR, "Cannot add record [C], Maximum chain length exceeded."),
        1);

    // A names column the line does not have.
    rs.Properties().SetPropertyNull(nvldata::CRecordSet::prop_MaxDynamicRecords, true);
    Write("bad.csv", "A,1\nB\n");
    manager->ReconfigureRecordSet(rs, SettingsXml("bad.csv", false, 1, false, 2));
    manager->OnTimer();
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Unable to extract record name.  Record column not present"),
              1);
    // The first read after a reconfiguration removes nothing.
    EXPECT_EQ(host.Names(rs), Strings({"1", "A", "B"}));
}

TEST_F(ImportFixture, MissingFileIsRetriedEveryTickAndWarnedEveryFourth) {
    Start();
    manager->ReconfigureRecordSet(rs, SettingsXml("late.csv", false, 30));
    for (int i = 0; i < 4; ++i) manager->OnTimer();
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN, "Unable to open chain import file"), 1);
    Write("late.csv", "L1\n");
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"L1"}));
}

TEST_F(ImportFixture, ChangingTheFileRemovesEveryRecordFirst) {
    Write("one.csv", "A\nB\n");
    Write("two.csv", "B\nC\n");
    Start();
    manager->ReconfigureRecordSet(rs, SettingsXml("one.csv"));
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"A", "B"}));
    WriteCounter counter;
    manager->ReconfigureRecordSet(rs, SettingsXml("two.csv"));
    EXPECT_EQ(rs.Records().GetCount(), 0u);
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"B", "C"}));
    manager->ReconfigureRecordSet(rs, SettingsXml("two.csv", false, 1, false, 1, false));
    EXPECT_EQ(rs.Records().GetCount(), 0u);
}

TEST_F(ImportFixture, FileNamesStayInsideTheFolder) {
    Write("../outside.csv", "X\n");
    Start();
    for (const char* name : {"../outside.csv", "/etc/passwd", "sub/../../outside.csv"}) {
        manager->ReconfigureRecordSet(rs, SettingsXml(name));
        manager->OnTimer();
        manager->OnTimer();
        EXPECT_EQ(rs.Records().GetCount(), 0u) << name;
    }
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "is not a file of folder"), 3);
}

TEST_F(ImportFixture, FolderWatchReadsAChangedFile) {
    Write("watch.csv", "W1\n");
    Start(true);
    ASSERT_TRUE(manager->HasWorkingDirWatcher());
    manager->ReconfigureRecordSet(rs, SettingsXml("watch.csv", true));
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"W1"}));
    manager->OnTimer();
    Write("watch.csv", "W1\nW2\n");
    ASSERT_EQ(btl::WaitForObject(*manager->GetDirWatcher(), 5000), 0u);
    manager->OnObjectSignalled(manager->GetDirWatcher());
    EXPECT_EQ(host.Names(rs), Strings({"W1", "W2"}));
}

TEST_F(ImportFixture, WithoutAFolderWatchChangesAreFoundByPolling) {
    Write("nowatch.csv", "N1\n");
    Start(false);
    EXPECT_FALSE(manager->HasWorkingDirWatcher());
    manager->ReconfigureRecordSet(rs, SettingsXml("nowatch.csv", true));
    manager->OnTimer();
    Write("nowatch.csv", "N2\n");
    manager->OnTimer();
    EXPECT_EQ(host.Names(rs), Strings({"N2"}));
}

}  // namespace
