// Operator commands through a fake Kernel: a status client that may control the handler
// suspends and resumes it, sets its logging and asks for its pipeline report; each command is
// audited, kept in the handler's registry key where it should survive a restart, and shown in
// the handler's status items. A client that may only view is ignored.

#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/AuditClient.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/FakeRecorder.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::FakeRecorder;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;
constexpr std::int32_t kOut = 2;
const std::string kSuspendedItem = "1.2.2.128";

// The handler writes its registry key right after it has shown the change: waits a while for
// `wanted`, then returns what is there.
std::uint32_t RegistryValue(const char* name, std::uint32_t wanted) {
    std::uint32_t value = 0xFFFFFFFF;
    for (int k = 0; k < 200 && value != wanted; ++k) {
        if (k > 0) std::this_thread::sleep_for(25ms);
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("Out"), true,
                                true);
        key.ReadDWORD(value, name);
    }
    return value;
}

nvlstatus::ControlParams Ints(std::vector<int> values) {
    nvlstatus::ControlParams params;
    for (int value : values) params.push_back(nvlstatus::CControlParam(value));
    return params;
}

class HandlerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        std::filesystem::create_directories(nvlconst::GetFileLocationConfig());
        ASSERT_TRUE(plexaro::testing::WriteTestUsers(
            {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}},
             {"viewer", {nvl::permissions::eRoleViewStatus}}}));

        plexaro::testing::SetConfigServerAddress(server.Address());
        // Protocol logging shows when the input handler has sent its image.
        for (const char* name : {"In", "Out"}) {
            plexaro::testing::SetHandlerLogLevel(name, 5);
            btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(name), true,
                                    true);
            key.WriteDWORD(1, "LogProto");
        }
        btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true,
                                 true);
        core.WriteDWORD(1, nvlconst::GetCoreRegValueDataProtoLog());
        plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR", "GBP"}};
        quotes.sources = {{"S1", "In", "Prices"}};
        quotes.mappedFields = {{"BID", "S1", "BID"}};
        quotes.mappings = {{"EUR", "S1", "EUR="}, {"GBP", "S1", "GBP="}};
        server.SetHandlers({FakeHandler{"In", 1, 1, {{"Prices", {"BID"}, {"EUR=", "GBP="}}}},
                            FakeHandler{"Out", kOut, 2, {quotes}}});
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
        setenv("PLEXARO_TEST_CONTROL", control.c_str(), 1);
    }
    void TearDown() override {
        // The users belong to this test's installation.
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        unsetenv("PLEXARO_TEST_FEED");
        unsetenv("PLEXARO_TEST_CONTROL");
    }

    std::size_t AuditRecords() const {
        std::size_t count = 0;
        for (const auto& message : audit.Messages()) {
            if (message.msgId == nvlaudit::CAuditCommsAuditEvent::c_msgId) ++count;
        }
        return count;
    }
    bool WaitForAuditRecords(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + kSoon;
        while (AuditRecords() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return AuditRecords() >= count;
    }

    TempInstallation installation;
    FakeConfigServer server;
    FakeRecorder audit{"lx:localhost:auditsrv", FakeRecorder::eRaw};
    std::filesystem::path feed = installation.Path("in.feed");
    std::filesystem::path control = installation.Path("out.control");
};

TEST_F(HandlerCommands, AnOperatorSuspendsSetsLoggingAndAsksForTheReport) {
    FakeKernelDataLinks links({1, kOut});
    FakeKernel kernel(kOut);
    auto in = std::make_unique<HandlerProcess>("ScriptInHand", 1, "In");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
    auto out = std::make_unique<HandlerProcess>("PrintOutHand", kOut, "Out");
    ASSERT_TRUE(in->WaitForLog("xacttype: type_DataImage", kReconnect)) << in->Log();
    ASSERT_TRUE(out->WaitForLog("CONNECTED to Kernel (status and control)", kSoon)) << out->Log();
    ASSERT_TRUE(audit.WaitForConnections(2, kSoon));
    DropFile(feed, {"Prices EUR= BID 1.1", "Prices GBP= BID 1.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes GBP BID = [1.1]", kSoon)) << out->Log();

    FakeStatusClient viewer(kernel.ClientAddress(), 1001, kOut, "viewer", {kOut, 101});
    FakeStatusClient op(kernel.ClientAddress(), 1002, kOut, "operator", {kOut, 101});
    ASSERT_TRUE(viewer.WaitForLogonResult(kSoon)) << out->Log();
    ASSERT_TRUE(op.WaitForLogonResult(kSoon)) << out->Log();
    ASSERT_TRUE(op.WaitForValue(kSuspendedItem, "false", kSoon)) << out->Log();

    // A view-only user's command does nothing, not even an audit record.
    const std::size_t audited = AuditRecords();
    viewer.SendCommand(100, 0, {kOut, 128});
    std::this_thread::sleep_for(1s);
    EXPECT_EQ("false", op.Value(kSuspendedItem));
    EXPECT_EQ(audited, AuditRecords());

    // Suspension: the item, the registry and the audit follow; on resume only the record
    // updated meanwhile is output again.
    op.SendCommand(100, 0, {kOut, 128});
    ASSERT_TRUE(op.WaitForValue(kSuspendedItem, "true", kSoon)) << out->Log();
    EXPECT_EQ(1u, RegistryValue("Suspended", 1));
    EXPECT_TRUE(WaitForAuditRecords(audited + 1));
    DropFile(feed, {"Prices EUR= BID 2.2"});
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(0u, out->CountInLog("Printed Quotes EUR BID = [2.2]")) << out->Log();
    const std::size_t gbp = out->CountInLog("Printed Quotes GBP");
    op.SendCommand(100, 1, {kOut, 128});
    ASSERT_TRUE(op.WaitForValue(kSuspendedItem, "false", kSoon)) << out->Log();
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [2.2]", kSoon)) << out->Log();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(gbp, out->CountInLog("Printed Quotes GBP"));
    EXPECT_EQ(0u, RegistryValue("Suspended", 0));

    // The logging level: one integer parameter, else WARNING; unknown levels become INFO.
    struct Case {
        std::vector<int> params;
        const char* name;
        std::uint32_t level;
    };
    for (const Case& c : {Case{{7}, "UNDEFINED", 3}, Case{{}, "WARNING", 4},
                          Case{{6, 6}, "WARNING", 4}, Case{{6}, "DEBUG", 6}}) {
        SCOPED_TRACE(c.name);
        const std::string line = std::string("Setting logging level to ") + c.name;
        const std::size_t before = out->CountInLog(line);
        op.SendCommand(52, 0, {kOut, 129}, Ints(c.params));
        ASSERT_TRUE(out->WaitForLog(line, kSoon, before + 1)) << out->Log();
        EXPECT_EQ(c.level, RegistryValue("LogLevel", c.level));
    }

    // Record-set and record commands name the record set by its ID (Quotes is the handler's
    // first and only one) and the record by name; a name or ID the handler lacks runs nothing
    // but is still audited.
    const std::size_t beforeMissing = AuditRecords();
    op.SendCommand(102, 0, {kOut, 128}, {}, 1, "NOPE");
    EXPECT_TRUE(out->WaitForLog("Unable to apply command: record NOPE does not exist", kSoon))
        << out->Log();
    op.SendCommand(101, 0, {kOut, 128}, {}, 99);
    EXPECT_TRUE(out->WaitForLog("Unable to apply command: record set 99 does not exist", kSoon));
    EXPECT_TRUE(WaitForAuditRecords(beforeMissing + 2));
    for (auto [command, record] : {std::pair{101, ""}, std::pair{102, "EUR"}}) {
        SCOPED_TRACE(command);
        const std::string value = "3." + std::to_string(command);
        op.SendCommand(static_cast<std::uint16_t>(command), 0, {kOut, 128}, {}, 1, record);
        std::this_thread::sleep_for(500ms);
        DropFile(feed, {"Prices EUR= BID " + value});
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(0u, out->CountInLog("Printed Quotes EUR BID = [" + value + "]")) << out->Log();
        op.SendCommand(static_cast<std::uint16_t>(command), 1, {kOut, 128}, {}, 1, record);
        EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [" + value + "]", kSoon))
            << out->Log();
    }

    op.SendCommand(54, 0, {kOut, 9});
    const std::filesystem::path report = nvlconst::GetFileLocationLogs() + "Out_DataTransport.xml";
    for (int k = 0; k < 400 && !std::filesystem::exists(report); ++k)
        std::this_thread::sleep_for(25ms);
    EXPECT_TRUE(std::filesystem::exists(report)) << report;

    // Suspended when stopped: the next start begins suspended.
    op.SendCommand(100, 0, {kOut, 128});
    ASSERT_TRUE(op.WaitForValue(kSuspendedItem, "true", kSoon)) << out->Log();
    ASSERT_TRUE(out->SendStop(5000));
    EXPECT_EQ(0, out->Wait(kSoon));
    out = std::make_unique<HandlerProcess>("PrintOutHand", kOut, "Out");
    ASSERT_TRUE(out->WaitForLog("CONNECTED to Kernel (status and control)", kReconnect))
        << out->Log();
    FakeStatusClient again(kernel.ClientAddress(), 1003, kOut, "operator", {kOut, 101});
    EXPECT_TRUE(again.WaitForValue(kSuspendedItem, "true", kSoon)) << out->Log();

    ASSERT_TRUE(out->SendStop(5000));
    EXPECT_EQ(0, out->Wait(kSoon));
    ASSERT_TRUE(in->SendStop(5000));
    EXPECT_EQ(0, in->Wait(kSoon));
}

}  // namespace
