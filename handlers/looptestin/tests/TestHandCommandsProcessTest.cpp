// Operator commands reach the test handler through a real status link: a status client logged
// on as an operator sends commands through a fake Kernel; the handler logs what they ask for
// and the state commands set the value of the addressed status item.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ImageConfigServer.h"

namespace {

using namespace std::chrono_literals;
using looptest::testing::ImageConfigServer;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;
constexpr std::int32_t kId = 23;
constexpr std::int32_t kTestInputType = 0x20546071;

void WriteHandler(nvlcfg::CConfigXact& xact, const std::string& name) {
    xact.BeginAdd(nvlcfg::Handler, name);
    xact.EditProperty(nvlcfg::CHandler::rt_HandId, kId);
    xact.EditProperty(nvlcfg::CHandler::rt_Type, kTestInputType);
    xact.BeginAdd(nvlcfg::RecordSet, "PRICES");
    xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, false);
    xact.BeginAdd(nvlcfg::Field, "BID");
    xact.EditProperty(nvlcfg::CField::Length, std::int32_t{10});
    xact.EditProperty(nvlcfg::CField::Calculated, false);
    xact.EndEdit(nvlcfg::Field);
    xact.BeginAdd(nvlcfg::Record, "R1");
    xact.EndEdit(nvlcfg::Record);
    xact.EndEdit(nvlcfg::RecordSet);
    xact.EndEdit(nvlcfg::Handler);
}

class TestHandCommands : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        std::filesystem::create_directories(nvlconst::GetFileLocationConfig());
        ASSERT_TRUE(plexaro::testing::WriteTestUsers(
            {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}}}));
        plexaro::testing::SetConfigServerAddress(server.Address());
        plexaro::testing::SetHandlerLogLevel("Feed", 5);
    }
    void TearDown() override { nvl::permissions::edit::CUserConfig::DestroyInstance(); }

    TempInstallation installation;
    ImageConfigServer server{
        [](const std::string& name, nvlcfg::CConfigXact& xact) { WriteHandler(xact, name); }};
};

}  // namespace

TEST_F(TestHandCommands, ReachTheHandlerThroughTheStatusLinkAndSetStatusValues) {
    FakeKernel kernel(kId);
    HandlerProcess handler("TESTIHand", kId, "Feed");
    ASSERT_TRUE(handler.WaitForLog("CONNECTED to Kernel (status and control)", kSoon))
        << handler.Log();
    FakeStatusClient op(kernel.ClientAddress(), 1001, kId, "operator", {kId, 57});
    ASSERT_TRUE(op.WaitForLogonResult(kSoon)) << handler.Log();
    ASSERT_TRUE(op.LogonResult().value_or(false));
    const std::string levelItem = "1.2." + std::to_string(kId) + ".129";
    ASSERT_TRUE(op.WaitForValue(levelItem, "5", kSoon)) << handler.Log();

    op.SendCommand(300, 1, {kId});
    EXPECT_TRUE(handler.WaitForLog("Run handler command one", kSoon)) << handler.Log();
    op.SendCommand(300, 2, {kId});
    EXPECT_TRUE(handler.WaitForLog("Unknown command identifier", kSoon)) << handler.Log();

    // The mode state lands on the addressed item: command 3 is DELTA, value 2.
    op.SendCommand(306, 3, {kId, 129});
    EXPECT_TRUE(handler.WaitForLog("Setting mode state to DELTA", kSoon)) << handler.Log();
    EXPECT_TRUE(op.WaitForValue(levelItem, "2", kSoon)) << handler.Log();
    op.SendCommand(305, 1, {kId, 129});
    EXPECT_TRUE(op.WaitForValue(levelItem, "1", kSoon)) << handler.Log();
    // A path that names no item changes nothing.
    op.SendCommand(305, 2, {kId, 999});
    EXPECT_TRUE(handler.WaitForLog("Unable to perform operation. Invalid business layer", kSoon))
        << handler.Log();
    EXPECT_EQ("1", op.Value(levelItem));

    op.SendCommand(299, 1, {kId});
    EXPECT_TRUE(handler.WaitForLog("Unable to apply unrecognised command 299", kSoon))
        << handler.Log();

    ASSERT_TRUE(handler.SendStop(120000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}
