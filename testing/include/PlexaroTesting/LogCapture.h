#pragma once

// Captures the process log's entries (level and text) while it lives.
//
// Starts logging without a file at debug level and routes every entry into one process-wide
// list, which the constructor empties; the destructor removes the callback and shuts logging
// down. One capture at a time; the list is locked, as the loop that logs may run on another
// thread than the test that reads it.

#include <Brantel/BTLLogging.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plexaro::testing {

class LogCapture {
public:
    struct Entry {
        int level;
        std::string text;
    };

    // `appName` names the log's application; `suppressFatal` false lets a fatal entry end the
    // process as it would outside tests.
    explicit LogCapture(const char* appName = "", bool suppressFatal = true) {
        Clear();
        btl::InitializeLoggingDir(appName, false, "", suppressFatal, true);
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            std::lock_guard<std::mutex> lock(Lock());
            Entries().push_back({level, text});
        });
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the entries so far.
    static std::vector<Entry> Snapshot() {
        std::lock_guard<std::mutex> lock(Lock());
        return Entries();
    }
    // The texts logged at that level.
    std::vector<std::string> At(int level) const {
        std::vector<std::string> out;
        for (const Entry& e : Snapshot())
            if (e.level == level) out.push_back(e.text);
        return out;
    }
    std::vector<std::string> Errors() const { return At(btl::LOG_LEVEL_ERROR); }
    // How many entries at `level` contain `part`.
    int Count(int level, const std::string& part) const {
        std::lock_guard<std::mutex> lock(Lock());
        int n = 0;
        for (const Entry& e : Entries())
            n += e.level == level && e.text.find(part) != std::string::npos;
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().clear();
    }

    // The list itself, unlocked: for tests whose entries are all logged on their own thread.
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
};

}  // namespace plexaro::testing
