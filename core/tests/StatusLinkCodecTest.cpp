// The status link messages and codecs: golden bodies, the sender taken from the routing ID, and,
// over real local channels through the test router, a command with typed parameters that
// reaches the item its target names and is answered on the infra codec, and the one
// incorrect-version reply to an ID a codec does not receive.

#include "WireTestSupport.h"

#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace nvlstatus;
using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Route;

TEST(StatusLinkMsgs, GoldenBodies) {
    const std::int32_t two[] = {21, 22};
    CStatusXact empty;
    struct Case {
        const char* name;
        std::function<Bytes()> body;
        const char* hex;
    };
    const Case cases[] = {
        {"subscription by path",
         [] {
             return BodyOf(
                 CStatusSubscriberSubscriptionMsg(10, HierarchyItemID{1, 3, 7}, true, false));
         },
         "81 8A 00 01 00 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 "
         "07 00 00 00 00 00 00 00 80"},
        {"subscription by numeric id",
         [] {
             return BodyOf(
                 CStatusSubscriberSubscriptionMsg(10, std::uint32_t{0xFFFF0105}, true, true));
         },
         "81 8A 01 01 01 05 01 FF FF 80"},
        {"provider send, empty transaction",
         [&] {
             return BodyOf(CStatusProviderSendMsg(nvldata::CRecipients{two, 2}, empty));
         },
         "82 95 96 10 00 00 00 80"},
        {"incorrect version", [] { return BodyOf(CStatusMsgIncorrectVer(5, 2)); },
         "81 85 02 00 80"},
        {"fault-tolerance activation", [] { return BodyOf(CFTOLActivateMsg()); }, "07 7F 7F 7F FD"},
        {"logon result", [] { return BodyOf(CStatusProviderLogonResultMsg(3, true, false)); },
         "81 83 01 00 80"},
        {"command",
         [] {
             ControlParams params;
             params.push_back(CControlParam(true));
             return BodyOf(CStatusSubscriberControlMsg(3, 52, 1, params, CCommandTarget(0x0102u)));
         },
         // control 52, command 1, one parameter (type 0 and every view), the fixed value, and
         // a target by DWORD identifier 0x0102
         "81 83 34 00 01 00 01 00 00 00 00 00 00 00 00 00 01 01 00 00 00 01 00 00 00 00 00 00 00 "
         "00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "FF FF FF FF 00 00 00 00 00 00 00 00 02 01 00 00 FF FF FF FF 00 00 00 00 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(c.body()), c.hex);
    }
}

TEST(StatusLinkMsgs, ReadingTakesTheSenderFromTheRoutingId) {
    const Bytes framed =
        BodyOf(CStatusSubscriberSubscriptionMsg(10, HierarchyItemID{1, 3, 7}, false, true));
    CStatusSubscriberSubscriptionMsg read;
    ReadFrom(Route(framed, 44, 10), read);
    EXPECT_EQ(read.GetSender(), 44);
    EXPECT_EQ(read.GetRecipient(), -1);
    EXPECT_EQ(read.GetPath(), (HierarchyItemID{1, 3, 7}));
    EXPECT_FALSE(read.GetOpen());
    EXPECT_TRUE(read.GetFlag());

    CStatusProviderLogonChallengeMsg first(3, "u", "a", "b");
    CStatusProviderLogonChallengeMsg second(3, "u", "a", "b");
    EXPECT_EQ(second.GetChallengeID(), first.GetChallengeID() + 1);

    // A hostile parameter count fails before anything is allocated.
    Bytes hostile = Route(BodyOf(CStatusSubscriberControlMsg(3, 1, 1, {}, CCommandTarget())), 9, 3);
    hostile[5 + 7] = 0x7F;
    CStatusSubscriberControlMsg control;
    EXPECT_THROW(ReadFrom(hostile, control), btl::BTLBufferUnderrunException);
}

// --- over real local channels ---

constexpr auto c_deadline = std::chrono::seconds(30);

struct NullSink : IInfraStatusDataSink {
    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override {}
    void OnStatusSubscriberReady(std::int32_t, bool) override {}
    void OnStatusSubscriberLogon(std::int32_t, const std::string&) override {}
    void OnStatusSubscriberChallengeResponse(std::int32_t, std::int32_t, const std::string&,
                                             const std::string&) override {}
    void OnStatusDataSubscription(std::int32_t, HierarchyItemID&, bool, bool) override {}
    void OnStatusSubItemsRequest(std::int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                                   const CCommandTarget&) override {}
    void OnFTOLActivate() override { ++ftol; }
    void OnStatusProviderReady(std::int32_t, bool) override {}
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(std::int32_t, bool, bool) override {}
    void OnSend(std::int32_t, const CStatusXact&) override {}
    void OnSubscriptionResponse(std::uint32_t, bool) override {}
    void OnSubscriptionResponse(HierarchyItemID&, bool) override {}
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                           const CCommandTarget&, bool, std::uint32_t) override {}
    int ftol = 0;
};

// Answers commands on its own tree: the first parameter (an int) becomes the target's value.
struct Responder : NullSink {
    Responder() {
        manager.SetStatusRoot(
            new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, manager.GetNotifier()));
        item = manager.AddSubItem(150, 9, 52, Other, posProcessSubItem);
        item->SetData(std::int32_t{0});
    }
    void OnStatusSubscriberControl(std::int32_t sender, std::uint16_t controlId,
                                   std::uint16_t commandId, ControlParams& params,
                                   const CCommandTarget& target) override {
        CStatusDataItem* found =
            target.IsDWORDBasedIdentifier()
                ? manager.GetStatusRoot()->GetSubItem(target.GetIdentifierDw())
                : manager.GetStatusRoot()->GetSubItem(static_cast<const HierarchyItemID&>(target));
        const bool ok = found != nullptr && !params.empty();
        if (ok) found->SetData(static_cast<std::int32_t>(params[0].GetInt()));
        codec->SendCommandResponse(sender, controlId, commandId, params, target, ok, ok ? 0u : 1u);
    }
    CStatusManager manager;
    CStatusDataItem* item;
    CInfraStatusDataCodec* codec = nullptr;
};

struct Commander : NullSink {
    void OnControlResponse(std::int32_t sender, std::uint16_t controlId, std::uint16_t commandId,
                           ControlParams& params, const CCommandTarget& target, bool flag,
                           std::uint32_t value) override {
        ++responses;
        lastSender = sender;
        lastControl = controlId;
        lastCommand = commandId;
        lastParams = params;
        lastTarget = target;
        lastFlag = flag;
        lastValue = value;
    }
    void OnSubscriptionResponse(std::uint32_t numericId, bool flag) override {
        subscriptions.push_back("id " + std::to_string(numericId) + " " + std::to_string(flag));
    }
    void OnSubscriptionResponse(HierarchyItemID& path, bool flag) override {
        subscriptions.push_back("path " + std::to_string(path.size()) + " " + std::to_string(flag));
    }
    std::vector<std::string> subscriptions;
    int responses = 0;
    std::int32_t lastSender = 0;
    std::uint16_t lastControl = 0, lastCommand = 0;
    ControlParams lastParams;
    CCommandTarget lastTarget;
    bool lastFlag = false;
    std::uint32_t lastValue = 0;
};

struct Probe : btl::IBTLIpcMsgDriverExSink {
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t id,
                            std::uint32_t) override {
        nvldata::testing::CRawBodyMsg raw(id, {});
        driver->ReadMsg(&raw);
        received.emplace_back(id, raw.GetBody());
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
    std::vector<std::pair<std::uint32_t, Bytes>> received;
};

class RouterThread {
public:
    explicit RouterThread(const std::string& address)
        : m_thread([this, address] { m_loop.Run(address); }) {
        const auto deadline = std::chrono::steady_clock::now() + c_deadline;
        while (!m_loop.IsListening() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RouterThread() {
        m_loop.Stop();
        m_thread.join();
    }
    nvldata::testing::CRouterLoop& Loop() { return m_loop; }

private:
    nvldata::testing::CRouterLoop m_loop;
    std::thread m_thread;
};

TEST(StatusLinkCodecs, CommandsReachTheirTargetAndUnknownIdsGetOneReply) {
    plexaro::testing::TempInstallation install;
    const std::string address = "lx:localhost:statuscmd";
    RouterThread router(address);
    ASSERT_TRUE(router.Loop().IsListening());

    auto commanderIo = nvldata::testing::ConnectLx(address, 10000);
    auto responderIo = nvldata::testing::ConnectLx(address, 10000);
    auto probeIo = nvldata::testing::ConnectLx(address, 10000);
    auto providerIo = nvldata::testing::ConnectLx(address, 10000);
    ASSERT_TRUE(commanderIo && responderIo && probeIo && providerIo);
    Commander commander;
    Responder responder;
    Probe probe;
    CInfraStatusDataCodec commanderCodec(commanderIo.get(), &commander);
    CInfraStatusDataCodec responderCodec(responderIo.get(), &responder);
    responder.codec = &responderCodec;
    btl::BTLIpcMsgDriverEx probeDriver(probeIo.get(), btl::eWriteImmediate, &probe, 16);
    NullSink providerSink;
    CStatusProviderStatusDataCodec providerCodec(providerIo.get(), &providerSink);
    providerCodec.GetDriver().WriteMsg(nvldata::testing::CHelloMsg(33));
    commanderCodec.GetDriver().WriteMsg(nvldata::testing::CHelloMsg(30));
    responderCodec.GetDriver().WriteMsg(nvldata::testing::CHelloMsg(31));
    probeDriver.WriteMsg(nvldata::testing::CHelloMsg(32));

    auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + c_deadline;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            for (btl::IBTLIpcIO* io :
                 {commanderIo.get(), responderIo.get(), probeIo.get(), providerIo.get()})
                nvldata::testing::PumpIo(*io, 1);
        return done();
    };
    ASSERT_TRUE(pumpUntil([&] { return router.Loop().Router().GetLinkedCount() == 4; }));

    ControlParams params;
    params.push_back(CControlParam(7));
    params.push_back(CControlParam(std::string("text")));
    params.push_back(CControlParam(1.5, 2.5));
    commanderCodec.SendCommand(31, 52, 3, params,
                               CCommandTarget(std::vector<std::uint64_t>{1, 150}));
    ASSERT_TRUE(pumpUntil([&] { return commander.responses == 1; }));
    std::int32_t value = 0;
    responder.item->GetData(value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(commander.lastSender, 31);
    EXPECT_EQ(commander.lastControl, 52);
    EXPECT_EQ(commander.lastCommand, 3);
    EXPECT_TRUE(commander.lastParams == params);
    EXPECT_TRUE(commander.lastTarget == CCommandTarget(std::vector<std::uint64_t>{1, 150}));
    EXPECT_TRUE(commander.lastFlag);

    // By DWORD identifier: item 150 (0x96) under the root 1.
    params[0] = CControlParam(8);
    commanderCodec.SendCommand(31, 52, 4, params, CCommandTarget(0xFFFF0196u, 2, "REC"));
    ASSERT_TRUE(pumpUntil([&] { return commander.responses == 2; }));
    responder.item->GetData(value);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(commander.lastTarget.GetRecord(), "REC");

    // An ID no codec receives, framed to the responder: exactly one reply, ID 0, version 2.
    probeDriver.WriteMsg(nvldata::testing::CRawBodyMsg(131146, {0x81, 0x9F, 0x80}));
    ASSERT_TRUE(pumpUntil([&] { return !probe.received.empty(); }));
    // A fault-tolerance activation reaching an infra codec calls nothing and answers nothing.
    probeDriver.WriteMsg(nvldata::testing::CRawBodyMsg(2, {0x81, 0x9F, 0x80}));
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    pumpUntil([&] { return std::chrono::steady_clock::now() > settle; });
    ASSERT_EQ(probe.received.size(), 1u);
    EXPECT_EQ(probe.received[0].first, 0u);
    EXPECT_EQ(Hex(probe.received[0].second), "9F 02 00");
    EXPECT_EQ(responder.ftol, 0);

    // The provider codec passes the activation on, once.
    probeDriver.WriteMsg(nvldata::testing::CRawBodyMsg(2, {0x81, 0xA1, 0x80}));
    ASSERT_TRUE(pumpUntil([&] { return providerSink.ftol == 1; }));

    // Subscription responses: by numeric ID, by path, and by an empty path (numeric ID 0).
    const std::int32_t commanderId = 30;
    const nvldata::CRecipients toCommander{&commanderId, 1};
    responderCodec.SubscriptionRequestOK(toCommander, std::uint32_t{0xFFFF0196}, true);
    responderCodec.SubscriptionRequestOK(toCommander, HierarchyItemID{1, 150}, false);
    probeDriver.WriteMsg(nvldata::testing::CRawBodyMsg(
        131138, {0x81, 0x9E, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
    ASSERT_TRUE(pumpUntil([&] { return commander.subscriptions.size() == 3; }));
    EXPECT_EQ(commander.subscriptions,
              (std::vector<std::string>{"id 4294902166 1", "path 2 0", "id 0 1"}));
}

}  // namespace
