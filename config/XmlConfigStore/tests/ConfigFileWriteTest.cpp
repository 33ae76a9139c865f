#include <gtest/gtest.h>

#include <PlexaroCore/Config.h>

#include <filesystem>
#include <list>
#include <string>

#include "LogCapture.h"
#include "StoreTestFiles.h"
#include "StoreTestSupport.h"
#include "XmlConfigStore/XmlConfigStore.h"

namespace {

using namespace xmlstoretest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plxconfig xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1\">";

class ConfigFileWriteTest : public ::testing::Test {
protected:
    std::string Save(nvlcfg::CConfig& config, bool expectOk = true) {
        const std::filesystem::path file = install_.Path("cfg/active.xml");
        EXPECT_EQ(store_.ConfigtoXML(config, file.string(), &lookup_), expectOk);
        return ReadFile(file);
    }
    plexaro::testing::TempInstallation install_;
    CXmlConfigStore store_;
    CTableLookup lookup_;
};

TEST_F(ConfigFileWriteTest, EmptyConfigurationAndBareHandlerAreWrittenExactly) {
    nvlcfg::CConfig config;
    EXPECT_EQ(Save(config), Crlf(kHead + "</plxconfig>"));

    config.Handlers().Add("H1").Properties().SetPropertyString(H::Class, "QvbIn", true);
    EXPECT_EQ(Save(config),
              Crlf(kHead + "\n"
                           "\t<handlers>\n"
                           "\t\t<handler name=\"H1\" class=\"QvbIn\" version=\"1\"></handler>\n"
                           "\t</handlers>\n"
                           "</plxconfig>"));
}

TEST_F(ConfigFileWriteTest, NestedItemsAndBlocksAreWrittenWithTheirIndentation) {
    nvlcfg::CConfig config;
    H& h = config.Handlers().Add("H1");
    h.Properties().SetPropertyString(H::Class, "QvbIn", true);
    h.Properties().SetPropertyString(H::PrivCfg,
                                     "<property name=\"A\" value=\"1\"/>\n<property "
                                     "name=\"B\">\n\t<value>x</value>\n</property>",
                                     true);
    h.Properties().SetPropertyString(H::OutputGate, "", true);  // empty: no block
    RS& rs = h.RecordSets().Add("RS");
    rs.Properties().SetPropertyBool(RS::PageBased, true, true);
    rs.Properties().SetPropertyLong(RS::PageType, 0, true);
    rs.Properties().SetPropertyLong(RS::MaxDynRecs, 9, true);  // not dynamic: not written
    rs.Properties().SetPropertyString(RS::DRNameSourceField, "never written", true);
    rs.Properties().SetPropertyString(RS::PrivCfg, "<property name=\"P\" value=\"1\"/>\n", true);
    nvlcfg::CSource& s = rs.Sources().Add("S");
    s.Properties().SetPropertyString(nvlcfg::CSource::Handler, "H0", true);
    s.Properties().SetPropertyString(nvlcfg::CSource::RecordSet, "R0", true);
    nvlcfg::CField& f = rs.Fields().Add("F");
    f.Properties().SetPropertyLong(nvlcfg::CField::Length, 5, true);
    f.Properties().SetPropertyLong(nvlcfg::CField::Row, 1, true);
    f.Properties().SetPropertyLong(nvlcfg::CField::Col, 2, true);
    f.Properties().SetPropertyString(nvlcfg::CField::Formula, "ignored", true);  // not calculated
    nvlcfg::CRecord& r1 = rs.Records().Add("R1");
    r1.Properties().SetPropertyString(nvlcfg::CRecord::StaticText,
                                      "<property name=\"T\" value=\"hi\"/>", true);
    r1.SourceMappings().Add("S").Properties().SetPropertyString(nvlcfg::CSourceMapping::Record, "X",
                                                                true);
    rs.Records().Add("R2");
    rs.Records().Add("R3").Properties().SetPropertyString(nvlcfg::CRecord::StaticText, "", true);

    EXPECT_EQ(Save(config),
              Crlf(kHead + "\n"
                           "\t<handlers>\n"
                           "\t\t<handler name=\"H1\" class=\"QvbIn\" version=\"1\">\n"
                           "\t\t\t<handlerprops>\n"
                           "\t\t\t\t<property name=\"A\" value=\"1\"/>\n"
                           "\t\t\t\t<property name=\"B\">\n"
                           "\t\t\t\t\t<value>x</value>\n"
                           "\t\t\t\t</property>\n"
                           "\t\t\t</handlerprops>\n"
                           "\t\t\t<recordsets>\n"
                           "\t\t\t\t<recordset name=\"RS\" dynamic=\"false\" pagebased=\"true\" "
                           "dynamicpage=\"false\" pagebuildbased=\"false\" pagetype=\"Quote\" "
                           "version=\"1\">\n"
                           "\t\t\t\t\t<recordsetprops>\n"
                           "\t\t\t\t\t\t<property name=\"P\" value=\"1\"/>\n"
                           "\t\t\t\t\t\t\n"
                           "\t\t\t\t\t</recordsetprops>\n"
                           "\t\t\t\t\t<recordsetsources>\n"
                           "\t\t\t\t\t\t<recordsetsource name=\"S\" sourcehandler=\"H0\" "
                           "sourcerecordset=\"R0\"/>\n"
                           "\t\t\t\t\t</recordsetsources>\n"
                           "\t\t\t\t\t<fields>\n"
                           "\t\t\t\t\t\t<field name=\"F\" length=\"5\" row=\"1\" col=\"2\"/>\n"
                           "\t\t\t\t\t</fields>\n"
                           "\t\t\t\t\t<records>\n"
                           "\t\t\t\t\t\t<record name=\"R1\">\n"
                           "\t\t\t\t\t\t\t<recordprops>\n"
                           "\t\t\t\t\t\t\t\t<property name=\"T\" value=\"hi\"/>\n"
                           "\t\t\t\t\t\t\t</recordprops>\n"
                           "\t\t\t\t\t\t\t<recordsource source=\"S\" record=\"X\"/>\n"
                           "\t\t\t\t\t\t</record>\n"
                           "\t\t\t\t\t\t<record name=\"R2\"/>\n"
                           "\t\t\t\t\t\t<record name=\"R3\"></record>\n"
                           "\t\t\t\t\t</records>\n"
                           "\t\t\t\t</recordset>\n"
                           "\t\t\t</recordsets>\n"
                           "\t\t</handler>\n"
                           "\t</handlers>\n"
                           "</plxconfig>"));
}

TEST_F(ConfigFileWriteTest, AttributeValuesAreEscapedAndPageTypesNamed) {
    nvlcfg::CConfig config;
    H& h = config.Handlers().Add("H");
    h.Properties().SetPropertyString(H::Class, "Feed&Co", true);
    h.Properties().SetPropertyString(H::Comment, "a\nb\tc\rd \"e\" 'f' <g> caf\xe9", true);
    RS& custom = h.RecordSets().Add("Built");
    custom.Properties().SetPropertyBool(RS::PageBuildBased, true, true);
    custom.Properties().SetPropertyLong(RS::PageType, -1, true);
    RS& numbered = h.RecordSets().Add("Paged");
    numbered.Properties().SetPropertyBool(RS::PageBased, true, true);
    numbered.Properties().SetPropertyLong(RS::PageType, 7, true);  // the class has no name for it
    const std::string file = Save(config);
    EXPECT_NE(file.find("<handler name=\"H\" class=\"Feed&amp;Co\" "
                        "comment=\"a&#xa;b&#x9;c&#xd;d &quot;e&quot; &apos;f&apos; &lt;g&gt; "
                        "caf&#xe9;\" version=\"1\">"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("pagebuildbased=\"true\" pagetype=\"Custom\""), std::string::npos);
    EXPECT_NE(file.find("pagebuildbased=\"false\" pagetype=\"7\""), std::string::npos);
}

TEST_F(ConfigFileWriteTest, ItemsLackingRequiredValuesAreRefusedAndNamed) {
    struct Case {
        const char* what;
        void (*breakIt)(nvlcfg::CConfig&);
        const char* line;
    };
    const Case cases[] = {
        {"handler class", [](nvlcfg::CConfig& c) { c.Handlers().Add("NoClass"); },
         "Handler [NoClass] cannot be saved: it has no class."},
        {"field length",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("Feed In").RecordSets().GetByName("Quotes").Fields().Add("ASK");
         },
         "Field [ASK] in record set [Quotes] handler [Feed In] cannot be saved: it has no length."},
        {"source handler",
         [](nvlcfg::CConfig& c) {
             auto& s =
                 c.Handlers().GetByName("Feed In").RecordSets().GetByName("Quotes").Sources().Add(
                     "S9");
             s.Properties().SetPropertyString(nvlcfg::CSource::RecordSet, "x", true);
         },
         "Source [S9] in record set [Quotes] handler [Feed In] cannot be saved: it has no source "
         "handler."},
        {"source record set",
         [](nvlcfg::CConfig& c) {
             auto& s =
                 c.Handlers().GetByName("Feed In").RecordSets().GetByName("Quotes").Sources().Add(
                     "S9");
             s.Properties().SetPropertyString(nvlcfg::CSource::Handler, "x", true);
         },
         "Source [S9] in record set [Quotes] handler [Feed In] cannot be saved: it has no source "
         "record set."},
        {"mapping record",
         [](nvlcfg::CConfig& c) {
             auto& rs = c.Handlers().GetByName("Contrib Out").RecordSets().GetByName("Pages.Main");
             rs.Records().GetByName("PAGE2").SourceMappings().Add("In1");
         },
         "SourceMapping [In1] in record [PAGE2] record set [Pages.Main] handler [Contrib Out] "
         "cannot be saved: it has no record."},
    };
    const std::filesystem::path file = install_.Path("cfg/active.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvlcfg::CConfig good;
        BuildRichConfig(good);
        ASSERT_TRUE(store_.ConfigtoXML(good, file.string(), &lookup_));
        const std::string before = ReadFile(file);
        nvlcfg::CConfig bad;
        BuildRichConfig(bad);
        c.breakIt(bad);
        LogCapture log;
        EXPECT_FALSE(store_.ConfigtoXML(bad, file.string(), &lookup_));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.line});
        EXPECT_EQ(ReadFile(file), before);  // the previous file stays whole
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                                std::filesystem::directory_iterator()),
                  1);  // no temporary file left behind
    }
}

TEST_F(ConfigFileWriteTest, PathsAreCheckedAndMissingFoldersCreated) {
    nvlcfg::CConfig config;
    const std::filesystem::path deep = install_.Path("a/b/c/config.xml");
    EXPECT_TRUE(store_.ConfigtoXML(config, deep.string(), &lookup_));
    EXPECT_TRUE(std::filesystem::exists(deep));

    // A bare name is written in the current folder but cannot be read by that name.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(install_.Root());
    EXPECT_TRUE(store_.ConfigtoXML(config, "bare.xml", &lookup_));
    LogCapture log;
    std::list<std::string> messages;
    EXPECT_FALSE(store_.XMLtoConfig(config, "bare.xml", messages, &lookup_));
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::exists(install_.Path("bare.xml")));
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"Invalid path to XML config file [bare.xml]."});

    WriteFile(install_.Path("blocker"), "a file where a folder should be");
    LogCapture log2;
    EXPECT_FALSE(store_.ConfigtoXML(config, install_.Path("blocker/sub/x.xml").string(), &lookup_));
    ASSERT_EQ(log2.Errors().size(), 1u);
    EXPECT_NE(log2.Errors()[0].find("does not exist and could not be created."), std::string::npos);
}

TEST_F(ConfigFileWriteTest, AReplacedFileKeepsItsPermissionsAndTheLinkThatNamesIt) {
    namespace fs = std::filesystem;
    const fs::path real = install_.Path("store/real.xml");
    const fs::path link = install_.Path("active.xml");
    fs::create_directories(real.parent_path());
    WriteFile(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    nvlcfg::CConfig config;
    ASSERT_TRUE(store_.ConfigtoXML(config, link.string(), &lookup_));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), Crlf(kHead + "</plxconfig>"));
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
