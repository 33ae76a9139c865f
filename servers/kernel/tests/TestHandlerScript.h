#pragma once

// The stand-in handler program: "<bin>/NULLIHand" is a script that records each start as
// "<pid> <arguments>" in "<root>/starts.<name>" and runs the supervision test child with the
// mode in "<root>/mode.<name>" (default "stop:0": ends when asked to stop).

#include <PlexaroTesting/TempInstallation.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kerneltest {

inline void WriteHandlerScript(const std::filesystem::path& root,
                               const std::filesystem::path& bin) {
    std::filesystem::create_directories(bin);
    std::ofstream script(bin / "NULLIHand");
    script << "#!/bin/sh\n"
           << "dir=\"" << root.string() << "\"\n"
           << "echo \"$$ $*\" >> \"$dir/starts.$2\"\n"
           << "mode=$(cat \"$dir/mode.$2\" 2>/dev/null || echo stop:0)\n"
           << "exec \"" << PLEXARO_TEST_CHILD << "\" \"$dir/report.$2\" \"$mode\"\n";
    script.close();
    std::filesystem::permissions(bin / "NULLIHand", std::filesystem::perms::owner_all);
}

inline void SetHandlerMode(const std::filesystem::path& root, const std::string& handler,
                           const std::string& mode) {
    std::ofstream(root / ("mode." + handler)) << mode;
}

inline std::vector<std::string> HandlerStarts(const std::filesystem::path& root,
                                              const std::string& handler) {
    std::vector<std::string> lines;
    std::istringstream in(plexaro::testing::ReadFile(root / ("starts." + handler)));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace kerneltest
