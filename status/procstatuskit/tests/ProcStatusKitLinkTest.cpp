// The kit over real local channels, joined to a fake server peer by the Status Server's relay
// as in a running installation: the announcement, status images and changes of subscribed
// items, commands for the Kernel and the System Manager, the rights of sources, the System
// Manager's fault-tolerance items reaching the Kernel's sink, and a relay that reconnects.

#include "KitHarness.h"

#include <ProcStatusKit/KernelStatusManager.h>
#include <ProcStatusKit/SysMgrStatusManager.h>

#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kittest;
using nvlprocstatuskit::CInfraStatusDataEP;
using nvlprocstatuskit::CProcStatusKit;

constexpr std::int32_t c_sysMgr = CInfraStatusDataEP::c_sourceSysMgr;
constexpr std::int32_t c_kernel = CInfraStatusDataEP::c_sourceKernel;
constexpr std::int32_t c_configServer = CInfraStatusDataEP::c_sourceConfigServer;
const std::string c_peerAddress = "lx:localhost:kitpeer";

bool Has(const RecordingSinks& sinks, const std::string& call) {
    const auto calls = sinks.Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool WaitFor(FakeServerPeer& peer, const RecordingSinks& sinks, const std::string& call) {
    return peer.PumpUntil([&] { return Has(sinks, call); });
}

void AddHandlers(KitThread& kit, int count) {
    kit.Run([count](CProcStatusKit& k) {
        CKernelStatusManager* model = k.GetKernelStatusManager();
        for (int id = 0; id < count; ++id) {
            model->AddHandler(id);
            model->SetHandlerName(id, "H" + std::to_string(id));
            model->SetHandlerType(id, 100 + id);
        }
    });
}

// A kit of the type and a peer joined by a relay, the peer's link up.
struct KitSetup {
    KitSetup(std::int32_t processType, std::int32_t peerSource)
        : peer(std::make_unique<FakeServerPeer>(c_peerAddress)),
          kit(processType, sinks, peerSource, c_peerAddress) {}
    plexaro::testing::TempInstallation install;
    RecordingSinks sinks;
    std::unique_ptr<FakeServerPeer> peer;
    KitThread kit;
};

TEST(ProcStatusKitLink, KernelAnnouncesItselfAndServesHandlerGroupsAndTheirChanges) {
    KitSetup s(nvlprocstatuskit::eProcessKernel, c_configServer);
    AddHandlers(s.kit, 3);
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_kernel); }));

    // A subscriber's ready is answered with the provider's.
    peer.Codec().StatusSubscriberReady(c_kernel, false);
    ASSERT_TRUE(peer.PumpUntil([&] {
        return std::any_of(peer.providerReady.begin(), peer.providerReady.end(),
                           [](const auto& r) { return r.source == c_kernel && r.reply; });
    }));

    peer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return !peer.subscriptionResponses.empty(); }));
    EXPECT_TRUE(peer.subscriptionResponses[0]);
    EXPECT_EQ(peer.lastSendTo, c_kernel);
    for (int id = 0; id < 3; ++id) {
        const std::string group = "1.2." + std::to_string(id);
        SCOPED_TRACE(group);
        EXPECT_EQ(peer.Value(group + ".133"), "'H" + std::to_string(id) + "'");
        EXPECT_EQ(peer.Value(group + ".127"), std::to_string(100 + id));
        EXPECT_EQ(peer.Value(group + ".61"), "false");
        EXPECT_EQ(peer.Value(group + ".60"), "0");
        EXPECT_EQ(peer.Value(group + ".62"), "''");
    }

    s.kit.Run([](CProcStatusKit& k) {
        CKernelStatusManager* model = k.GetKernelStatusManager();
        model->UpdateHandlerGroupItem(1, CKernelStatusManager::c_itemRunning, true);
        model->UpdateHandlerGroupItem(2, CKernelStatusManager::c_itemRestartCount, std::int32_t{4});
        model->UpdateHandlerGroupItem(0, CKernelStatusManager::c_itemStopTime,
                                      std::string("17:30"));
        model->UpdateKernelItem(nvlstatus::id_Kernel59, 9);
    });
    ASSERT_TRUE(peer.PumpUntil([&] {
        return peer.Value("1.2.1.61") == "true" && peer.Value("1.2.2.60") == "4" &&
               peer.Value("1.2.0.63") == "'17:30'" && peer.Value("1.2.10000001") == "9";
    }));

    // Closing the subscription stops the changes.
    peer.Codec().CloseStatusDataSubscription(c_kernel, HierarchyItemID{1, 2});
    peer.PumpFor(200ms);
    const int sends = peer.sends;
    s.kit.Run([](CProcStatusKit& k) {
        k.GetKernelStatusManager()->UpdateHandlerGroupItem(1, CKernelStatusManager::c_itemRunning,
                                                           false);
    });
    peer.PumpFor(300ms);
    EXPECT_EQ(peer.sends, sends);
    EXPECT_EQ(peer.Value("1.2.1.61"), "true");

    // An unknown item is answered negatively.
    peer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2, 9}, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.subscriptionResponses.size() == 2; }));
    EXPECT_FALSE(peer.subscriptionResponses[1]);
}

TEST(ProcStatusKitLink, HandlerCommandsReachTheKernelSinkAndBadOnesAreRefused) {
    KitSetup s(nvlprocstatuskit::eProcessKernel, c_configServer);
    AddHandlers(s.kit, 3);
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_kernel); }));

    struct Case {
        std::uint16_t control, command;
        std::vector<std::uint64_t> target;
        const char* call;  // null: refused
    } cases[] = {
        {1, 0, {1, 2, 2}, "StartHandler 2"},
        {1, 1, {1, 2, 1}, "StopHandler 1"},
        {1, 2, {1, 2, 0}, "RestartHandler 0"},
        {1, 7, {1, 2, 0}, nullptr},   // undefined operation
        {1, 0, {1}, nullptr},         // identifier too short
        {52, 0, {1, 2, 0}, nullptr},  // not a handler command
    };
    std::size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call ? c.call : "refused");
        peer.Codec().SendCommand(c_kernel, c.control, c.command, {},
                                 nvlstatus::CCommandTarget(c.target));
        ASSERT_TRUE(peer.PumpUntil([&] { return peer.controlResponses.size() > answered; }));
        EXPECT_EQ(peer.controlResponses[answered].second, c.call != nullptr);
        if (c.call != nullptr) {
            EXPECT_TRUE(Has(s.sinks, c.call));
        }
        ++answered;
    }
    EXPECT_EQ(s.sinks.Calls().size(), 3u);
}

TEST(ProcStatusKitLink, ASourceThatHasNotLoggedOnMayNeitherCommandNorSubscribe) {
    // Not a server component: the kit asks for a logon first.
    constexpr std::int32_t c_outsider = 7;
    KitSetup s(nvlprocstatuskit::eProcessKernel, c_outsider);
    AddHandlers(s.kit, 2);
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_kernel); }));

    peer.Codec().SendCommand(c_kernel, 1, 1, {}, nvlstatus::CCommandTarget({1, 2, 1}));
    ASSERT_TRUE(peer.PumpUntil([&] { return !peer.controlResponses.empty(); }));
    EXPECT_FALSE(peer.controlResponses.back().second);
    peer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
    peer.PumpFor(300ms);
    EXPECT_TRUE(peer.subscriptionResponses.empty());
    EXPECT_EQ(peer.sends, 0);
    EXPECT_TRUE(s.sinks.Calls().empty());

    // A user the installation does not know is refused.
    peer.Codec().Logon(c_kernel, "nobody");
    ASSERT_TRUE(peer.PumpUntil([&] { return !peer.logonResults.empty(); }));
    EXPECT_FALSE(peer.logonResults[0].second);
}

TEST(ProcStatusKitLink, KernelFollowsTheSystemManagersFaultToleranceItems) {
    KitSetup s(nvlprocstatuskit::eProcessKernel, c_sysMgr);
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_kernel); }));

    // The System Manager announces itself twice: the Kernel subscribes once.
    peer.Codec().StatusProviderReady(-1, false);
    peer.Codec().StatusProviderReady(c_kernel, true);
    ASSERT_TRUE(peer.PumpUntil([&] { return !peer.subscriptionsAsked.empty(); }));
    peer.PumpFor(200ms);
    ASSERT_EQ(peer.subscriptionsAsked.size(), 1u);
    EXPECT_EQ(peer.subscriptionsAsked[0].source, c_kernel);
    EXPECT_EQ(peer.subscriptionsAsked[0].path, (HierarchyItemID{1, 78}));

    // The System Manager's answer: its fault-tolerance items as its model sends them.
    CSysMgrStatusManager sysMgr(true, false);
    sysMgr.EditItem(std::uint64_t{79}, true);
    sysMgr.EditItem(std::uint64_t{80}, std::string("PARTNERHOST"));
    sysMgr.EditItem(std::uint64_t{82}, std::int64_t{1700000000});
    nvlstatus::CStatusXact xact;
    for (std::uint64_t id : {78, 79, 80, 81, 82}) {
        nvlstatus::CStatusDataItem* item = sysMgr.GetStatusRoot()->GetSubItem(id, true);
        ASSERT_NE(item, nullptr);
        HierarchyItemID path;
        item->BuildMachineReadableID(path);
        nvlstatus::CStatusXactBuilder(*item, xact, nvlstatus::CStatusXactBuilder::xact_Add)
            .BuildAdd(path);
        nvlstatus::CStatusXactBuilder(*item, xact, nvlstatus::CStatusXactBuilder::xact_Edit)
            .BuildEdit(path);
    }
    peer.Codec().Send(nvldata::CRecipients{&c_kernel, 1}, xact);
    ASSERT_TRUE(WaitFor(peer, s.sinks, "OnFTOLActivatedNotify 1"));
    EXPECT_TRUE(Has(s.sinks, "OnFTOLPartnerNotify PARTNERHOST"));
    EXPECT_TRUE(Has(s.sinks, "OnFTOLBecameLiveNotify 1700000000"));

    nvlstatus::CStatusXact edit;
    sysMgr.EditItem(std::uint64_t{81}, std::int64_t{42});
    nvlstatus::CStatusXactBuilder(*sysMgr.GetStatusRoot()->GetSubItem(std::uint64_t{81}, true),
                                  edit, nvlstatus::CStatusXactBuilder::xact_Edit)
        .BuildEdit(HierarchyItemID{1, 81});
    peer.Codec().Send(nvldata::CRecipients{&c_kernel, 1}, edit);
    ASSERT_TRUE(WaitFor(peer, s.sinks, "OnFTOLLastPingNotify 42"));
}

TEST(ProcStatusKitLink, SystemManagerServesItsItemsAndTakesItsCommands) {
    KitSetup s(nvlprocstatuskit::eProcessSysMgr, c_configServer);
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_sysMgr); }));

    // The other servers subscribe to [1, 78] and get every fault-tolerance item.
    peer.Codec().OpenStatusDataSubscription(c_sysMgr, HierarchyItemID{1, 78}, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return !peer.subscriptionResponses.empty(); }));
    EXPECT_TRUE(peer.subscriptionResponses[0]);
    EXPECT_EQ(peer.Value("1.78"), "true");
    EXPECT_EQ(peer.Value("1.79"), "false");
    EXPECT_EQ(peer.Value("1.80"), "''");
    s.kit.Run([](CProcStatusKit& k) {
        k.GetSysMgrStatusManager()->EditItem(std::uint64_t{79}, true);
        k.GetSysMgrStatusManager()->UpdateProcessGroupItem(2, 10000003, true);
    });
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Value("1.79") == "true"; }));

    // The process groups.
    peer.Codec().OpenStatusDataSubscription(c_sysMgr, HierarchyItemID{1, 2}, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.subscriptionResponses.size() == 2; }));
    EXPECT_EQ(peer.Value("1.2.10000003"), "true");
    s.kit.Run([](CProcStatusKit& k) {
        k.GetSysMgrStatusManager()->UpdateProcessGroupItem(2, 10000002, std::int32_t{3});
    });
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Value("1.2.10000002") == "3"; }));

    struct Case {
        std::uint16_t control, command;
        const char* call;
    } cases[] = {{1300, 0, "StartKernel"},
                 {1300, 1, "StopKernel"},
                 {1300, 2, "RestartKernel"},
                 {1300, 3, "MakeLive"},
                 {1300, 4, "FtolSettingsChanged"},
                 {1301, 0, "ResetProcessorPeak"},
                 {1301, 1, "ResetMemoryPeak"},
                 {1300, 5, nullptr},
                 {1301, 2, nullptr},
                 {1302, 0, nullptr}};
    std::size_t answered = 0;
    for (const Case& c : cases) {
        peer.Codec().SendCommand(c_sysMgr, c.control, c.command, {},
                                 nvlstatus::CCommandTarget(std::vector<std::uint64_t>{1}));
        ASSERT_TRUE(peer.PumpUntil([&] { return peer.controlResponses.size() > answered; }));
        EXPECT_EQ(peer.controlResponses[answered].second, c.call != nullptr);
        ++answered;
    }
    EXPECT_EQ(
        s.sinks.Calls(),
        (std::vector<std::string>{"StartKernel", "StopKernel", "RestartKernel", "MakeLive",
                                  "FtolSettingsChanged", "ResetProcessorPeak", "ResetMemoryPeak"}));
}

TEST(ProcStatusKitLink, APeerThatReconnectsStartsWithoutTheOldSubscriptions) {
    KitSetup s(nvlprocstatuskit::eProcessKernel, c_configServer);
    AddHandlers(s.kit, 1);
    {
        FakeServerPeer& first = *s.peer;
        ASSERT_TRUE(first.Accept());
        first.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
        ASSERT_TRUE(first.PumpUntil([&] { return !first.subscriptionResponses.empty(); }));
    }
    // The peer's link drops: the relay tells the kit, which ends that source's subscriptions,
    // and connects again.
    s.peer.reset();
    s.peer = std::make_unique<FakeServerPeer>(c_peerAddress);
    ASSERT_TRUE(s.peer->Accept());
    FakeServerPeer& peer = *s.peer;
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.HasProviderReady(c_kernel); }));
    s.kit.Run([](CProcStatusKit& k) {
        k.GetKernelStatusManager()->UpdateHandlerGroupItem(0, CKernelStatusManager::c_itemRunning,
                                                           true);
    });
    peer.PumpFor(300ms);
    EXPECT_EQ(peer.sends, 0);
    peer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Value("1.2.0.61") == "true"; }));
}

}  // namespace
