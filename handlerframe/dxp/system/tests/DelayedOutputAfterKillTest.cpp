// Delayed output through real processes: an output handler whose record set delays its output
// by 10 s is killed with SIGKILL while it holds updates, then restarted. Every held update must
// come out once, in order, and none before it has been held for 10 s.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/OutputControlProps.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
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
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
namespace fs = std::filesystem;

constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;
constexpr std::int64_t kDelay_ms = 10'000;

std::int64_t WallNow_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Printed {
    std::string value;
    std::int64_t at_ms;  // the log entry's local wall time
};

// Every "Printed Quotes EUR BID" entry of a log, with the time in its header line.
std::vector<Printed> PrintedBids(const std::string& log) {
    static const std::regex entry(
        R"((\d\d):(\d\d):(\d\d)\.(\d\d\d)\t(\d\d)/(\d\d)/(\d{4})\r\nPrinted Quotes EUR BID = \[([^\]]*)\])");
    std::vector<Printed> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        std::tm local{};
        local.tm_hour = std::stoi(m[1]);
        local.tm_min = std::stoi(m[2]);
        local.tm_sec = std::stoi(m[3]);
        local.tm_mday = std::stoi(m[5]);
        local.tm_mon = std::stoi(m[6]) - 1;
        local.tm_year = std::stoi(m[7]) - 1900;
        local.tm_isdst = -1;
        out.push_back(
            {m[8], static_cast<std::int64_t>(std::mktime(&local)) * 1000 + std::stoi(m[4])});
    }
    return out;
}

std::size_t DelayFileCount(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        count += entry.path().extension() == ".nvldelay";
    return count;
}

TEST(DelayedOutput, HeldUpdatesSurviveASigkillAndLeaveOnceInOrderAfterTheirDelay) {
    TempInstallation installation;
    FakeConfigServer server;
    const fs::path feed = installation.Path("in.feed");
    plexaro::testing::SetConfigServerAddress(server.Address());
    // Protocol logging shows when the input handler has sent its image and each update.
    for (const char* name : {"In", "Out"}) {
        plexaro::testing::SetHandlerLogLevel(name, 5);
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(name), true,
                                true);
        key.WriteDWORD(1, "LogProto");
    }
    btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true, true);
    core.WriteDWORD(1, nvlconst::GetCoreRegValueDataProtoLog());
    plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR"}};
    quotes.sources = {{"S1", "In", "Prices"}};
    quotes.mappedFields = {{"BID", "S1", "BID"}};
    quotes.mappings = {{"EUR", "S1", "EUR="}};
    server.SetHandlers({FakeHandler{"In", 1, 1, {{"Prices", {"BID"}, {"EUR="}}}},
                        FakeHandler{"Out", 2, 2, {quotes}}});
    server.Publish([](nvlcfg::CConfigXact& xact) {
        COutputControlProps bag;
        COutputControlProps::Config delay;
        delay.delayData = static_cast<std::int32_t>(kDelay_ms / 1000);
        bag.SetConfig(delay);
        xact.BeginEdit(nvlcfg::Handler, "Out");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        xact.EditProperty(nvlcfg::CRecordSet::OutputControl, bag.toXML());
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    const fs::path delayFolder = fs::path(nvlconst::GetFileLocationCache()) / "Out" / "DelayCache";

    FakeKernelDataLinks kernel({1, 2});
    auto in = std::make_unique<HandlerProcess>("ScriptInHand", 1, "In");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
    auto out = std::make_unique<HandlerProcess>("PrintOutHand", 2, "Out");
    // The output handler has asked for its image: from now on every line reaches it.
    ASSERT_TRUE(in->WaitForLog("xacttype: type_DataImage", kReconnect)) << in->Log();
    ASSERT_TRUE(out->WaitForLog("Delay data enabled [10 seconds] for record set [Quotes]", kSoon))
        << out->Log();

    const std::vector<std::string> values = {"101", "102", "103", "104", "105"};
    std::vector<std::int64_t> dropped_ms;
    for (const std::string& value : values) {
        dropped_ms.push_back(WallNow_ms());
        DropFile(feed, {"Prices EUR= BID " + value});
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(
        in->WaitForLog("Send( recips: [2], xacttype: type_DataUpdate", kSoon, values.size()))
        << in->Log();
    std::this_thread::sleep_for(500ms);
    ASSERT_LT(WallNow_ms(), dropped_ms.front() + kDelay_ms - 2'000) << "too slow to test";
    ASSERT_EQ(DelayFileCount(delayFolder), 1u) << out->Log();
    EXPECT_TRUE(PrintedBids(out->Log()).empty()) << out->Log();

    out->Signal(SIGKILL);
    EXPECT_EQ(out->Wait(kSoon), 128 + SIGKILL);
    out.reset();
    // Without its source the restarted handler receives no new image: what it prints can only
    // come from what it held.
    ASSERT_TRUE(in->SendStop(5000));
    EXPECT_EQ(0, in->Wait(kSoon)) << in->Log();
    in.reset();

    out = std::make_unique<HandlerProcess>("PrintOutHand", 2, "Out");
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [" + values.back() + "]",
                                std::chrono::milliseconds(kDelay_ms) + kReconnect))
        << out->Log();
    // Time for anything printed twice to show.
    std::this_thread::sleep_for(1s);

    const std::vector<Printed> printed = PrintedBids(out->Log());
    ASSERT_EQ(printed.size(), values.size()) << out->Log();
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(printed[k].value, values[k]) << out->Log();
        // The update was held at the handler after it was dropped: it may not leave before
        // the drop time plus the delay (the log's clock counts whole milliseconds).
        EXPECT_GE(printed[k].at_ms + 1, dropped_ms[k] + kDelay_ms)
            << "update " << values[k] << " left early";
    }
    ASSERT_TRUE(out->SendStop(5000));
    EXPECT_EQ(0, out->Wait(kSoon)) << out->Log();
    unsetenv("PLEXARO_TEST_FEED");
}

}  // namespace
