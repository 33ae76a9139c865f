#pragma once

// The table of time-zone abbreviations by Windows zone name. Internal: reached through
// GetTimeZoneAbbreviation and released by ReleaseTimeZoneDB.

#include <string>
#include <unordered_map>

#include "Brantel/BTLSingleton.h"

namespace btl {

// The process's table is the singleton: built by the first Instance(), released by
// DestroyInstance().
class CTimeZoneDB : public BTLSingleton<CTimeZoneDB> {
    friend class BTLSingleton<CTimeZoneDB>;

public:
    struct Abbreviations {
        std::string standard;
        std::string daylight;  // empty for zones without a daylight abbreviation
    };

    // The row for exactly this name, or nullptr.
    const Abbreviations* Find(const std::string& zoneName) const;
    size_t Size() const { return m_rows.size(); }

private:
    // Fills the table; it never changes afterwards.
    CTimeZoneDB();

    std::unordered_map<std::string, Abbreviations> m_rows;
};

}  // namespace btl
