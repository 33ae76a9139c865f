#pragma once

// Helpers of the page system tests: feed files for PageTestHand and ScriptInHand, page row
// field names, and waiting for a log line that matches a pattern.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/HandlerProcess.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace plexaro::testing::pages {

inline std::string RowField(int row) {
    std::string name;
    nvlconst::BuildHandlerPageRowFieldName(row, name);
    return name;
}

// Writes `lines` to `path` through a temporary name, so that the handler never reads half.
inline void Feed(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary);
        for (const std::string& line : lines) out << line << '\n';
    }
    std::filesystem::rename(temporary, path);
}

// Waits until the feed file was taken by the handler; false at the time-out.
inline bool WaitUntilTaken(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until a line of the handler's log matches `pattern` (ECMAScript, searched in the line).
inline bool WaitForLogMatch(const HandlerProcess& handler, const std::string& pattern,
                            std::chrono::milliseconds timeout) {
    const std::regex expression(pattern);
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string log = handler.Log();
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            if (std::regex_search(log.begin() + static_cast<std::ptrdiff_t>(start),
                                  log.begin() + static_cast<std::ptrdiff_t>(end), expression))
                return true;
            start = end + 1;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace plexaro::testing::pages
