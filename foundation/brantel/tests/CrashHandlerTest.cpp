// std::regex trips a false -Wmaybe-uninitialized of g++ 12 in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "Brantel/BTLExceptionHandler.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/ExitCodes.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

constexpr auto kChildTimeout = std::chrono::seconds(60);
const int kCrashStatus = btl::ExitStatusOf(btl::kExitFatal);

__attribute__((noipa)) int Divide(int a, int b) {
    volatile int divisor = b;
    return a / divisor;
}

__attribute__((noipa)) void WriteThroughNull() {
    volatile int* volatile p = nullptr;
    *p = 1;
}

// Recurses until the stack runs out (the bound is never reached).
__attribute__((noipa)) int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == INT32_MAX) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

// Names the one dump file in a folder ("" when there is none).
std::string FindDump(const std::filesystem::path& folder) {
    std::string found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().extension() == ".dmp") found = e.path().string();
    }
    return found;
}

class CrashHandlerTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    std::filesystem::path logs_ = inst_.Path("Logs");

    // Runs `crash` in a child process that logs to logs_ and has the crash support installed
    // with the given dump folder; returns the child's exit status.
    std::optional<int> CrashInChild(const std::function<void()>& crash, std::string dumpFolder) {
        ChildProcess child([&] {
            btl::InitializeLoggingDir("Crasher", false, logs_.c_str(), false, false);
            btl::BTLInitializeMinidumpSupport("Crasher", nullptr, true, dumpFolder.c_str());
            crash();
            return 0;
        });
        return child.Wait(kChildTimeout);
    }

    std::string Log() const { return ReadFile(logs_ / "Crasher_Current.log"); }
};

TEST_F(CrashHandlerTest, SegmentationFaultWritesRecordAndDumpAndExitsWithCrashCode) {
    EXPECT_EQ(CrashInChild(WriteThroughNull, logs_.string() + "/"), kCrashStatus);

    const std::string dump = FindDump(logs_);
    ASSERT_FALSE(dump.empty());
    const std::string name = std::filesystem::path(dump).filename().string();
    EXPECT_TRUE(std::regex_match(
        name, std::regex("Crasher_" PLEXARO_VERSION_TEXT "_20[0-9]{6}_[0-9]{6}\\.dmp")))
        << name;
    const std::string log = Log();
    EXPECT_NE(log.find("MiniDump file will be [" + dump + "] if needed"), std::string::npos) << log;
    const std::string record =
        "Process aborted due to a fatal exception, please contact technical support "
        "immediately.\r\n"
        "Exception 0xC0000005 [EXCEPTION_ACCESS_VIOLATION]\r\n"
        "The thread tried to read from or write to a virtual address for which it does not have "
        "the appropriate access.\r\n"
        "Successfully generated crash dump " +
        dump + ", please send this file to technical support.\r\n\r\n";
    ASSERT_GE(log.size(), record.size());
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
    EXPECT_TRUE(std::regex_search(
        log, std::regex("Fatal\t\t[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t[0-9]{2}/[0-9]{2}/"
                        "[0-9]{4}\r\nProcess aborted")));

    const std::string text = ReadFile(dump);
    for (const char* part :
         {"Application: Crasher", "Signal: 11 (SIGSEGV)", "Fault address: 0x0",
          "Exception: 0xc0000005 EXCEPTION_ACCESS_VIOLATION",
          "Registers:", "Backtrace:", "BrantelTests", "Memory map (/proc/self/maps):", "[stack]"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST_F(CrashHandlerTest, EveryKindOfCrashEndsWithTheCrashCode) {
    struct Case {
        const char* what;
        std::function<void()> crash;
        const char* exceptionLine;
    };
    const Case cases[] = {
        {"integer division", [] { Divide(1, 0); },
         "Exception 0xC0000094 [EXCEPTION_INT_DIVIDE_BY_ZERO]\r\nThe thread tried to divide an "
         "integer value by an integer divisor of zero.\r\n"},
        {"stack overflow", [] { Recurse(0); },
         "Exception 0xC00000FD [EXCEPTION_STACK_OVERFLOW]\r\nThe thread used up its stack.\r\n"},
        {"abort", [] { std::abort(); }, "Exception 0x40000015 [Unknown Exception]\r\n\r\n"},
        {"uncaught exception on another thread",
         [] { std::thread([] { throw std::runtime_error("nobody catches this"); }).join(); },
         "Exception 0x40000015 [Unknown Exception]\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(logs_);
        EXPECT_EQ(CrashInChild(c.crash, logs_.string() + "/"), kCrashStatus);
        const std::string log = Log();
        EXPECT_NE(log.find(c.exceptionLine), std::string::npos) << log;
        EXPECT_NE(log.find("Successfully generated crash dump"), std::string::npos);
        EXPECT_FALSE(FindDump(logs_).empty());
    }
}

TEST_F(CrashHandlerTest, MissingDumpFolderStillLogsAndEnds) {
    const std::string missing = inst_.Path("NoSuchFolder").string() + "/";
    EXPECT_EQ(CrashInChild(WriteThroughNull, missing), kCrashStatus);
    const std::string log = Log();
    EXPECT_TRUE(std::regex_search(log, std::regex("Failed to create minidump file \\[" + missing +
                                                  "Crasher_[^\\]]*\\.dmp\\]Failed to generate "
                                                  "crash dump file\\.\r\n\r\n$")))
        << log;
}

TEST_F(CrashHandlerTest, TranslatorTurnsFaultsIntoExceptionsOnItsThreadOnly) {
    ChildProcess child([&] {
        btl::InitializeLoggingDir("Crasher", false, logs_.c_str(), false, false);
        std::string text;
        std::thread translated([&] {
            btl::BTLSetSETranslator();
            try {
                Divide(7, 0);
            } catch (const btl::BTLSEHException& e) {
                text = e.what();
            }
        });
        translated.join();
        const std::regex expected(
            "Win32 Structured Exception: EXCEPTION_INT_DIVIDE_BY_ZERO at address [0-9A-F]{16} "
            "\\(The thread tried to divide an integer value by an integer divisor of zero\\.\\)");
        if (!std::regex_match(text, expected)) return 1;
        // This thread has no translator: with the crash support installed the fault is a crash.
        btl::BTLInitializeMinidumpSupport("Crasher", nullptr, true, (logs_.string() + "/").c_str());
        Divide(7, 0);
        return 2;
    });
    EXPECT_EQ(child.Wait(kChildTimeout), kCrashStatus);
    EXPECT_NE(Log().find("Exception 0xC0000094 [EXCEPTION_INT_DIVIDE_BY_ZERO]"), std::string::npos);
}

TEST_F(CrashHandlerTest, WithoutTheSupportAFaultKillsAsBefore) {
    ChildProcess child([] {
        btl::BTLInitializeMinidumpSupport("Crasher", nullptr, true, "/tmp/");
        btl::BTLRemoveMinidumpSupport();
        WriteThroughNull();
        return 0;
    });
    // The signal's previous action runs (the default: death by SIGSEGV; a sanitizer's own).
    const auto status = child.Wait(kChildTimeout);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, kCrashStatus);
    EXPECT_NE(*status, 0);
}

TEST_F(CrashHandlerTest, InstallationRulesAndDumpPaths) {
    std::filesystem::create_directories(logs_);
    ChildProcess child([&] {
        btl::InitializeLoggingDir("Installer", false, logs_.c_str(), false, false);
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        const std::string sys = inst_.Path("Sys").string();
        btl::BTLInitializeMinidumpSupport(std::string(128, 'a').c_str(), nullptr, true, nullptr);
        btl::BTLInitializeMinidumpSupport(nullptr, nullptr, true, nullptr);
        btl::BTLInitializeMinidumpSupport(std::string(127, 'b').c_str(), nullptr, true,
                                          (sys + "/Logs/").c_str());
        btl::BTLInitializeMinidumpSupport("Second", nullptr, true, nullptr);
        btl::BTLRemoveMinidumpSupport();
        btl::BTLInitializeMinidumpSupport("NoSlash", nullptr, true, (sys + "/Logs").c_str());
        btl::BTLRemoveMinidumpSupport();
        btl::BTLInitializeMinidumpSupport("UpOne", nullptr, true, nullptr);
        btl::BTLRemoveMinidumpSupport();
        btl::BTLInitializeMinidumpSupport("Below", nullptr, false, nullptr);
        btl::BTLRemoveMinidumpSupport();
        btl::BTLInitializeMinidumpSupport("Long", nullptr, true,
                                          ("/" + std::string(5000, 'x') + "/").c_str());
        return 0;
    });
    ASSERT_EQ(child.Wait(kChildTimeout), 0);
    const std::string log = ReadFile(logs_ / "Installer_Current.log");
    const std::string sys = inst_.Path("Sys").string();
    const std::string bin = plexaro::testing::BinDir().string();
    const std::string up = std::filesystem::path(bin).parent_path().string();
    const std::string stamp = "_" PLEXARO_VERSION_TEXT "_[0-9]{8}_[0-9]{6}\\.dmp";
    for (const std::string& pattern : std::vector<std::string>{
             "Invalid or overlength application name \\[a{128}\\] passed to "
             "BTLInitializeMiniDumpSupport",
             "Invalid or overlength application name \\[\\(null\\)\\]",
             "MiniDump file will be \\[" + sys + "/Logs/b{127}" + stamp + "\\] if needed",
             std::string("Minidump hander installed\\."),
             std::string("Duplicate call made to BTLInitializeMiniDumpSupport"),
             "MiniDump file will be \\[" + sys + "/NoSlash" + stamp + "\\]",
             "MiniDump file will be \\[" + up + "/Dmps/UpOne" + stamp + "\\]",
             "MiniDump file will be \\[" + bin + "/Dmps/Below" + stamp + "\\]",
             std::string("Invalid path \\[/x{5000}/Long_"),
         }) {
        EXPECT_TRUE(std::regex_search(log, std::regex(pattern))) << pattern << "\n" << log;
    }
    EXPECT_EQ(log.find("Second"), std::string::npos);
}

}  // namespace
