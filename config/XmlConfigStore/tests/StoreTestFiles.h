#pragma once

// Small helpers for the configuration file tests: writing and reading files in a private
// folder, and the file form with CR LF line ends.

#include <filesystem>
#include <fstream>
#include <string>

#include "PlexaroTesting/TempInstallation.h"

namespace xmlstoretest {

// The text with every line feed as CR LF, as the store writes files.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    return plexaro::testing::ReadFile(path);
}

}  // namespace xmlstoretest
