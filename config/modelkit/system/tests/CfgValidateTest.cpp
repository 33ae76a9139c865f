// cfgvalidate run beside the validation test handler classes over configuration files, one
// broken configuration per failure type.
#include <PlexaroCore/Config.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/HCDLookup.h>
#include <XmlConfigStore/MappedStringProps.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ScheduledrestartProps.h>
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
using F = nvlcfg::CField;

namespace {

class TestLookup : public IHCDLookup {
public:
    bool IsClassSupported(std::string name) override { return name == "VIN" || name == "VOUT"; }
    int GetPageTypeId(std::string, std::string name) override { return name == "P80" ? 0 : -1; }
    std::string GetPageTypeName(std::string, int index) override {
        return index == 0 ? "P80" : std::string();
    }
    bool IsOutputHandler(nvlcfg::CHandler& handler) override {
        return handler.Properties().GetString(H::Class) == "VOUT";
    }
};

void SetHandlerConfig(H& handler, const std::string& text) {
    CNuvolar3HandlerProps bag;
    bag.SetConfigString(text);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &handler, H::PrivCfg);
}

F& AddField(RS& recordSet, const char* name, int length) {
    F& field = recordSet.Fields().Add(name);
    field.Properties().SetInt(F::Length, length, false);
    return field;
}

RS& AddStatic(H& handler, const char* name) {
    RS& recordSet = handler.RecordSets().Add(name);
    recordSet.Properties().SetBool(RS::PageBased, false, false);
    recordSet.Properties().SetBool(RS::DynRecdBased, false, false);
    return recordSet;
}

// H1 (VIN) with record set Q (field BID, record X1) and page record set PG (one 80-column page
// record with field PF of length 5 at row 1, column 76); OUT (VOUT) whose record set P takes Q
// through source S1. Valid as it stands.
void Build(nvlcfg::CConfig& config) {
    H& in = config.Handlers().Add("H1");
    in.Properties().SetString(H::Class, "VIN", false);
    SetHandlerConfig(in, "feed");
    RS& q = AddStatic(in, "Q");
    AddField(q, "BID", 10);
    q.Records().Add("X1");
    RS& page = in.RecordSets().Add("PG");
    page.Properties().SetBool(RS::PageBased, true, false);
    page.Properties().SetBool(RS::DynRecdBased, false, false);
    page.Properties().SetInt(RS::PageType, 0, false);
    F& pf = AddField(page, "PF", 5);
    pf.Properties().SetInt(F::Row, 1, false);
    pf.Properties().SetInt(F::Col, 76, false);
    page.Records().Add("PAGE1");

    H& out = config.Handlers().Add("OUT");
    out.Properties().SetString(H::Class, "VOUT", false);
    SetHandlerConfig(out, "sink");
    RS& p = AddStatic(out, "P");
    nvlcfg::CSource& s1 = p.Sources().Add("S1");
    s1.Properties().SetString(nvlcfg::CSource::Handler, "H1", false);
    s1.Properties().SetString(nvlcfg::CSource::RecordSet, "Q", false);
    F& bid = AddField(p, "BID", 10);
    bid.Properties().SetString(F::Source, "S1", false);
    bid.Properties().SetString(F::SourceField, "BID", false);
    p.Records().Add("Y1").SourceMappings().Add("S1").Properties().SetString(
        nvlcfg::CSourceMapping::Record, "X1", false);
}

H& Handler(nvlcfg::CConfig& c, const char* name) {
    return c.Handlers().GetByName(name);
}
RS& RecordSet(nvlcfg::CConfig& c, const char* handler, const char* name) {
    return Handler(c, handler).RecordSets().GetByName(name);
}

struct Output {
    int rc;
    std::string out;
    std::string err;
};

class CfgValidateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& from :
             {plexaro::testing::BinDir() / "cfgvalidate", fs::path(VALIDATE_PLUGIN)}) {
            const fs::path to = install_.Path("bin") / from.filename();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        }
    }
    Output Validate(const std::function<void(nvlcfg::CConfig&)>& change, bool build = true) {
        nvlcfg::CConfig config;
        if (build) Build(config);
        change(config);
        const std::string path = install_.Path("cfg.xml").string();
        EXPECT_TRUE(CXmlConfigStore().ConfigtoXML(config, path, &lookup_));
        const std::string cmd = "'" + (install_.Path("bin") / "cfgvalidate").string() + "' '" +
                                path + "' > '" + install_.Path("out.txt").string() + "' 2> '" +
                                install_.Path("err.txt").string() + "'";
        ChildProcess child("/bin/sh", {"/bin/sh", "-c", cmd});
        const auto rc = child.Wait(std::chrono::seconds(60));
        return {rc.value_or(-1), ReadFile(install_.Path("out.txt")),
                ReadFile(install_.Path("err.txt"))};
    }
    TempInstallation install_;
    TestLookup lookup_;
};

TEST_F(CfgValidateTest, ValidConfigurationPrintsOnlyTheResult) {
    const Output output = Validate([](nvlcfg::CConfig&) {});
    EXPECT_EQ(output.out, "Result: valid\n") << output.err;
    EXPECT_EQ(output.rc, 0);
}

TEST_F(CfgValidateTest, EmptyConfigurationIsAWarning) {
    const Output output = Validate([](nvlcfg::CConfig&) {}, false);
    EXPECT_EQ(output.out, "No handlers defined.\nResult: warnings\n") << output.err;
    EXPECT_EQ(output.rc, 1);
}

TEST_F(CfgValidateTest, TableOfBrokenConfigurations) {
    struct Case {
        const char* name;
        std::function<void(nvlcfg::CConfig&)> change;
        const char* line;
        const char* result;
    } cases[] = {
        {"handler configuration missing",
         [](nvlcfg::CConfig& c) { Handler(c, "H1").Properties().SetNull(H::PrivCfg, false); },
         "Handler [H1] . Private configuration not set.", "invalid"},
        {"handler configuration malformed",
         [](nvlcfg::CConfig& c) {
             // Well-formed, but the configuration string no longer matches its checksum.
             auto& p = Handler(c, "H1").Properties();
             std::string text = p.GetString(H::PrivCfg);
             const auto at = text.find("feed");
             ASSERT_NE(at, std::string::npos) << text;
             text.replace(at, 4, "fees");
             p.SetString(H::PrivCfg, text, false);
         },
         "Handler [H1] . Invalid private configuration.", "invalid"},
        {"class summary says not configured",
         [](nvlcfg::CConfig& c) { SetHandlerConfig(Handler(c, "H1"), "unset"); },
         "Handler [H1] . Private configuration not set.", "invalid"},
        {"scheduled restart days differ",
         [](nvlcfg::CConfig& c) {
             CScheduledrestartProps bag;
             CScheduledrestartProps::Config cfg;
             cfg.enabled = true;
             cfg.start.days = {1, 2};
             cfg.stop.days = {1};
             bag.SetConfig(cfg);
             CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &Handler(c, "H1"),
                                                                   H::ScheduledRestart);
         },
         "Handler [H1] . Invalid schedule restart times.", "invalid"},
        {"mapped strings on an input handler",
         [](nvlcfg::CConfig& c) {
             CMappedStringProps bag;
             CMappedStringProps::Config cfg;
             cfg.definitions["MS"].name = "MS";
             cfg.definitions["MS"].mappings["a"] = "b";
             bag.SetConfig(cfg);
             CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &Handler(c, "H1"),
                                                                   H::MappedStrings);
         },
         "Handler [H1] . Mapped string formatting configured (not supported in this handler).",
         "warnings"},
        {"page field beyond the page's last column",
         [](nvlcfg::CConfig& c) {
             RecordSet(c, "H1", "PG")
                 .Fields()
                 .GetByName("PF")
                 .Properties()
                 .SetInt(F::Col, 77, false);
         },
         "Handler [H1] Record Set [PG] Field [PF]. Field column is invalid.", "invalid"},
        {"more fields than the class allows",
         [](nvlcfg::CConfig& c) {
             RS& q = RecordSet(c, "H1", "Q");
             for (const char* name : {"F2", "F3", "F4"}) AddField(q, name, 4);
         },
         "Handler [H1] Record Set [Q]. Record set has more fields than the record set allows.",
         "invalid"},
        {"record set the class cannot group",
         [](nvlcfg::CConfig& c) {
             RS& clash = AddStatic(Handler(c, "H1"), "CLASH");
             AddField(clash, "A", 4);
             clash.Records().Add("R");
         },
         "Handler [H1] Record Set [CLASH]. Record set configuration clashes with another record "
         "set in the same handler.",
         "invalid"},
        {"dynamic record limit out of range",
         [](nvlcfg::CConfig& c) {
             RS& dyn = Handler(c, "H1").RecordSets().Add("DYN");
             dyn.Properties().SetBool(RS::PageBased, false, false);
             dyn.Properties().SetBool(RS::DynRecdBased, true, false);
             dyn.Properties().SetInt(RS::MaxDynRecs, -1, false);
             AddField(dyn, "A", 4);
         },
         "Handler [H1] Record Set [DYN]. Invalid max dynamic records.", "invalid"},
        {"source names an unknown handler",
         [](nvlcfg::CConfig& c) {
             RecordSet(c, "OUT", "P")
                 .Sources()
                 .GetByName("S1")
                 .Properties()
                 .SetString(nvlcfg::CSource::Handler, "NOPE", false);
         },
         "Handler [OUT] Record Set [P] Source [S1]. Unknown source handler.", "invalid"},
        {"output record without a mapping",
         [](nvlcfg::CConfig& c) { RecordSet(c, "OUT", "P").Records().Add("Y2"); },
         "Handler [OUT] Record Set [P] Record [Y2]. Output Record must have a Source Mapping for "
         "every Source in the Record Set.",
         "invalid"},
        {"mapping names an unknown input record",
         [](nvlcfg::CConfig& c) {
             RecordSet(c, "OUT", "P")
                 .Records()
                 .GetByName("Y1")
                 .SourceMappings()
                 .GetByName("S1")
                 .Properties()
                 .SetString(nvlcfg::CSourceMapping::Record, "X9", false);
         },
         "Handler [OUT] Record Set [P] Record [Y1] Source Mapping[S1]. Invalid source record "
         "name.",
         "invalid"},
        {"calculated field refers to itself",
         [](nvlcfg::CConfig& c) {
             F& calc = AddField(RecordSet(c, "OUT", "P"), "MID", 10);
             calc.Properties().SetBool(F::Calculated, true, false);
             calc.Properties().SetString(F::Formula, "MID + BID", false);
         },
         "Handler [OUT] Record Set [P] Field [MID]. Invalid formula.", "invalid"},
        {"output field names an unknown input field",
         [](nvlcfg::CConfig& c) {
             RecordSet(c, "OUT", "P")
                 .Fields()
                 .GetByName("BID")
                 .Properties()
                 .SetString(F::SourceField, "ASK", false);
         },
         "Handler [OUT] Record Set [P] Field [BID]. Source field not known.", "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output output = Validate(c.change);
        EXPECT_EQ(output.out, std::string(c.line) + "\nResult: " + c.result + "\n") << output.err;
        EXPECT_EQ(output.rc, std::string(c.result) == "invalid" ? 2 : 1);
    }
}

TEST_F(CfgValidateTest, UnreadableFileAndBadUsage) {
    const std::string cmd = "'" + (install_.Path("bin") / "cfgvalidate").string() + "' '" +
                            install_.Path("missing.xml").string() + "' 2>/dev/null";
    ChildProcess missing("/bin/sh", {"/bin/sh", "-c", cmd});
    EXPECT_EQ(missing.Wait(std::chrono::seconds(60)).value_or(-1), 3);
    ChildProcess usage("/bin/sh", {"/bin/sh", "-c", cmd + " --bogus"});
    EXPECT_EQ(usage.Wait(std::chrono::seconds(60)).value_or(-1), 4);
}

}  // namespace
