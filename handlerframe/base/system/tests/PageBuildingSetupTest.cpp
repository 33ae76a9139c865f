// A handler whose configured type carries the page-building bit sets its page composer up
// before it starts; one without it does not.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

TEST(PageBuildingSetup, OnlyAPageBuildingHandlerSetsUpItsPageComposer) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    constexpr std::int32_t kPageBuilding = 0x10000000;
    server.SetHandlers({FakeHandler{"Pages", 1, 1 | kPageBuilding, {{"Prices", {"BID"}, {"A"}}}},
                        FakeHandler{"Plain", 2, 1, {{"Prices", {"BID"}, {"A"}}}}});
    HandlerProcess pages("ScriptInHand", 1, "Pages");
    HandlerProcess plain("ScriptInHand", 2, "Plain");
    for (HandlerProcess* handler : {&pages, &plain})
        ASSERT_TRUE(handler->WaitForLog("Initializing handler...", 20s)) << handler->Log();
    EXPECT_EQ(1u, pages.CountInLog("Setting up page building.")) << pages.Log();
    EXPECT_EQ(1u, pages.CountInLog("Completed page building setup.")) << pages.Log();
    EXPECT_EQ(0u, plain.CountInLog("Setting up page building.")) << plain.Log();
    for (HandlerProcess* handler : {&pages, &plain}) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(20s)) << handler->Log();
    }
}

}  // namespace
