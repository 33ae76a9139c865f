// The update statistics of real handler processes: an output handler fed by an input handler
// through the fake Kernel shows its update counts in its performance group (9) and hourly
// group (101), closes the minute into its last-minute figures, and both handlers append whole
// lines to the installation's shared weekly statistics file. A statistics type the handler
// does not know switches its statistics off with a warning.

#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;
constexpr auto kReconnect = 45s;
constexpr std::int32_t kOut = 2;

void WriteSettings(const char* handler, const char* statsType, const char* fileType,
                   bool hiRes) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(handler), true,
                            true);
    if (statsType != nullptr) key.WriteString(statsType, "StatsType");
    if (fileType != nullptr) key.WriteString(fileType, "StatsTypeLog");
    key.WriteDWORD(hiRes ? 1 : 0, "HiResHandStats");
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

long Number(const std::string& text) {
    return text.empty() ? -1 : std::strtol(text.c_str(), nullptr, 10);
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::vector<std::string> StatsFileLines() {
    std::vector<std::string> lines;
    const std::filesystem::path folder = std::filesystem::path(btl::GetInstallRootPath()) / "Stats";
    if (!std::filesystem::exists(folder)) return lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("DATA-", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

class HandlerStatistics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plexaro::testing::WriteTestUsers(
            {{"operator", {nvl::permissions::eRoleViewStatus}}}));

        plexaro::testing::SetConfigServerAddress(server.Address());
        plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR", "GBP"}};
        quotes.sources = {{"S1", "In", "Prices"}};
        quotes.mappedFields = {{"BID", "S1", "BID"}};
        quotes.mappings = {{"EUR", "S1", "EUR="}, {"GBP", "S1", "GBP="}};
        server.SetHandlers({FakeHandler{"In", 1, 1, {{"Prices", {"BID"}, {"EUR=", "GBP="}}}},
                            FakeHandler{"Out", kOut, 2, {quotes}}});
        for (const char* name : {"In", "Out"}) plexaro::testing::SetHandlerLogLevel(name, 5);
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    }
    void TearDown() override {
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        unsetenv("PLEXARO_TEST_FEED");
    }

    TempInstallation installation;
    FakeConfigServer server;
    std::filesystem::path feed = installation.Path("in.feed");
};

TEST_F(HandlerStatistics, ItemsFollowAnUpdateLoadAndBothHandlersWriteWholeLines) {
    WriteSettings("In", "MINUTE", "MINUTE", true);
    WriteSettings("Out", "MINUTE", "MINUTE", true);
    FakeKernelDataLinks links({1, kOut});
    FakeKernel kernel(kOut);
    auto in = std::make_unique<HandlerProcess>("ScriptInHand", 1, "In");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
    auto out = std::make_unique<HandlerProcess>("PrintOutHand", kOut, "Out");
    ASSERT_TRUE(out->WaitForLog("CONNECTED to Kernel (status and control)", kReconnect))
        << out->Log();
    EXPECT_TRUE(out->WaitForLog("High resolution statistics enabled.", kSoon)) << out->Log();
    DropFile(feed, {"Prices EUR= BID 1.0", "Prices GBP= BID 1.0"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes GBP BID = [1.0]", kReconnect)) << out->Log();

    FakeStatusClient performance(kernel.ClientAddress(), 1001, kOut, "operator", {kOut, 9});
    FakeStatusClient hourly(kernel.ClientAddress(), 1002, kOut, "operator", {kOut, 101});
    ASSERT_TRUE(performance.WaitForLogonResult(kSoon)) << out->Log();
    ASSERT_TRUE(hourly.WaitForLogonResult(kSoon)) << out->Log();
    auto item = [](int id) { return "1.2.2." + std::to_string(id); };
    ASSERT_TRUE(performance.WaitForValue(item(140), "2", kSoon)) << out->Log();

    // The load goes out well inside one minute, after the figures have settled.
    if (LocalNow().tm_sec >= 35) {
        std::this_thread::sleep_for(std::chrono::seconds(62 - LocalNow().tm_sec));
    }
    std::this_thread::sleep_for(3500ms);
    const int hour = LocalNow().tm_hour;
    const int loadMinute = LocalNow().tm_min;
    const long total = Number(performance.Value(item(20)));
    const long today = Number(performance.Value(item(24)));
    const long thisHour = Number(performance.Value(item(23)));
    const long hourSlot = Number(hourly.Value(item(102 + hour)));
    const long thisMinute = Number(hourly.Value(item(22)));
    ASSERT_GE(total, 2) << out->Log();
    std::vector<std::string> load;
    for (int k = 0; k < 5; ++k) {
        load.push_back("Prices EUR= BID 2." + std::to_string(k));
        load.push_back("Prices GBP= BID 2." + std::to_string(k));
    }
    DropFile(feed, load);
    ASSERT_TRUE(out->WaitForLog("Printed Quotes GBP BID = [2.4]", kSoon)) << out->Log();
    // The input handler sends the latest value of a record changed several times before its
    // turn once, so the output handler counts what it printed.
    std::this_thread::sleep_for(500ms);
    const long printed = static_cast<long>(out->CountInLog("BID = [2."));
    ASSERT_GE(printed, 2) << out->Log();

    EXPECT_TRUE(performance.WaitForValue(item(20), std::to_string(total + printed), kSoon));
    EXPECT_TRUE(performance.WaitForValue(item(24), std::to_string(today + printed), kSoon));
    const std::string minuteCount = std::to_string(thisMinute + printed);
    EXPECT_TRUE(hourly.WaitForValue(item(22), minuteCount, kSoon)) << hourly.Value(item(22));
    if (LocalNow().tm_hour == hour) {
        EXPECT_TRUE(performance.WaitForValue(item(23), std::to_string(thisHour + printed), 5s));
        EXPECT_TRUE(hourly.WaitForValue(item(102 + hour), std::to_string(hourSlot + printed), 5s));
    }
    EXPECT_EQ("false", hourly.Value(item(128)));
    for (int id : {25, 26, 29, 30, 31, 34, 35, 36, 38, 39, 40, 68, 126}) {
        EXPECT_FALSE(performance.Value(item(id)).empty()) << id;
    }
    // The handler clock runs.
    const std::string clock = performance.Value(item(126));
    EXPECT_TRUE(WaitUntil([&] { return performance.Value(item(126)) != clock; }, 5s));

    // The minute closes: its count becomes the last minute's and the minute's peak, the
    // highest per-second rate shows, and the current minute starts again.
    ASSERT_TRUE(WaitUntil([&] { return LocalNow().tm_min != loadMinute; }, 75s));
    EXPECT_TRUE(hourly.WaitForValue(item(22), "0", kSoon)) << hourly.Value(item(22));
    EXPECT_TRUE(performance.WaitForValue(item(26), minuteCount, 5s)) << out->Log();
    EXPECT_TRUE(WaitUntil(
        [&] { return Number(performance.Value(item(29))) >= thisMinute + printed; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return Number(performance.Value(item(38))) > 0; }, 5s));

    // Both handlers wrote their minute lines to the one weekly file, each line whole.
    const std::regex whole(R"(^\d\d-\d\d-\d{4},\d\d:\d\d:\d\d,(In|Out),[^,]+,\d+\r$)");
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitUntil(
        [&] {
            lines = StatsFileLines();
            bool inLine = false;
            bool outLine = false;
            for (const std::string& line : lines) {
                inLine = inLine || line.find(",In,*,") != std::string::npos;
                outLine = outLine || line.find(",Out,*,") != std::string::npos;
            }
            return inLine && outLine;
        },
        10s));
    ASSERT_FALSE(lines.empty());
    bool eurLine = false;
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        eurLine = eurLine || line.find(",Out,EUR,") != std::string::npos;
    }
    EXPECT_TRUE(eurLine);

    ASSERT_TRUE(out->SendStop(5000));
    EXPECT_EQ(0, out->Wait(kSoon));
    ASSERT_TRUE(in->SendStop(5000));
    EXPECT_EQ(0, in->Wait(kSoon));
}

TEST_F(HandlerStatistics, AStatisticsTypeInLowerCaseSwitchesStatisticsOff) {
    WriteSettings("Out", "minute", nullptr, true);
    FakeKernel kernel(kOut);
    HandlerProcess out("PrintOutHand", kOut, "Out");
    EXPECT_TRUE(out.WaitForLog(
        "Invalid string specified for statistics generation.  Statistics generation disabled.",
        kReconnect))
        << out.Log();
    ASSERT_TRUE(out.WaitForLog("CONNECTED to Kernel (status and control)", kSoon)) << out.Log();
    // No minute figures in the group, and nothing written however long it runs.
    FakeStatusClient performance(kernel.ClientAddress(), 1001, kOut, "operator", {kOut, 9});
    ASSERT_TRUE(performance.WaitForLogonResult(kSoon)) << out.Log();
    ASSERT_TRUE(performance.WaitForValue("1.2.2.25", "0", kSoon)) << out.Log();
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ("0", performance.Value("1.2.2.140"));  // the figures stand still
    EXPECT_TRUE(performance.Value("1.2.2.26").empty());
    EXPECT_TRUE(StatsFileLines().empty());
    ASSERT_TRUE(out.SendStop(5000));
    EXPECT_EQ(0, out.Wait(kSoon));
}

}  // namespace
