// The output side's logging on a real data model: one protocol entry per record update or
// image of layer 0, one debug line per schema add and drop.

#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include "ChangeLoggers.h"
#include "TestModel.h"

namespace {

using looptest::CLogAddsAndDrops;
using looptest::CUpdateLogger;
using looptest::testing::TestModel;

// Protocol entries go to the log file only, so the loggers write into a real file here.
struct LoggedModel {
    plexaro::testing::TempInstallation installation;
    TestModel model;
    LoggedModel() {
        btl::InitializeLoggingDir("LoggerTest", false, installation.Path("Logs").c_str(), true,
                                  false);
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        btl::SetProtoLogging(true);
        model.data.GetChangeNotifier().RegisterSchema(CLogAddsAndDrops::Instance());
        CUpdateLogger::Instance().Register(model.data);
    }
    ~LoggedModel() {
        CUpdateLogger::Instance().Deregister(model.data);
        model.data.GetChangeNotifier().DeregisterSchema(CLogAddsAndDrops::Instance());
        btl::SetProtoLogging(false);
        btl::ShutdownLogging();
    }
    std::size_t Count(const std::string& text) const {
        const std::string log =
            plexaro::testing::ReadFile(installation.Path("Logs/LoggerTest_Current.log"));
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST(ChangeLoggers, UpdatesAndImagesOfLayerZeroAreLoggedFieldByField) {
    LoggedModel m;
    nvldata::CRecordSet& recordSet = m.model.AddRecordSet("PRICES", {{"BID"}, {"ASK"}}, {"R1"});
    nvldata::CRecord& record = recordSet.Records().GetByName("R1");

    const struct {
        nvldata::CDataXactInfo::EXactType type;
        const char* kind;
    } cases[] = {
        {nvldata::CDataXactInfo::type_DataUpdate, "Update"},
        {nvldata::CDataXactInfo::type_DataImage, "Image"},
        {nvldata::CDataXactInfo::type_DataRefresh, "Image"},
        {nvldata::CDataXactInfo::type_DataResync, "Image"},
        {nvldata::CDataXactInfo::type_InitialConfig, "Image"},
        {nvldata::CDataXactInfo::type_External, "Update"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string bid = std::to_string(++index) + ".5";
        const std::string ask = std::to_string(index) + ".6";
        {
            nvldata::CScopedDataXact scope(m.model.data, c.type);
            record.GetField("BID").SetValueASCIIString(m.model.layer0, bid);
            record.GetField("ASK").SetValueASCIIString(m.model.layer0, ask);
        }
        EXPECT_EQ(1u, m.Count(std::string(c.kind) +
                              " for Record Set [PRICES], Record [R1]:\r\n"
                              "  BID = [" +
                              bid + "]\r\n  ASK = [" + ask + "]"))
            << c.kind;
    }
    EXPECT_EQ(6u, m.Count("for Record Set [PRICES], Record [R1]:"));

    // The input layer is not logged.
    {
        nvldata::CScopedDataXact scope(m.model.data, nvldata::CDataXactInfo::type_DataUpdate);
        record.GetField("BID").SetValueASCIIString(m.model.layer1, "9");
    }
    EXPECT_EQ(6u, m.Count("for Record Set [PRICES], Record [R1]:"));
    EXPECT_EQ(0u, m.Count("BID = [9]"));
}

TEST(ChangeLoggers, APartialUpdateShowsTheWholeValue) {
    LoggedModel m;
    nvldata::CRecordSet& recordSet = m.model.AddRecordSet("PAGE", {{"ROW01", 10}}, {"P1"});
    nvldata::CField& field = recordSet.Records().GetByName("P1").GetField("ROW01");
    {
        nvldata::CScopedDataXact scope(m.model.data, nvldata::CDataXactInfo::type_DataUpdate);
        field.SetValueASCIIString(m.model.layer0, "abcdef");
    }
    {
        nvldata::CScopedDataXact scope(m.model.data, nvldata::CDataXactInfo::type_DataUpdate);
        field.SetValuePartial(m.model.layer0, "XY", 2, 0, nvldata::CValue::orh_ASCII);
    }
    EXPECT_EQ(1u, m.Count("Update for Record Set [PAGE], Record [P1]:\r\n  ROW01 = [abXYef]"));
}

TEST(ChangeLoggers, SchemaAddsAndDropsAreDebugLines) {
    struct Captured {
        plexaro::testing::LogCapture log;
        TestModel model;
        Captured() { model.data.GetChangeNotifier().RegisterSchema(CLogAddsAndDrops::Instance()); }
        ~Captured() {
            model.data.GetChangeNotifier().DeregisterSchema(CLogAddsAndDrops::Instance());
        }
    } m;
    nvldata::CRecordSet& recordSet = m.model.AddRecordSet("PRICES", {{"BID"}}, {"R1"});
    {
        nvldata::CScopedDataXact scope(m.model.data, nvldata::CDataXactInfo::type_ConfigChange);
        recordSet.Records().Remove("R1");
        recordSet.FieldDefs().Remove("BID");
        m.model.handler.RecordSets().Remove("PRICES");
    }
    const std::vector<std::string> debug = m.log.At(btl::LOG_LEVEL_DEBUG);
    for (const char* line :
         {"Record set [PRICES] added", "Field definition [BID] added to record set [PRICES]",
          "Record [R1] added to record set [PRICES]",
          "Record [R1] removed from record set [PRICES]",
          "Field definition [BID] removed from record set [PRICES]",
          "Record set [PRICES] removed"}) {
        EXPECT_EQ(1, std::count(debug.begin(), debug.end(), std::string(line))) << line;
    }
    // Below debug level nothing of it is written.
    m.log.Clear();
    btl::SetLoggingLevel(btl::LOG_LEVEL_MESG);
    m.model.AddRecordSet("OTHER", {{"BID"}}, {"R1"});
    EXPECT_EQ(0, m.log.Count(btl::LOG_LEVEL_DEBUG, "added"));
}

}  // namespace
