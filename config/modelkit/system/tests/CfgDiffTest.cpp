// cfgdiff run beside the test handler classes over pairs of configuration files.
#include <PlexaroCore/Config.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/HCDLookup.h>
#include <XmlConfigStore/XmlConfigStore.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

namespace {

class TestLookup : public IHCDLookup {
public:
    bool IsClassSupported(std::string name) override { return name == "TIN" || name == "TOUT"; }
    int GetPageTypeId(std::string, std::string) override { return -1; }
    std::string GetPageTypeName(std::string, int) override { return std::string(); }
    bool IsOutputHandler(nvlcfg::CHandler& handler) override {
        return handler.Properties().GetString(H::Class) == "TOUT";
    }
};

// IN (TIN) with record set Q; OUT (TOUT) whose record set P takes Q through source S1.
void Build(nvlcfg::CConfig& config) {
    H& in = config.Handlers().Add("IN");
    in.Properties().SetString(H::Class, "TIN", false);
    RS& q = in.RecordSets().Add("Q");
    q.Properties().SetBool(RS::PageBased, false, false);
    q.Properties().SetBool(RS::DynRecdBased, false, false);
    q.Fields().Add("BID").Properties().SetInt(nvlcfg::CField::Length, 10, false);
    q.Records().Add("X1");
    H& out = config.Handlers().Add("OUT");
    out.Properties().SetString(H::Class, "TOUT", false);
    RS& p = out.RecordSets().Add("P");
    p.Properties().SetBool(RS::PageBased, false, false);
    p.Properties().SetBool(RS::DynRecdBased, false, false);
    nvlcfg::CSource& s1 = p.Sources().Add("S1");
    s1.Properties().SetString(nvlcfg::CSource::Handler, "IN", false);
    s1.Properties().SetString(nvlcfg::CSource::RecordSet, "Q", false);
    p.Fields().Add("BID").Properties().SetInt(nvlcfg::CField::Length, 10, false);
    p.Records().Add("Y1").SourceMappings().Add("S1").Properties().SetString(
        nvlcfg::CSourceMapping::Record, "X1", false);
}

struct Output {
    int rc;
    std::string out;
    std::string err;
};

class CfgDiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& from :
             {plexaro::testing::BinDir() / "cfgdiff", fs::path(HCDTEST_GOOD_DIR) / "good.hcd"}) {
            const fs::path to = install_.Path("bin") / from.filename();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        }
    }
    std::string Write(const char* name, const std::function<void(nvlcfg::CConfig&)>& change) {
        nvlcfg::CConfig config;
        Build(config);
        change(config);
        const std::string path = install_.Path(name).string();
        EXPECT_TRUE(CXmlConfigStore().ConfigtoXML(config, path, &lookup_));
        return path;
    }
    Output Diff(const std::function<void(nvlcfg::CConfig&)>& change, const char* mode) {
        const std::string before = Write("old.xml", [](nvlcfg::CConfig&) {});
        const std::string after = Write("new.xml", change);
        std::string cmd = "'" + (install_.Path("bin") / "cfgdiff").string() + "' '" + before +
                          "' '" + after + "'";
        if (mode != nullptr) cmd += std::string(" --mode ") + mode;
        cmd += " > '" + install_.Path("out.txt").string() + "' 2> '" +
               install_.Path("err.txt").string() + "'";
        ChildProcess child("/bin/sh", {"/bin/sh", "-c", cmd});
        const auto rc = child.Wait(std::chrono::seconds(30));
        return {rc.value_or(-1), ReadFile(install_.Path("out.txt")),
                ReadFile(install_.Path("err.txt"))};
    }
    TempInstallation install_;
    TestLookup lookup_;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CfgDiffTest, TableOfConfigurationPairs) {
    struct Case {
        const char* name;
        std::function<void(nvlcfg::CConfig&)> change;
        const char* mode;
        std::vector<std::string> expected;
    } cases[] = {
        {"equal",
         [](nvlcfg::CConfig&) {},
         nullptr,
         {"Equal: yes\nServer restart: no\nRestart handlers: none\nTransaction:\n"}},
        {"class change",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("OUT").Properties().SetString(H::Class, "TIN", false);
         },
         "compare",
         {"Equal: no\nServer restart: yes\n"}},
        {"source pointed elsewhere",
         [](nvlcfg::CConfig& c) {
             c.Handlers()
                 .GetByName("OUT")
                 .RecordSets()
                 .GetByName("P")
                 .Sources()
                 .GetByName("S1")
                 .Properties()
                 .SetString(nvlcfg::CSource::RecordSet, "Q2", false);
         },
         "config",
         {"Equal: no\nServer restart: no\nRestart handlers: none\n", "RecordSet", "P"}},
        {"field added the class copes with",
         [](nvlcfg::CConfig& c) {
             c.Handlers()
                 .GetByName("OUT")
                 .RecordSets()
                 .GetByName("P")
                 .Fields()
                 .Add("ASK")
                 .Properties()
                 .SetInt(nvlcfg::CField::Length, 4, false);
         },
         "handler",
         {"Restart handlers: none\n", "Transaction for handler [OUT]:\n", "ASK"}},
        {"record set the class must restart for",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("OUT").RecordSets().Add("N").Properties().SetString(
                 RS::PrivCfg, "<property name=\"Mode\" value=\"fixed\"/>", false);
         },
         "compare",
         {"Server restart: no\nRestart handlers: OUT\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output run = Diff(c.change, c.mode);
        EXPECT_EQ(run.rc, 0) << run.err;
        for (const std::string& part : c.expected) EXPECT_TRUE(Has(run.out, part)) << run.out;
    }
}

TEST_F(CfgDiffTest, BadUsageAndMissingFile) {
    ChildProcess usage(
        "/bin/sh",
        {"/bin/sh", "-c", "'" + (install_.Path("bin") / "cfgdiff").string() + "' one 2>/dev/null"});
    EXPECT_EQ(usage.Wait(std::chrono::seconds(30)).value_or(-1), 2);
    ChildProcess missing("/bin/sh", {"/bin/sh", "-c",
                                     "'" + (install_.Path("bin") / "cfgdiff").string() + "' '" +
                                         install_.Path("none.xml").string() + "' '" +
                                         install_.Path("none.xml").string() + "' 2>/dev/null"});
    EXPECT_EQ(missing.Wait(std::chrono::seconds(30)).value_or(-1), 1);
}

}  // namespace
