#pragma once

// Shared set-up of the logging tests: a private installation, a log folder in it, drivable
// clocks, and clean process-wide logging state before and after each test.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "PlexaroTesting/ManualClock.h"
#include "PlexaroTesting/TempInstallation.h"
#include "logging/LoggingClock.h"

namespace logtest {

// The clock every logging test reads; set afresh before each test.
inline plexaro::testing::ManualClock g_clock;

// Milliseconds since 1970 for a local date and time.
inline int64_t LocalMs(int year, int month, int day, int hour, int minute, int second, int ms) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t)) * 1000 + ms;
}

// Splits a log file into its entries (each ends with CR LF CR LF).
inline std::vector<std::string> Entries(const std::string& file) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < file.size()) {
        const size_t end = file.find("\r\n\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(file.substr(pos));
            break;
        }
        out.push_back(file.substr(pos, end - pos));
        pos = end + 4;
    }
    return out;
}

class LoggingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        btl::ShutdownLogging();
        btl::logging_detail::ResetRollOverStateForTesting();
        g_clock.SetUtc_ms(LocalMs(2024, 3, 5, 9, 7, 3, 45));
        g_clock.SetTick(1000000);
        btl::logging_detail::SetLoggingClockForTesting(&g_clock);
        folder_ = install_.Path("Logs");
    }
    void TearDown() override {
        uint64_t slot = 0;
        btl::SetLoggingProc(nullptr, slot);
        btl::ShutdownLogging();
        // The flags outlive a shutdown; an initialisation without a file puts them back.
        btl::InitializeLoggingDir("", false, "", false, true);
        btl::ShutdownLogging();
        btl::SetProtoLogging(false);
        btl::SetMaxLogSize(10485760);
        btl::logging_detail::SetLoggingClockForTesting(nullptr);
    }
    void Init(const char* app = "App", bool boxes = false, bool suppressFatal = false) {
        btl::InitializeLoggingDir(app, boxes, folder_.c_str(), suppressFatal, false);
    }
    std::string File(const char* name) const { return plexaro::testing::ReadFile(folder_ / name); }
    std::string Current() const { return File("App_Current.log"); }
    bool Exists(const char* name) const { return std::filesystem::exists(folder_ / name); }

    plexaro::testing::TempInstallation install_;
    std::filesystem::path folder_;
};

}  // namespace logtest
