// The paths that end the process run in a child (a death test forks the test process); the
// parent checks the exit status and what the child left in the log folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Brantel/BTLLogging.h"
#include "Brantel/ExitCodes.h"
#include "LoggingTestSupport.h"

namespace {

using logtest::Entries;
using logtest::g_clock;

class LoggingFatal : public logtest::LoggingFixture {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        LoggingFixture::SetUp();
    }
};

TEST_F(LoggingFatal, ChildRollsOverAndEndsWithAFatalEntry) {
    EXPECT_EXIT(
        {
            Init();
            btl::SetMaxLogSize(1000);
            for (int i = 0; i < 7; ++i)
                btl::LogErr("entry %d %s", i, std::string(200, 'f').c_str());
            g_clock.SetTick(g_clock.GetTickCount() + 60001);
            btl::LogWarn("after the roll-over");
            btl::LogFatal("boom %d", 7);
        },
        ::testing::ExitedWithCode(btl::ExitStatusOf(btl::kExitFatal)), "");
    EXPECT_EQ(btl::ExitStatusOf(btl::kExitFatal), 173);
    EXPECT_FALSE(Exists("App_Intermed.log"));
    EXPECT_EQ(Entries(File("App_Archive.log")).size(), 6u);
    const auto current = Entries(Current());
    ASSERT_EQ(current.size(), 3u);
    EXPECT_EQ(current[2], "Fatal\t\t09:07:03.045\t05/03/2024\r\nboom 7");
    const std::string file = Current();
    EXPECT_EQ(file.substr(file.size() - 4), "\r\n\r\n");
}

TEST_F(LoggingFatal, MessageBoxesTurnIntoStandardError) {
    EXPECT_EXIT(
        {
            Init("App", true);
            btl::LogFatal("disk %s is full", "D1");
        },
        ::testing::ExitedWithCode(173), "App : Fatal Error\\.\ndisk D1 is full");
    EXPECT_EQ(Entries(Current()).back(), "Fatal\t\t09:07:03.045\t05/03/2024\r\ndisk D1 is full");
}

TEST_F(LoggingFatal, AbortExitsWith237AndAlwaysNotifies) {
    EXPECT_EXIT(
        {
            Init();
            btl::InitializeLoggingDir("Renamed", false, "/nonexistent", false, false);
            btl::LogAbort("cannot go on: %d", 3);
        },
        ::testing::ExitedWithCode(btl::ExitStatusOf(btl::kExitAbort)),
        "Renamed : Program Aborted\\.\ncannot go on: 3");
    EXPECT_EQ(btl::ExitStatusOf(btl::kExitAbort), 237);
    EXPECT_EQ(Entries(Current()).back(), "Abort\t\t09:07:03.045\t05/03/2024\r\ncannot go on: 3");
}

TEST_F(LoggingFatal, UncreatableLogFileEndsTheProcess) {
    std::ofstream(install_.Path("plain-file")) << "x";
    const auto folder = install_.Path("plain-file") / "Logs";
    EXPECT_EXIT(btl::InitializeLoggingDir("App", false, folder.c_str(), false, false),
                ::testing::ExitedWithCode(173),
                "Failed to create event log file, cannot continue\\.");
}

TEST_F(LoggingFatal, FatalWithoutLoggingStillEndsTheProcess) {
    EXPECT_EXIT(btl::LogFatal("early %d", 1), ::testing::ExitedWithCode(173), "early 1");
}

TEST_F(LoggingFatal, ExceptionFinalNoticeOnlyWithMessageBoxes) {
    EXPECT_EXIT(
        {
            Init("App", true);
            btl::LogExceptionFinal("EXCEPTION_ACCESS_VIOLATION");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "App : Fatal Error : an exception \\[EXCEPTION_ACCESS_VIOLATION\\] occurred\\.");
}

}  // namespace
