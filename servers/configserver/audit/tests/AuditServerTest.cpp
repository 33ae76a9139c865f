// The audit server thread with real audit clients (the handler framework's audit connector)
// over local links: commands described from the control dictionary in both logs, unknown
// commands, parameter names, masked password changes, and several clients at once.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "AuditTestSupport.h"
#include "ConfigAudit/AuditClient.h"
#include "ConfigAudit/AuditServerThread.h"
#include "ConfigAudit/FeatureAudit.h"

namespace {

using audittest::AuditClient;
using audittest::Time;
using audittest::WaitFor;
using plexaro::testing::ReadFile;
namespace fs = std::filesystem;

const std::string P = "\n09:05:03.007\t04/02/2031\t";
const btl::SYSTEMTIME kWhen = Time(2031, 2, 4, 9, 5, 3, 7);

// A client that speaks the framing but sends whatever it is given, and records the IDs of what
// comes back.
class RawEndpoint : public btl::IBTLIpcMsgDriverExSink {
public:
    struct InitParams {
        std::vector<uint32_t>* replies;
        bool* closed;
    };
    explicit RawEndpoint(InitParams params) : m_params(params) {}
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
        m_owner = owner;
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
    }
    void TimerTick_() {}
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, uint32_t msgId, uint32_t) override {
        m_params.replies->push_back(msgId);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        *m_params.closed = true;
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
    }
    void Send(uint32_t msgId, const std::string& body) {
        struct Message : btl::IBTLIpcMsg {
            uint32_t id;
            const std::string* bytes;
            uint32_t GetMsgId() const override { return id; }
            void Stream(btl::IBTLOutStream& out) const override {
                out.WriteBytes(bytes->data(), bytes->size());
            }
            void Stream(btl::IBTLInStream&) override {}
        } message;
        message.id = msgId;
        message.bytes = &body;
        m_driver->WriteMsg(message);
    }

private:
    InitParams m_params;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class AuditServerTest : public ::testing::Test {
protected:
    AuditServerTest() {
        nvlconst::DestroyInstance();
        // The control definitions lie beside the programs.
        fs::create_directories(install_.Path("bin"));
        fs::copy_file(plexaro::testing::BinDir() / "MetaResources.xml",
                      install_.Path("bin/MetaResources.xml"));
        server_ = std::make_unique<auditsrv::CAuditServerThread>();
    }
    ~AuditServerTest() override {
        server_.reset();
        nvlconst::DestroyInstance();
    }

    std::string Text() const { return ReadFile(audittest::AuditsFolder() / "Audit.txt"); }
    bool WaitForEvents(size_t count) {
        return WaitFor([&] { return Count(Text(), "End of Audit Event\n") >= count; });
    }
    audittest::AuditFile Binary() const {
        return audittest::ReadAuditFile(audittest::AuditsFolder() / "Audit.aff",
                                        auditsrv::GetBuiltInAuditCipherKey());
    }
    // The binary log holds `count` records once the count has gone up.
    bool WaitForRecords(size_t count) {
        return WaitFor([&] { return Binary().header.recordCount >= count; });
    }

    plexaro::testing::TempInstallation install_;
    std::unique_ptr<auditsrv::CAuditServerThread> server_;
};

TEST_F(AuditServerTest, ACommandIsDescribedInBothLogs) {
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    client.SendCommand(52, 0, kWhen, {"4"}, "operator");
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(Text(), P + "Audit Event : ( User : operator , Action: Handler Command )" + P +
                          "\tCommand :Logging level:Set logging level" + P + "\t\tTarget :Out" + P +
                          "\t\tParam( Logging level ) : 4" + P + "End of Audit Event\n");

    ASSERT_TRUE(WaitForRecords(1));
    const audittest::AuditFile file = Binary();
    ASSERT_EQ(file.records.size(), 1u);
    const auto store = audittest::DecodeRecord(file.records[0]);
    const nvlaudit::CAuditCommandLog* log = store->GetCommandLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetDescription(), "Logging level:Set logging level");
    EXPECT_EQ(log->GetIdentification(), nullptr) << "a described command drops its identification";
    EXPECT_EQ(log->GetParameters().front().first, "Logging level");
}

TEST_F(AuditServerTest, UnknownCommandsKeepAnEmptyTextAndTheirIdentification) {
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    client.SendCommand(999, 0, kWhen, {});
    client.SendCommand(52, 7, kWhen, {});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(Count(Text(), P + "\tCommand :" + P), 2u);

    ASSERT_TRUE(WaitForRecords(2));
    const audittest::AuditFile file = Binary();
    ASSERT_EQ(file.records.size(), 2u);
    const auto store = audittest::DecodeRecord(file.records[0]);
    ASSERT_NE(store->GetCommandLog()->GetIdentification(), nullptr);
    EXPECT_EQ(store->GetCommandLog()->GetIdentification()->GetControlId(), 999u);
}

TEST_F(AuditServerTest, ParametersBeyondTheDefinitionKeepTheirNames) {
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    // "Set log file size" defines one parameter.
    client.SendCommand(55, 0, kWhen, {"10", "extra"});
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_NE(Text().find(P + "\t\tParam( Log file size (MB) ) : 10" + P + "\t\tParam(  ) : extra"),
              std::string::npos)
        << Text();
}

TEST_F(AuditServerTest, APasswordChangeShowsNeitherSaltNorHash) {
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    client.SendCommand(53, 0, kWhen, {"alice", "c2FsdFNBTFQ=", "SECRETHASH", "2031-12-31", "True"});
    ASSERT_TRUE(WaitForEvents(1));
    const std::string text = Text();
    EXPECT_NE(text.find("\t\tParam( User name ) : alice"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tParam( Salt ) : ********"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tParam( Password hash ) : ********"), std::string::npos) << text;
    EXPECT_EQ(text.find("c2FsdFNBTFQ="), std::string::npos);
    EXPECT_EQ(text.find("SECRETHASH"), std::string::npos);

    ASSERT_TRUE(WaitForRecords(1));
    const audittest::AuditFile file = Binary();
    ASSERT_EQ(file.records.size(), 1u);
    const std::string clear(file.records[0].clear.begin(), file.records[0].clear.end());
    EXPECT_EQ(clear.find("SECRETHASH"), std::string::npos);
    EXPECT_EQ(clear.find("c2FsdFNBTFQ="), std::string::npos);
}

TEST_F(AuditServerTest, ClientsAtOnceGiveWholeEventsAndALostClientCostsNothing) {
    AuditClient first;
    AuditClient second;
    ASSERT_TRUE(first.Connect());
    ASSERT_TRUE(second.Connect());
    constexpr int kEach = 20;
    for (int i = 0; i < kEach; ++i) {
        first.SendCommand(100, 0, kWhen, {}, "first");
        second.SendCommand(100, 1, kWhen, {}, "second");
    }
    ASSERT_TRUE(WaitForEvents(2 * kEach));
    // Every event is whole: its header, its command and target lines, its end line.
    const std::regex event(P +
                           "Audit Event : \\( User : (first|second) , Action: Handler Command \\)" +
                           P + "\tCommand :Handler suspension:(Suspend|Resume) handler" + P +
                           "\t\tTarget :Out" + P + "End of Audit Event\n");
    const std::string text = Text();
    const std::string end = "End of Audit Event\n";
    size_t events = 0;
    for (size_t at = 0; at < text.size(); ++events) {
        const size_t next = text.find(end, at);
        ASSERT_NE(next, std::string::npos) << text.substr(at);
        EXPECT_TRUE(std::regex_match(text.substr(at, next + end.size() - at), event))
            << text.substr(at, next + end.size() - at);
        at = next + end.size();
    }
    EXPECT_EQ(events, static_cast<size_t>(2 * kEach));
    EXPECT_EQ(Count(Text(), "User : first"), static_cast<size_t>(kEach));

    first.Disconnect();
    second.Pump(
        std::chrono::milliseconds(1500));  // the server releases the lost client on its next tick
    second.SendCommand(100, 0, kWhen, {}, "after");
    ASSERT_TRUE(WaitForEvents(2 * kEach + 1));
    ASSERT_TRUE(WaitForRecords(2 * kEach + 1));
    EXPECT_EQ(Binary().records.size(), static_cast<size_t>(2 * kEach + 1));
}

TEST_F(AuditServerTest, TheServersOwnClientSendsTheFeatureSummary) {
    nvlcfg::CConfig config;
    nvlcfg::CHandler& out = config.Handlers().Add("OutA");
    out.Properties().SetString(nvlcfg::CHandler::Class, "TESTO", false);
    nvlcfg::CRecordSet& pages = out.RecordSets().Add("Pages");
    pages.Properties().SetBool(nvlcfg::CRecordSet::PageBuildBased, true, false);
    pages.Fields().Add("BID").Properties().SetBool(nvlcfg::CField::Calculated, true, false);
    config.Handlers().Add("InB");  // no class

    btl::BTLEventManager em;
    auditsrv::CAuditClientConnector connector("Audit", &em, AuditClient::Address(), {}, nullptr,
                                              100);
    ASSERT_TRUE(audittest::RunUntil(em, [&] {
        connector.Connect(false);
        return connector.IsConnected();
    }));
    auditsrv::WriteFeatureAudit(*connector.Endpoint(), config);
    ASSERT_TRUE(WaitForEvents(1));

    const std::string text = Text();
    EXPECT_NE(text.find("Audit Event : ( User :  , Action: Audit Handlers and Kernel features )"),
              std::string::npos)
        << text;
    for (const char* line :
         {"\t\tKernel features:\n", "\t\tPage Formatting / Page Building  is running.\n",
          "\t\tDerived Fields  is running.\n", "\t\tHandlers:\n", "\t\tOutA ( TESTO ) is running\n",
          "\t\tInB (  ) is running\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    EXPECT_EQ(text.find("Stripping"), std::string::npos);
    EXPECT_EQ(text.find("Validation"), std::string::npos);
    EXPECT_TRUE(WaitForRecords(1));
}

TEST_F(AuditServerTest, OtherMessagesAreAnsweredAndABrokenEventDropsOnlyItsLink) {
    std::vector<uint32_t> replies;
    bool closed = false;
    btl::BTLEventManager em;
    TClientConnector<RawEndpoint> raw("Raw", &em, AuditClient::Address(),
                                      RawEndpoint::InitParams{&replies, &closed}, nullptr, 100);
    ASSERT_TRUE(audittest::RunUntil(em, [&] {
        raw.Connect(false);
        return raw.IsConnected();
    }));

    // Any other message is answered with the version and otherwise ignored.
    raw.Endpoint()->Send(77, "whatever");
    ASSERT_TRUE(audittest::RunUntil(em, [&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0], 0u);

    // An event that cannot be read (a change log of two kinds at once) closes that link.
    raw.Endpoint()->Send(65537, std::string("\x05", 1));
    ASSERT_TRUE(audittest::RunUntil(em, [&] { return closed; }));
    EXPECT_EQ(replies.size(), 1u);

    // Everyone else is served as before.
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    client.SendCommand(100, 0, kWhen, {}, "after");
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(Count(Text(), "Audit Event :"), 1u);
    ASSERT_TRUE(WaitForRecords(1));
    EXPECT_EQ(Binary().records.size(), 1u);
}

TEST_F(AuditServerTest, AnEventThatCannotBeWrittenCostsOnlyItself) {
    AuditClient client;
    ASSERT_TRUE(client.Connect());
    client.SendCommand(100, 0, kWhen, {}, "first");
    ASSERT_TRUE(WaitForRecords(1));

    // A command with more parameters than its stream form can count cannot be enciphered. It
    // is handed over as a client's event would be (the server is idle meanwhile).
    nvlaudit::CAuditDataStore store;
    nvlaudit::CAuditCommandLog* log =
        store.CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, "huge", &kWhen);
    for (size_t i = 0; i <= nvlaudit::CAuditCommandLog::c_nMaxParameters; ++i)
        log->AddCommandParameter("p", "v");
    store.CloseChangeLog();
    server_->OnAuditEvent(store);
    EXPECT_EQ(Binary().header.recordCount, 1u);
    EXPECT_TRUE(Text().ends_with("End of Audit Event\n"));

    client.SendCommand(100, 1, kWhen, {}, "next");
    ASSERT_TRUE(WaitForRecords(2));
    const audittest::AuditFile file = Binary();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(audittest::DecodeRecord(file.records[1])->GetCommandLog()->GetUser(), "next");
}

}  // namespace
