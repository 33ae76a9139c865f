#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <PlexaroCore/Config.h>

#include <filesystem>
#include <list>
#include <string>

#include "LogCapture.h"
#include "StoreTestFiles.h"
#include "StoreTestSupport.h"
#include "XmlConfigStore/XmlConfigStore.h"
#include "XmlConfigStore/XmlConfigStoreException.h"

namespace {

using namespace xmlstoretest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plxconfig version=\"1\">\n";

class ConfigFileReadTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& body, const char* name = "in.xml") {
        const std::filesystem::path path = install_.Path(name);
        WriteFile(path, body);
        return path;
    }
    bool Load(const std::filesystem::path& path) {
        return store_.XMLtoConfig(config_, path.string(), messages_, &lookup_);
    }
    bool LoadText(const std::string& body) { return Load(File(body)); }

    plexaro::testing::TempInstallation install_;
    CXmlConfigStore store_;
    CTableLookup lookup_;
    nvlcfg::CConfig config_;
    std::list<std::string> messages_;
};

TEST_F(ConfigFileReadTest, RichConfigurationLoadsBackEqualAndRewritesIdentically) {
    nvlcfg::CConfig original;
    BuildRichConfig(original);
    const std::filesystem::path first = install_.Path("first.xml");
    ASSERT_TRUE(store_.ConfigtoXML(original, first.string(), &lookup_));
    LogCapture log;
    ASSERT_TRUE(Load(first));
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(Dump(config_), Dump(original));

    const std::filesystem::path second = install_.Path("second.xml");
    ASSERT_TRUE(store_.ConfigtoXML(config_, second.string(), &lookup_));
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

TEST_F(ConfigFileReadTest, RefusedItemsGiveOneMessageEachAndTheReadStillSucceeds) {
    nvlcfg::CHandler& existing = config_.Handlers().Add("Old");
    existing.Properties().SetPropertyString(H::Class, "QvbIn", true);
    const std::string body =
        kHead +
        "<handlers>\n"
        "<handler name=\"Old\" class=\"QvbIn\" version=\"1\"><recordsets>"
        "<recordset name=\"NotMerged\" dynamic=\"false\" pagebased=\"false\" version=\"1\"/>"
        "</recordsets></handler>\n"
        "<handler name=\"Unknown\" class=\"Nope\" version=\"1\"><handlerprops><property "
        "name=\"x\"/></handlerprops><recordsets>"
        "<recordset name=\"Skipped\" dynamic=\"false\" pagebased=\"false\" version=\"1\"/>"
        "</recordsets></handler>\n"
        "<handler name=\"Bad/Name\" class=\"QvbIn\" version=\"1\"/>\n"
        "<handler name=\"H\" class=\"TcpOut\" version=\"1\"><recordsets>\n"
        "<recordset name=\"RS\" dynamic=\"false\" pagebased=\"true\" pagetype=\"Huge\" "
        "version=\"1\"><recordsetsources>"
        "<recordsetsource name=\"S\" sourcehandler=\"a\" sourcerecordset=\"b\"/>"
        "<recordsetsource name=\"S\" sourcehandler=\"c\" sourcerecordset=\"d\"/>"
        "<recordsetsource name=\" S\" sourcehandler=\"c\" sourcerecordset=\"d\"/>"
        "</recordsetsources><fields><field name=\"F\" length=\"1\"/><field name=\"F\" "
        "length=\"2\"/><field name=\"F \" length=\"2\"/></fields>"
        "<records><record name=\"R\"><recordsource source=\"S\" record=\"x\"/><recordsource "
        "source=\"S\" record=\"y\"/><recordsource source=\"S \" record=\"y\"/></record>"
        "<record name=\"R\"/><record name=\"R \"/></records></recordset>\n"
        "<recordset name=\"RS\" dynamic=\"false\" pagebased=\"false\" version=\"1\"/>"
        "<recordset name=\"A/B\" dynamic=\"false\" pagebased=\"false\" version=\"1\"/>"
        "</recordsets></handler>\n"
        "</handlers></plxconfig>";
    LogCapture log;
    EXPECT_TRUE(LoadText(body));
    const std::list<std::string> expected = {
        "Handler [Old] could not be added (already exists).",
        "Handler [Unknown] could not be added. Class [Nope] is unsupported.",
        "Handler [Bad/Name] could not be added (invalid name).",
        "Page type [Huge] in recordSet [RS] in handler [H] could not be added (not found in HCD).",
        "Source [S] in record set [RS] handler [H] could not be added (already exists).",
        "Source [ S] in record set [RS] handler [H] could not be added (invalid name).",
        "Field [F] in record set [RS] handler [H] could not be added (already exists).",
        "Field [F ] in record set [RS] handler [H] could not be added (invalid name).",
        "SourceMapping [S] in record [R] record set [RS] handler [H] could not be added (already "
        "exists).",
        "SourceMapping [S ] in record [R] record set [RS] handler [H] could not be added (invalid "
        "name).",
        "Record [R] in recordset [RS] handler [H] could not be added (already exists).",
        "Record [R ] in recordset [RS] handler [H] could not be added (invalid name).",
        "Record Set [RS] in handler [H] could not be added (already exists).",
        "Record Set [A/B] in handler [H] could not be added (invalid name).",
    };
    EXPECT_EQ(messages_, expected);
    EXPECT_EQ(log.Errors(), std::vector<std::string>(expected.begin(), expected.end()));

    EXPECT_EQ(Dump(config_),
              "H H 3=[TcpOut] 21=F\n"
              "RS H/RS 2=T 3=F 16=F 19=F 22=F\n"
              "S H/RS/S 1=[a] 2=[b]\n"
              "F H/RS/F 1=1 6=F 11=T 17=[Field]\n"
              "R H/RS/R\n"
              "M H/RS/R/S 1=[x]\n"
              "H Old 3=[QvbIn]\n");
}

TEST_F(ConfigFileReadTest, AttributesConvertAsTheFormatSays) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nuvolarconfig version=\"1\">\n"
        "<partitions><partition name=\"p\"/></partitions><handlers>\n"
        "<handler name=\"H\" class=\"QvbIn\" version=\"1\" delayedpageimages=\"1\" "
        "filtering=\"7\" comment=\"c&#xe9;&#xa;d\"><recordsets>\n"
        "<recordset name=\"a:b\" dynamic=\"TRUE\" pagebased=\"false\" pagebuildbased=\"true\" "
        "pagetype=\"Custom\" version=\"1\"><records><record name=\"R\" comment=\"rc\"/></records>"
        "<fields><field name=\"F\" length=\"3\" row=\"4\" col=\"5\" contributed=\"false\" "
        "calculated=\"true\" formula=\"A+B\" scale=\"-2\"/></fields>"
        "<recordsetsources><recordsetsource name=\"S\" sourcehandler=\"\" "
        "sourcerecordset=\"x:y\" dynrecnamesourcefield=\"NAME\"/></recordsetsources>"
        "</recordset>\n"
        "<recordset name=\"Dyn\" dynamic=\"true\" dynamicfields=\"true\" maxdynrecs=\"50\" "
        "pagebased=\"true\" pagetype=\"3\" version=\"1\"><records><record name=\"Ignored\">"
        "<recordprops><property name=\"x\"/></recordprops></record></records></recordset>\n"
        "</recordsets></handler></handlers></nuvolarconfig>";
    LogCapture log;
    EXPECT_FALSE(LoadText(body));  // "TRUE" is no schema boolean: read on, as false
    ASSERT_EQ(log.At(btl::LOG_LEVEL_WARN).size(), 1u);
    EXPECT_NE(log.At(btl::LOG_LEVEL_WARN)[0].find("TRUE"), std::string::npos);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Dump(config_),
              "H H 1=[c\xe9\nd] 3=[QvbIn] 17=7 21=T\n"
              "RS H/Dyn 2=T 3=T 7=50 12=3 16=T 19=F 22=F\n"
              "RS H/a.b 2=F 3=F 5=[NAME] 12=-1 16=F 19=T 22=F\n"
              "S H/a.b/S 1=[] 2=[x.y] 3=[NAME]\n"
              "F H/a.b/F 1=3 6=T 9=-2 11=F 12=[A+B] 17=[Field]\n"
              "R H/a.b/R 0=[rc]\n");
}

TEST_F(ConfigFileReadTest, BlockTextsAreRebuiltForTheirOwnLevel) {
    const std::string body =
        kHead +
        "<handlers><handler name=\"H\" class=\"QvbIn\" version=\"1\">\n"
        "  <outputgate>\n"
        "    <property name=\"Sel&amp;f\" value=\"caf&#xe9;\"/>\n"
        "    <property name=\"Empty\" value=\"\"/>\n"
        "    <property name=\"List\"><value>1</value><value></value><property name=\"In\" "
        "value=\"2\"/></property>\n"
        "  </outputgate>\n"
        "  <fulltick><property name=\"Only\"/></fulltick>\n"
        "  <recordsets><recordset name=\"RS\" dynamic=\"false\" pagebased=\"false\" "
        "version=\"1\"><outputgate><property name=\"RSGate\" value=\"1\"/></outputgate>"
        "<records><record name=\"R\"><pagebuildcfg><property name=\"P\" "
        "value=\"1\"/></pagebuildcfg></record></records></recordset></recordsets>\n"
        "</handler></handlers></plxconfig>";
    EXPECT_TRUE(LoadText(body));
    const H& h = config_.Handlers().GetByName("H");
    EXPECT_EQ(h.Properties().GetPropertyString(H::OutputGate),
              "<property name=\"Sel&amp;f\" value=\"caf&#xe9;\"/>\n"
              "<property name=\"Empty\">\n"
              "</property>\n"
              "<property name=\"List\">\n"
              "\t<value>1</value>\n"
              "\t<value></value>\n"
              "\t<property name=\"In\" value=\"2\"/>\n"
              "</property>");
    EXPECT_EQ(h.Properties().GetPropertyString(H::FullTick),
              "<property name=\"Only\">\n</property>");
    const RS& rs = h.RecordSets().GetByName("RS");
    EXPECT_EQ(rs.Properties().GetPropertyString(RS::OutputGate),
              "<property name=\"RSGate\" value=\"1\"/>");
    EXPECT_EQ(
        rs.Records().GetByName("R").Properties().GetPropertyString(nvlcfg::CRecord::PageBuilder),
        "<property name=\"P\" value=\"1\"/>");
}

TEST_F(ConfigFileReadTest, SchemaViolationsReadOnButGiveFalseWithTheParsersLine) {
    LogCapture log;
    EXPECT_FALSE(LoadText(kHead + "<handlers><handler name=\"H\" class=\"QvbIn\"></handler>\n"
                                  "<handler name=\"NoClass\" version=\"1\"/>\n"
                                  "<handler name=\"After\" class=\"QvbIn\" version=\"1\"/>"
                                  "</handlers></plxconfig>"));
    EXPECT_NE(config_.Handlers().FindByName("H"), nullptr);
    EXPECT_NE(config_.Handlers().FindByName("After"), nullptr);
    EXPECT_EQ(messages_, std::list<std::string>{
                             "Handler [NoClass] could not be added. Class [] is unsupported."});
    const std::vector<std::string> warnings = log.At(btl::LOG_LEVEL_WARN);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("XML Parser error [", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("version"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(" Ln:3 Col:"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find(" Ln:4 Col:"), std::string::npos) << warnings[1];
}

TEST_F(ConfigFileReadTest, UnreadableOrMalformedFilesThrowAfterAnErrorLine) {
    {
        LogCapture log;
        EXPECT_THROW(Load(install_.Path("missing.xml")), CXmlConfigStoreException);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0].rfind("XML Parser error attempting access file ", 0), 0u);
    }
    LogCapture log;
    EXPECT_THROW(
        LoadText(kHead + "<handlers><handler name=\"First\" class=\"QvbIn\" version=\"1\"/>\n"
                         "<handler name=\"Broken\" class=\"QvbIn\" version=\"1\">\n"
                         "</handlers></plxconfig>"),
        CXmlConfigStoreException);
    EXPECT_NE(config_.Handlers().FindByName("First"), nullptr);  // what came before stays
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Ln:5"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("], unable to continue"), std::string::npos);
}

// A loopback listener that tells whether anybody connected to it.
class ProbeListener {
public:
    ProbeListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~ProbeListener() { ::close(fd_); }
    std::string Url(const char* file) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
    }
    bool Contacted() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(ConfigFileReadTest, DocumentTypesAndOutsideResourcesAreRefusedWithoutFetching) {
    ProbeListener probe;
    const std::string local = install_.Path("local.dtd").string();
    WriteFile(local, "<!ENTITY e 'x'>");
    const std::string cases[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plxconfig SYSTEM \"" + probe.Url("a.dtd") +
            "\">\n<plxconfig version=\"1\"/>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plxconfig SYSTEM \"" + local +
            "\">\n<plxconfig version=\"1\"/>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plxconfig [<!ENTITY ext SYSTEM \"" + probe.Url("e") +
            "\">]>\n<plxconfig version=\"1\"><handlers>&ext;</handlers></plxconfig>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plxconfig [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n<plxconfig version=\"1\">&b;</plxconfig>",
        "<?xml version=\"1.0\"?>\n<plxconfig xmlns:xsi=\"http://www.w3.org/2001/"
        "XMLSchema-instance\" xsi:schemaLocation=\"urn:x " +
            probe.Url("x.xsd") + "\" version=\"1\"><x:a xmlns:x=\"urn:x\"/></plxconfig>",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        LogCapture log;
        EXPECT_THROW(LoadText(body), CXmlConfigStoreException);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(" refused], unable to continue"), std::string::npos)
            << log.Errors()[0];
        EXPECT_TRUE(config_.Handlers().empty());
    }
    // A schema location for elements without a namespace is not used: the store's own schema
    // serves them.
    EXPECT_TRUE(
        LoadText("<?xml version=\"1.0\"?>\n<plxconfig xmlns:xsi=\"http://www.w3.org/2001/"
                 "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"" +
                 probe.Url("x.xsd") + "\" version=\"1\"/>"));
    EXPECT_FALSE(probe.Contacted());
}

}  // namespace
