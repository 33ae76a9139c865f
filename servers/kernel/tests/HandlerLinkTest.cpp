// Handler data links through the real Kernel: two test handlers on "lx:localhost:kdep0" and
// "kdep1" exchange routed messages, one that closes is reported to the other as a peer
// disconnection, and a message with a malformed routing frame drops only its own link.

#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <ServerFramework/MsgRouter.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeConfigProvider.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::FakeConfigProvider;
using plexaro::testing::ReadFile;

using Bytes = std::vector<unsigned char>;

// A routed message to `recipients` with `payload` as its fields.
class CFramedMsg : public btl::IBTLIpcMsg {
public:
    CFramedMsg(uint32_t id, std::vector<int32_t> recipients, Bytes payload)
        : m_id(id), m_recipients(std::move(recipients)), m_payload(std::move(payload)) {}
    uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        nvlipcrt::CRoutingFrame frame;
        frame.BeginFrame(m_recipients.data(), m_recipients.size(), out);
        out.WriteBytes(m_payload.data(), m_payload.size());
        frame.EndFrame(out);
    }
    void Stream(btl::IBTLInStream&) override {}

private:
    uint32_t m_id;
    std::vector<int32_t> m_recipients;
    Bytes m_payload;
};

// Raw bytes of the given length.
class CRawMsg : public btl::IBTLIpcMsg {
public:
    CRawMsg(uint32_t id, Bytes body) : m_id(id), body(std::move(body)) {}
    uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(body.data(), body.size());
    }
    void Stream(btl::IBTLInStream& in) override { in.ReadBytes(body.data(), body.size()); }

    uint32_t m_id;
    Bytes body;
};

// One test handler's data link.
class CTestHandlerLink : public btl::IBTLIpcMsgDriverExSink {
public:
    explicit CTestHandlerLink(const std::string& address)
        : m_io(nvldata::testing::ConnectLx(address, 20000)) {
        if (m_io)
            m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(m_io.get(), btl::eWriteImmediate,
                                                                this, 16);
    }
    bool IsConnected() const { return m_driver != nullptr; }
    void Send(const btl::IBTLIpcMsg& message) { m_driver->WriteMsg(message); }
    // Pumps until a message arrives or the time is up.
    bool Receive(CRawMsg*& out) {
        for (int i = 0; i < 200 && received.empty() && !closed; ++i) {
            nvldata::testing::PumpIo(*m_io, 50);
        }
        if (received.empty()) return false;
        out = &received.front();
        return true;
    }
    void Close() {
        m_driver.reset();
        m_io->Close();
    }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t length) override {
        received.emplace_back(msgId, Bytes(length));
        driver->ReadMsg(&received.back());
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { closed = true; }

    std::vector<CRawMsg> received;
    bool closed = false;

private:
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class HandlerLinkTest : public ::testing::Test {
protected:
    HandlerLinkTest() {
        nvlconst::DestroyInstance();
        port_ = kerneltest::FreeTcpPort();
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString("tcp:localhost:" + std::to_string(port_),
                        nvlconst::GetConfigServerRegValueServerAddress());
        log_ = nvlconst::GetFileLocationLogs() + "PlexaroKernel_Current.log";
    }
    ~HandlerLinkTest() override { nvlconst::DestroyInstance(); }

    plexaro::testing::TempInstallation install_;
    kerneltest::PrivateStatusAddresses statusAddresses_;
    uint16_t port_ = 0;
    std::string log_;
};

TEST_F(HandlerLinkTest, HandlersExchangeRoutedMessagesAndHearOfADisconnection) {
    FakeConfigProvider provider(port_);
    // The handler programs are absent: only the links are used here.
    provider.SetImage({{"H0", 0, "NONE"}, {"H1", 1, "NONE"}, {"H2", 2, "NONE"}});
    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});

    CTestHandlerLink h0("lx:localhost:kdep0");
    CTestHandlerLink h1("lx:localhost:kdep1");
    ASSERT_TRUE(h0.IsConnected());
    ASSERT_TRUE(h1.IsConnected());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Delivered body: the sender's ID packed, then the fields.
    struct Case {
        CTestHandlerLink& from;
        CTestHandlerLink& to;
        int32_t sender;
        int32_t recipient;
    };
    const Case cases[] = {{h0, h1, 0, 1}, {h1, h0, 1, 0}};
    for (const Case& c : cases) {
        c.from.Send(CFramedMsg(77, {c.recipient}, Bytes{1, 2, 3}));
        CRawMsg* got = nullptr;
        ASSERT_TRUE(c.to.Receive(got));
        EXPECT_EQ(got->m_id, 77u);
        EXPECT_EQ(got->body, (Bytes{static_cast<unsigned char>(0x80 | c.sender), 1, 2, 3}));
        c.to.received.clear();
    }

    // A malformed frame drops only its own link.
    {
        CTestHandlerLink bad("lx:localhost:kdep2");
        ASSERT_TRUE(bad.IsConnected());
        bad.Send(CRawMsg(77, Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}));
        CRawMsg* none = nullptr;
        EXPECT_FALSE(bad.Receive(none));
        EXPECT_TRUE(bad.closed);
    }
    // H0 hears of H2 leaving; then H1 closes and H0 hears of that.
    h1.Close();
    bool heardOfH1 = false;
    for (int turn = 0; turn < 10 && !heardOfH1; ++turn) {
        CRawMsg* got = nullptr;
        if (!h0.Receive(got)) continue;
        if (got->m_id == CPeerDiscoMsg::c_msgId && got->body == Bytes{0x81}) heardOfH1 = true;
        h0.received.erase(h0.received.begin());
    }
    EXPECT_TRUE(heardOfH1);
    EXPECT_FALSE(kernel.Wait(std::chrono::milliseconds(0)).has_value());
    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
}

}  // namespace

namespace {

// Status subscribers on the Kernel's TCP status listeners reach a handler's status data and
// status control links, and the handler's answer comes back; a subscriber's malformed frame
// drops only that subscriber.
TEST_F(HandlerLinkTest, StatusSubscribersReachAHandlersStatusLinksAndHearItsAnswer) {
    FakeConfigProvider provider(port_);
    provider.SetImage({{"H0", 0, "NONE"}, {"H1", 1, "NONE"}});
    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});

    struct Kind {
        const char* name;
        std::string handlerAddress;
        uint16_t subscriberPort;
    };
    const Kind kinds[] = {
        {"status data", nvlconst::GetKernelHandlerStatusAddress(1), statusAddresses_.dataPort},
        {"status control", nvlconst::GetKernelHandlerControlAddress(1),
         statusAddresses_.controlPort},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CTestHandlerLink handler(kind.handlerAddress);
        CTestHandlerLink subscriber("tcp:127.0.0.1:" + std::to_string(kind.subscriberPort));
        ASSERT_TRUE(handler.IsConnected());
        ASSERT_TRUE(subscriber.IsConnected());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        // The subscriber's message reaches handler 1 with the subscriber's endpoint ID in front.
        subscriber.Send(CFramedMsg(0x20046, {1}, Bytes{0}));
        CRawMsg* got = nullptr;
        bool fromSubscriber = false;
        for (int turn = 0; turn < 10 && !fromSubscriber; ++turn) {
            if (!handler.Receive(got)) continue;
            fromSubscriber = got->m_id == 0x20046;
            if (!fromSubscriber) handler.received.erase(handler.received.begin());
        }
        ASSERT_TRUE(fromSubscriber);
        ASSERT_EQ(got->body.size(), 2u);
        const unsigned char subscriberId = got->body[0];
        EXPECT_GE(subscriberId, 0x81);
        EXPECT_EQ(got->body[1], 0);

        // The handler's answer reaches the subscriber, from handler 1.
        handler.Send(CFramedMsg(0x20040, {subscriberId & 0x7F}, Bytes{1}));
        ASSERT_TRUE(subscriber.Receive(got));
        EXPECT_EQ(got->m_id, 0x20040u);
        EXPECT_EQ(got->body, (Bytes{0x81, 1}));
    }

    // A malformed frame drops that subscriber's link; the Kernel goes on.
    CTestHandlerLink bad("tcp:127.0.0.1:" + std::to_string(statusAddresses_.dataPort));
    ASSERT_TRUE(bad.IsConnected());
    bad.Send(CRawMsg(77, Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}));
    CRawMsg* none = nullptr;
    EXPECT_FALSE(bad.Receive(none));
    EXPECT_TRUE(bad.closed);
    CTestHandlerLink again("tcp:127.0.0.1:" + std::to_string(statusAddresses_.dataPort));
    EXPECT_TRUE(again.IsConnected());

    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
}

}  // namespace
