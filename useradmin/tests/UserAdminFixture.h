#pragma once

// A private installation with its configuration folder, and the log lines the library writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "PlexaroConst/NvlConst.h"
#include "PlexaroTesting/TempInstallation.h"
#include "UserAdmin/Permissions.h"

namespace useradmin_test {

struct LogLine {
    int level;
    std::string text;
};

inline std::vector<LogLine>& CapturedLines() {
    static std::vector<LogLine> lines;
    return lines;
}

inline void Capture(int level, int64_t, const char* text) {
    CapturedLines().push_back({level, text});
}

class UserAdminFixture : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        std::filesystem::create_directories(ConfigDir());
        btl::InitializeLoggingDir("UserAdminTests", false, m_home.Path("logs").c_str(), false,
                                  true);
        btl::SetLoggingLevel(6);
        btl::SetLoggingProc(&Capture);
        CapturedLines().clear();
    }
    void TearDown() override {
        nvl::permissions::DestroyUserConfig();
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
        nvlconst::DestroyInstance();
    }

    std::filesystem::path ConfigDir() const { return m_home.Path("config"); }
    std::string UserFile() const { return (ConfigDir() / "user.xml").string(); }
    std::string LockFile() const { return (ConfigDir() / "user.lock").string(); }

    // Lines at `level` that contain `part`.
    static int CountLines(int level, const std::string& part) {
        int n = 0;
        for (const auto& line : CapturedLines()) {
            if (line.level == level && line.text.find(part) != std::string::npos) ++n;
        }
        return n;
    }
    // true when no captured line contains `secret`.
    static bool NeverLogged(const std::string& secret) {
        for (const auto& line : CapturedLines()) {
            if (line.text.find(secret) != std::string::npos) return false;
        }
        return true;
    }

    plexaro::testing::TempInstallation m_home;
};

}  // namespace useradmin_test
