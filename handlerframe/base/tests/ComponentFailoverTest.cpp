// Component failover between two instances of a handler, each with its own restart file, over
// a real loopback link: negotiation, pings keeping the standby waiting, the live side's
// failover condition handing the work over, the restart limit stopping a ping-pong, and the
// acceptor refusing a peer that is not the partner. Time is passed in; the restart exit is
// recorded instead of ending the test.

#include "ComponentFailover.h"

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcSocket.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include "PlexaroTesting/RunUntil.h"

namespace {

using namespace nvlhand::impl;
using namespace std::chrono_literals;
using plexaro::testing::ReadFile;

constexpr std::uint32_t kDelay = 10;

// One handler instance: live flag, its verdict, and what it was asked to do.
struct FakeHandler : IComponentFailoverHost {
    bool live = false;
    bool healthy = true;
    int activations = 0;
    int restarts = 0;
    bool IsLive() const override { return live; }
    void SetLive(bool value) override { live = value; }
    void OnBecameLive() override { ++activations; }
    bool CheckHandlerFailover() override { return healthy; }
    void OnLiveStatus(bool) override {}
    void RestartProcess() override { ++restarts; }
};

class ComponentFailoverPair : public ::testing::Test {
protected:
    // `primaryFile`/`secondaryFile`: restart files left by an earlier run (empty: none).
    void Start(std::int32_t limit, const std::string& primaryFile = "",
               const std::string& secondaryFile = "") {
        const std::string primaryPath = installation.Path("primary.state").string();
        const std::string secondaryPath = installation.Path("secondary.state").string();
        if (!primaryFile.empty()) std::ofstream(primaryPath) << primaryFile;
        if (!secondaryFile.empty()) std::ofstream(secondaryPath) << secondaryFile;
        primary = std::make_unique<CComponentFailover>(primaryHost, true, kDelay);
        secondary = std::make_unique<CComponentFailover>(secondaryHost, false, kDelay);
        for (auto* side : {primary.get(), secondary.get()}) {
            side->Configure(true, limit);
            side->InitDeadlines(0);
        }
        primary->ReadRestartFile(primaryPath);
        secondary->ReadRestartFile(secondaryPath);
        secondary->CreatePipe(em, btl::BTLIpcAddress("tcp:127.0.0.1:0"), true, {"127.0.0.1"});
        auto* acceptor = dynamic_cast<btl::BTLIpcSocketAcceptor*>(
            secondary->GetPipe()->End().GetAcceptor()->GetIpcAcceptor());
        ASSERT_NE(nullptr, acceptor);
        const std::string port = std::to_string(acceptor->GetBoundPort());
        primary->CreatePipe(em, btl::BTLIpcAddress("tcp:127.0.0.1:" + port), false, {});
        ASSERT_TRUE(RunUntil(em, [&] {
            return primary->GetPipe()->IsReady() && secondary->GetPipe()->IsReady();
        }));
    }
    std::string PrimaryFile() { return ReadFile(installation.Path("primary.state")); }
    std::string SecondaryFile() { return ReadFile(installation.Path("secondary.state")); }

    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    btl::BTLEventManager em;
    FakeHandler primaryHost;
    FakeHandler secondaryHost;
    std::unique_ptr<CComponentFailover> primary;
    std::unique_ptr<CComponentFailover> secondary;
};

TEST_F(ComponentFailoverPair, ActivatedSideNegotiatesAndBecomesLiveOverAStandbyPartner) {
    Start(1);
    EXPECT_EQ("1\n0\n", PrimaryFile()) << "every start counts one";
    EXPECT_FALSE(primary->OnFTOLActivationBegin()) << "the negotiation decides";
    ASSERT_TRUE(RunUntil(em, [&] { return primaryHost.live; }));
    EXPECT_EQ(1, primaryHost.activations);
    EXPECT_FALSE(secondaryHost.live);
    EXPECT_EQ("1\n1\n", PrimaryFile());
    EXPECT_EQ("0\n0\n", SecondaryFile()) << "a standby answering resets its count";

    // The live side pings; the standby's deadline moves on with every ping.
    secondary->FTOLHandlerTimer(14);
    primary->FTOLHandlerTimer(14);
    RunUntil(em, [] { return false; }, 200ms);
    secondary->FTOLHandlerTimer(20);
    EXPECT_FALSE(secondaryHost.live) << "a standby that hears pings keeps waiting";
    // No more pings: at its deadline the standby makes itself live and restarts its partner.
    secondary->FTOLHandlerTimer(24);
    EXPECT_TRUE(secondaryHost.live);
    ASSERT_TRUE(RunUntil(em, [&] { return primaryHost.restarts == 1; }));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Restarting handler following fault-tolerant activation of partner"));
    EXPECT_EQ("0\n0\n", PrimaryFile());
}

TEST_F(ComponentFailoverPair, LiveSideFailsOverWhenItsConditionStaysFalse) {
    Start(5);
    primary->OnFTOLActivationBegin();
    ASSERT_TRUE(RunUntil(em, [&] { return primaryHost.live; }));
    primaryHost.healthy = false;
    primary->FTOLHandlerTimer(100);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN,
                           "Handler will restart in [10] seconds unless the condition is rectified"));
    primary->FTOLHandlerTimer(109);
    EXPECT_EQ(0, primaryHost.restarts);
    primary->FTOLHandlerTimer(110);
    EXPECT_EQ(1, primaryHost.restarts);
    EXPECT_FALSE(primaryHost.live);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO, "Initiating failover to backup component."));
    ASSERT_TRUE(RunUntil(em, [&] { return secondaryHost.live; }));
    EXPECT_EQ("0\n0\n", PrimaryFile());
    EXPECT_EQ("0\n1\n", SecondaryFile());
    primary->OnHandlerFTOLPing();
    primary->FTOLHandlerTimer(200);
    EXPECT_EQ(1, primaryHost.restarts) << "a restarting side does nothing more";
}

TEST_F(ComponentFailoverPair, ConditionRectifiedInTimeKeepsTheHandlerLive) {
    Start(5);
    primary->DoMakeLiveCommand();
    primaryHost.healthy = false;
    primary->FTOLHandlerTimer(100);
    primary->FTOLHandlerTimer(105);
    primaryHost.healthy = true;
    primary->FTOLHandlerTimer(106);
    primary->FTOLHandlerTimer(200);
    EXPECT_TRUE(primaryHost.live);
    EXPECT_EQ(0, primaryHost.restarts);
    EXPECT_FALSE(primary->IsFailoverPending());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Component failover condition(s) rectified.  Handler restart no "
                           "longer imminent."));
}

TEST_F(ComponentFailoverPair, SideOverItsRestartLimitGivesWayToItsPartner) {
    // The primary was live and has been started again without a clean stop: count 2 > limit 1.
    Start(1, "1\n1\n");
    EXPECT_EQ(2, primary->GetRestartCount());
    EXPECT_TRUE(primary->WasLiveBeforeRestart());
    primary->OnFTOLActivationBegin();
    ASSERT_TRUE(RunUntil(em, [&] { return primaryHost.restarts == 1; }));
    ASSERT_TRUE(RunUntil(em, [&] { return secondaryHost.live; }));
    EXPECT_FALSE(primaryHost.live);
    EXPECT_EQ("0\n0\n", PrimaryFile());
}

TEST_F(ComponentFailoverPair, ExceedingSideAnswersANegotiateWithStandby) {
    // The secondary was live and restarted too often: it does not take the work back.
    Start(1, "", "1\n1\n");
    primary->OnFTOLActivationBegin();
    ASSERT_TRUE(RunUntil(em, [&] { return primaryHost.live; }));
    EXPECT_FALSE(secondaryHost.live);
    EXPECT_EQ(0, secondary->GetRestartCount());
}

TEST_F(ComponentFailoverPair, PartnersOfTheSameRoleAreRefused) {
    Start(5);
    primary->OnFTOLActivationBegin();
    primary->OnHandlerFTOLNegotiateResponse(false, true);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Unable to determine fault-tolerant status of partner"));
}

TEST(ComponentFailover, RestartFileWithAWordKeepsThePreviousValue) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    FakeHandler host;
    CComponentFailover failover(host, true, kDelay);
    failover.Configure(true, 3);
    const std::string path = installation.Path("file.state").string();
    std::ofstream(path) << "lots\n1\n";
    failover.ReadRestartFile(path);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN,
                           "Obtained non-numeric value from component failover state file"));
    EXPECT_EQ(1, failover.GetRestartCount());
    EXPECT_TRUE(failover.WasLiveBeforeRestart());
    failover.OnStopRequested();
    EXPECT_EQ("0\n0\n", ReadFile(path)) << "a clean stop leaves count 0";
}

TEST(ComponentFailover, MakeLiveWithoutComponentFailoverIsRefused) {
    plexaro::testing::LogCapture log;
    FakeHandler host;
    CComponentFailover failover(host, true, kDelay);
    failover.DoMakeLiveCommand();
    EXPECT_FALSE(host.live);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Ignoring attempt to execute handler make-live"));
}

TEST(ComponentFailover, AcceptorClosesAPeerThatIsNotThePartner) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    btl::BTLEventManager em;
    FakeHandler host;
    CComponentFailover accepting(host, false, kDelay);
    accepting.Configure(true, 1);
    accepting.CreatePipe(em, btl::BTLIpcAddress("tcp:127.0.0.1:0"), true, {"127.0.0.2"});
    auto* acceptor = dynamic_cast<btl::BTLIpcSocketAcceptor*>(
        accepting.GetPipe()->End().GetAcceptor()->GetIpcAcceptor());
    ASSERT_NE(nullptr, acceptor);
    FakeHandler otherHost;
    CComponentFailover other(otherHost, true, kDelay);
    other.CreatePipe(em,
                     btl::BTLIpcAddress("tcp:127.0.0.1:" + std::to_string(acceptor->GetBoundPort())),
                     false, {});
    EXPECT_TRUE(RunUntil(em, [&] {
        return log.Count(btl::LOG_LEVEL_ERROR, "refused a connection from [127.0.0.1]") > 0;
    }));
    EXPECT_FALSE(accepting.GetPipe()->IsReady());
}

}  // namespace
