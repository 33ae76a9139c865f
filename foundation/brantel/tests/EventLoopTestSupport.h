#pragma once

// Support for the tests of the event loop, kernel objects and threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "PlexaroTesting/SkipUnderTsan.h"
#include "PlexaroTesting/TempInstallation.h"


namespace eventlooptest {

// Collects the log entries written while it lives, through a logging callback.
class LogCapture {
public:
    LogCapture() {
        btl::InitializeLoggingDir("EventLoopTest", false, install_.Path("Logs").c_str(), false,
                                  false);
        Clear();
        btl::SetLoggingProc(&Record, slot_);
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr, slot_);
        btl::ShutdownLogging();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether an entry of `level` reads exactly `text`.
    bool Has(int level, const std::string& text) const {
        std::lock_guard<std::mutex> lock(Lock());
        return std::any_of(Entries().begin(), Entries().end(),
                           [&](const auto& e) { return e.first == level && e.second == text; });
    }
    // Whether any entry contains `part`.
    bool Mentions(const std::string& part) const {
        std::lock_guard<std::mutex> lock(Lock());
        return std::any_of(Entries().begin(), Entries().end(),
                           [&](const auto& e) { return e.second.find(part) != std::string::npos; });
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::pair<int, std::string>>& Entries() {
        static std::vector<std::pair<int, std::string>> entries;
        return entries;
    }
    static void Clear() {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().clear();
    }
    static void Record(int level, int64_t, const char* text) {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().emplace_back(level, text);
    }

    plexaro::testing::TempInstallation install_;
    uint64_t slot_ = btl::kNewLoggingSlot;
};

}  // namespace eventlooptest
