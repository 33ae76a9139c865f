#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Brantel/BTLLogging.h"
#include "LoggingTestSupport.h"

namespace {

using logtest::Entries;
using logtest::g_clock;

class LoggingRollOver : public logtest::LoggingFixture {
protected:
    // One entry of about 300 bytes.
    void Write(int n) { btl::LogErr("entry %d %s", n, std::string(260, 'r').c_str()); }
};

TEST_F(LoggingRollOver, FirstFiveWritesUseTheStartUpThreshold) {
    Init();
    btl::SetMaxLogSize(1000);
    for (int i = 0; i < 5; ++i) Write(i);
    EXPECT_FALSE(Exists("App_Archive.log"));
    Write(5);  // the sixth write measures against the maximum size
    EXPECT_TRUE(Exists("App_Archive.log"));
    EXPECT_FALSE(Exists("App_Intermed.log"));
    EXPECT_EQ(Entries(File("App_Archive.log")).size(), 6u);
    EXPECT_EQ(Current(), "");
}

TEST_F(LoggingRollOver, AtMostOnceAMinuteAndTwoGenerations) {
    Init();
    btl::SetMaxLogSize(1000);
    for (int i = 0; i < 6; ++i) Write(i);
    ASSERT_TRUE(Exists("App_Archive.log"));
    // Within the minute the file grows past the maximum without rolling.
    for (int i = 10; i < 16; ++i) Write(i);
    g_clock.SetTick(g_clock.GetTickCount() + 60000);
    Write(16);
    EXPECT_EQ(Entries(File("App_Archive.log")).size(), 6u);
    g_clock.SetTick(g_clock.GetTickCount() + 1);
    Write(17);  // now more than 60,000 ms after the first roll-over
    const auto archive = Entries(File("App_Archive.log"));
    ASSERT_EQ(archive.size(), 8u);
    EXPECT_NE(archive.front().find("entry 10 "), std::string::npos);
    EXPECT_EQ(Current(), "");
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(folder_)) {
        names.push_back(f.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"App_Archive.log", "App_Current.log"}));
}

TEST_F(LoggingRollOver, TickDifferenceSurvivesTheWrap) {
    g_clock.SetTick(0xFFFFFF00u);
    Init();
    btl::SetMaxLogSize(1000);
    for (int i = 0; i < 6; ++i) Write(i);
    ASSERT_TRUE(Exists("App_Archive.log"));
    for (int i = 0; i < 4; ++i) Write(i);
    g_clock.SetTick(0xFFFFFF00u + 60001u);  // wrapped past zero
    Write(99);
    EXPECT_EQ(Current(), "");
    EXPECT_NE(File("App_Archive.log").find("entry 99 "), std::string::npos);
}

TEST_F(LoggingRollOver, NoRollOverInTheFirstMinuteAfterSystemStart) {
    g_clock.SetTick(60000);
    Init();
    btl::SetMaxLogSize(1000);
    for (int i = 0; i < 8; ++i) Write(i);
    EXPECT_FALSE(Exists("App_Archive.log"));
}

TEST_F(LoggingRollOver, FailedMoveKeepsAppendingToTheSameFile) {
    Init();
    // A non-empty folder in the intermediate file's place makes the first move fail.
    std::filesystem::create_directories(folder_ / "App_Intermed.log" / "busy");
    btl::SetMaxLogSize(1000);
    for (int i = 0; i < 8; ++i) Write(i);
    EXPECT_FALSE(Exists("App_Archive.log"));
    EXPECT_EQ(Entries(Current()).size(), 8u);
}

}  // namespace
