#pragma once

// Captures the process log's entries (level and text) while it lives.

#include <Brantel/BTLLogging.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xmlstoretest {

class LogCapture {
public:
    struct Entry {
        int level;
        std::string text;
    };
    LogCapture() {
        Entries().clear();
        btl::InitializeLoggingDir("", false, "", true, true);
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
    void Clear() { Entries().clear(); }
};

}  // namespace xmlstoretest
