// std::regex trips a false -Wmaybe-uninitialized of g++ 12 in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sstream>
#include <string>

#include "Brantel/BTLStatsLog.h"
#include "LoggingTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/ManualClock.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLStatsLog;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

plexaro::testing::ManualClock g_clock;

// Seconds since 1970 of a local date and time.
time_t Local(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<time_t>(logtest::LocalMs(year, month, day, hour, minute, second, 0) / 1000);
}

class StatsLogTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    std::filesystem::path stats_ = inst_.Path("Stats");

    bool Tick(BTLStatsLog& log, time_t when, bool& minute, bool& hour) {
        g_clock.SetUtc_s(when);
        return log.UpdateTime(minute, hour);
    }
};

TEST_F(StatsLogTest, LinesCarryTheTimestampAndGoToTheWeeksFile) {
    BTLStatsLog log;
    log.SetClock(&g_clock);
    log.Initialise("DATA");
    EXPECT_FALSE(log.Write("H1,*", 42));  // no timestamp yet
    bool minute = false;
    bool hour = false;
    ASSERT_TRUE(Tick(log, Local(2024, 3, 5, 9, 7, 3), minute, hour));
    EXPECT_TRUE(minute);
    EXPECT_TRUE(hour);
    EXPECT_TRUE(log.Write("H1,*", 42));
    EXPECT_TRUE(log.Write("H1,RS1", "7"));
    EXPECT_EQ(ReadFile(stats_ / "DATA-2024w10.txt"),
              "05-03-2024,09:07:03,H1,*,42\r\n05-03-2024,09:07:03,H1,RS1,7\r\n");

    // The hour and the minute are reported once each when they change.
    ASSERT_TRUE(Tick(log, Local(2024, 3, 5, 9, 7, 40), minute, hour));
    EXPECT_FALSE(minute);
    EXPECT_FALSE(hour);
    ASSERT_TRUE(Tick(log, Local(2024, 3, 5, 9, 8, 0), minute, hour));
    EXPECT_TRUE(minute);
    EXPECT_FALSE(hour);
    ASSERT_TRUE(Tick(log, Local(2024, 3, 5, 10, 8, 0), minute, hour));
    EXPECT_FALSE(minute);
    EXPECT_TRUE(hour);
}

TEST_F(StatsLogTest, ANewWeekStartsOnMonday) {
    BTLStatsLog log;
    log.SetClock(&g_clock);
    log.Initialise("DATA");
    bool minute = false;
    bool hour = false;
    const struct {
        time_t when;
        const char* file;
    } steps[] = {
        {Local(2024, 3, 10, 23, 59, 59), "DATA-2024w10.txt"},  // Sunday
        {Local(2024, 3, 11, 0, 0, 1), "DATA-2024w11.txt"},     // Monday: a new week
        {Local(2024, 3, 12, 0, 0, 1), "DATA-2024w11.txt"},     // Tuesday: the same week
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Tick(log, step.when, minute, hour));
        ASSERT_TRUE(log.Write("X", 1));
    }
    EXPECT_EQ(ReadFile(stats_ / "DATA-2024w10.txt"), "10-03-2024,23:59:59,X,1\r\n");
    EXPECT_EQ(ReadFile(stats_ / "DATA-2024w11.txt"),
              "11-03-2024,00:00:01,X,1\r\n12-03-2024,00:00:01,X,1\r\n");
}

TEST_F(StatsLogTest, LongNamesAreCutInTheFileName) {
    BTLStatsLog log;
    log.SetClock(&g_clock);
    const std::string name = std::string(60, 'n') + "/..";
    log.Initialise(name.c_str());
    bool minute = false;
    bool hour = false;
    ASSERT_TRUE(Tick(log, Local(2024, 3, 5, 9, 7, 3), minute, hour));
    ASSERT_TRUE(log.Write("X", 1));
    EXPECT_TRUE(std::filesystem::exists(stats_ / (std::string(49, 'n') + "-2024w10.txt")));
}

// Several processes write lines under one name at the same time: every line stays whole.
TEST_F(StatsLogTest, ProcessesSharingANameNeverMixTheirLines) {
    constexpr int kLines = 300;
    const std::string item(200, 'i');
    auto writer = [&](int id) {
        return [&, id] {
            BTLStatsLog log;
            log.Initialise("DATA");
            bool minute = false;
            bool hour = false;
            for (int i = 0; i < kLines; ++i) {
                if (!log.UpdateTime(minute, hour)) return 1;
                if (!log.Write((item + "," + std::to_string(id)).c_str(), i)) return 2;
            }
            return 0;
        };
    };
    ChildProcess a(writer(1));
    ChildProcess b(writer(2));
    ChildProcess c(writer(3));
    EXPECT_EQ(a.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(b.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(c.Wait(std::chrono::seconds(60)), 0);

    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(stats_)) {
        if (entry.path().extension() == ".txt") text += ReadFile(entry.path());
    }
    const std::regex line("[0-9]{2}-[0-9]{2}-[0-9]{4},[0-9]{2}:[0-9]{2}:[0-9]{2}," + item +
                          ",[123],[0-9]+\r");
    std::istringstream in(text);
    std::string one;
    int count = 0;
    while (std::getline(in, one)) {
        ASSERT_TRUE(std::regex_match(one, line)) << one;
        ++count;
    }
    EXPECT_EQ(count, 3 * kLines);
}

}  // namespace
