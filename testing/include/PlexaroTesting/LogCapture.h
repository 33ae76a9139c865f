#pragma once

// Captures the process log's entries (level and text) while it lives.
//
// Starts logging without a file at debug level and routes every entry into one process-wide
// list, which the constructor empties; the destructor removes the callback and shuts logging
// down. One capture at a time, on the test's thread: the list is not locked.

#include <Brantel/BTLLogging.h>

#include <cstdint>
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
        Entries().clear();
        btl::InitializeLoggingDir(appName, false, "", suppressFatal, true);
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            Entries().push_back({level, text});
        });
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
    // The texts logged at that level.
    std::vector<std::string> At(int level) const {
        std::vector<std::string> out;
        for (const Entry& e : Entries())
            if (e.level == level) out.push_back(e.text);
        return out;
    }
    std::vector<std::string> Errors() const { return At(btl::LOG_LEVEL_ERROR); }
    // How many entries at `level` contain `part`.
    int Count(int level, const std::string& part) const {
        int n = 0;
        for (const Entry& e : Entries())
            n += e.level == level && e.text.find(part) != std::string::npos;
        return n;
    }
    void Clear() { Entries().clear(); }
};

}  // namespace plexaro::testing
