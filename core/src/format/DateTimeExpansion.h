#pragma once

// Expansion of a date/time format's pattern (FormatPatterns.h) from calendar fields, with
// English names as in the classic locale.

#include <PlexaroCore/FormatPatterns.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace nvldata::format {

// The calendar fields a value shows. Fields a value does not have are 0 (a date has no hours,
// a time no calendar date); hours of a time may exceed 23.
struct CalendarFields {
    int m_year = 0;
    int m_month = 0;    // 1..12
    int m_day = 0;      // 1..31
    int m_weekday = 0;  // 0 Sunday .. 6 Saturday
    std::uint64_t m_hours = 0;
    unsigned m_minutes = 0;
    unsigned m_seconds = 0;
    unsigned m_microseconds = 0;  // within the second
};

// Replaces `out` with the expansion. "%z" becomes `zone` (which may be empty) when the format
// holds a zone token. A "%" that starts no directive is copied as it stands.
void ExpandDateTimePattern(const DateTimeFormat& format, const CalendarFields& fields,
                           std::string_view zone, std::string& out);

}  // namespace nvldata::format
