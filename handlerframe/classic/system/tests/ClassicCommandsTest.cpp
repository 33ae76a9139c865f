// Operator commands and status pages of a classic handler run as a real process: a command on
// the handler's status item arrives at the classic OnCommand with its record set, record and
// parameters mapped, and the handler's status page lives in the handler's own status tree,
// where a status client sees its rows follow the handler's text.

#include <PlexaroConst/NvlConst.h>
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
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr std::int32_t kId = 9;
constexpr auto kSoon = 30s;

class ClassicCommands : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        std::filesystem::create_directories(nvlconst::GetFileLocationConfig());
        ASSERT_TRUE(plexaro::testing::WriteTestUsers(
            {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}}}));
        plexaro::testing::SetHandlerLogLevel("Classic1", 5);
        plexaro::testing::SetConfigServerAddress(server.Address());
        server.SetHandlers(
            {FakeHandler{"Classic1", kId, 1, {{"PRICES", {"BID", "ASK"}, {"EUR=", "GBP="}}}}});
    }
    void TearDown() override { nvl::permissions::edit::CUserConfig::DestroyInstance(); }

    TempInstallation installation;
    FakeConfigServer server;
};

TEST_F(ClassicCommands, ReachOnCommandAndTheStatusPageFollows) {
    FakeKernel kernel(kId);
    HandlerProcess handler("ClassicTestHand", kId, "Classic1");
    ASSERT_TRUE(handler.WaitForLog("CONNECTED to Kernel (status and control)", kSoon))
        << handler.Log();
    ASSERT_TRUE(handler.WaitForLog("Classic OnSetHandlerControlID", kSoon)) << handler.Log();
    ASSERT_TRUE(handler.WaitForLog("Classic status page 0 item", kSoon)) << handler.Log();
    std::smatch match;
    const std::string log = handler.Log();
    ASSERT_TRUE(std::regex_search(log, match, std::regex("Classic status page 0 item (\\d+)")));
    const std::uint64_t page = std::stoull(match[1]);

    // The page is a group under the handler's own root: its rows are the handler's items.
    FakeStatusClient op(kernel.ClientAddress(), 1001, kId, "operator", {kId, page});
    ASSERT_TRUE(op.WaitForLogonResult(kSoon)) << handler.Log();
    const std::string rowCount = "1.2.9." + std::to_string(page + 1);
    const std::string rowLast = "1.2.9." + std::to_string(page + 2);
    ASSERT_TRUE(op.WaitForValue(rowCount, "Commands 0", kSoon)) << handler.Log();

    // The second value is the classic command ID; texts and numbers come in parameter order.
    nvlstatus::ControlParams params;
    params.push_back(nvlstatus::CControlParam(std::string("alpha")));
    params.push_back(nvlstatus::CControlParam(42));
    params.push_back(nvlstatus::CControlParam(std::string("beta")));
    op.SendCommand(700, 1234, {kId}, params);
    EXPECT_TRUE(handler.WaitForLog("Classic OnCommand 1234 [] [] [alpha] [beta] 42 -1", kSoon))
        << handler.Log();

    // A command naming a record set and record gives their names.
    op.SendCommand(700, 5, {kId}, {}, 1, "EUR=");
    EXPECT_TRUE(handler.WaitForLog("Classic OnCommand 5 [PRICES] [EUR=] [] [] -1 -1", kSoon))
        << handler.Log();

    // A command the framework runs itself does not reach the classic handler.
    const std::size_t before = handler.CountInLog("Classic OnCommand");
    op.SendCommand(52, 0, {kId, 129}, {});
    ASSERT_TRUE(handler.WaitForLog("Setting logging level to WARNING", kSoon)) << handler.Log();
    EXPECT_EQ(before, handler.CountInLog("Classic OnCommand"));

    EXPECT_TRUE(op.WaitForValue(rowCount, "Commands 2", kSoon)) << handler.Log();
    EXPECT_TRUE(op.WaitForValue(rowLast, "Last []", kSoon)) << handler.Log();

    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(20s));
}

}  // namespace
