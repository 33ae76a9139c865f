#pragma once

// The table of time-zone abbreviations by Windows zone name. Internal: reached through
// GetTimeZoneAbbreviation and released by ReleaseTimeZoneDB.

#include <string>
#include <unordered_map>

namespace btl {

class CTimeZoneDB {
public:
    struct Abbreviations {
        std::string standard;
        std::string daylight;  // empty for zones without a daylight abbreviation
    };

    // Fills the table; it never changes afterwards.
    CTimeZoneDB();

    // The row for exactly this name, or nullptr.
    const Abbreviations* Find(const std::string& zoneName) const;
    size_t Size() const { return m_rows.size(); }

    // The process's table, built on first use; Destroy releases it.
    static CTimeZoneDB& Instance();
    static void DestroyInstance();

private:
    std::unordered_map<std::string, Abbreviations> m_rows;
};

}  // namespace btl
