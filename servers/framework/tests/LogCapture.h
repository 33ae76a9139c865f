#pragma once

// Starts the process log in a private installation (fatal entries suppressed, so that they
// come back as errors) and captures the entries that reach the logging callbacks.

#include <Brantel/BTLLogging.h>
#include <PlexaroTesting/TempInstallation.h>

#include <mutex>
#include <string>
#include <vector>

namespace frameworktest {

class LogCapture {
public:
    LogCapture() {
        btl::InitializeLoggingDir("FrameworkTest", false, install.Path("logs").c_str(), true,
                                  false);
        Current() = this;
        btl::SetLoggingProc(&Callback, m_slot);
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr, m_slot);
        Current() = nullptr;
        btl::ShutdownLogging();
    }
    // Entries of `level` so far.
    std::vector<std::string> Entries(int level) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& entry : m_entries) {
            if (entry.first == level) out.push_back(entry.second);
        }
        return out;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

    plexaro::testing::TempInstallation install;

private:
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Callback(int level, int64_t, const char* text) {
        LogCapture* self = Current();
        if (self == nullptr) return;
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_entries.emplace_back(level, text);
    }

    uint64_t m_slot = btl::kNewLoggingSlot;
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_entries;
};

}  // namespace frameworktest
