#pragma once

// The two parsed forms of a field format (see FormatRule.h): the layout of a number format and
// the expansion pattern of a date/time format. Both are plain values, filled by
// CFormatConfig's parser and read by CFormatEngine.

#include <cstdint>
#include <string>
#include <vector>

namespace nvldata::format {

// A number format: prefix, digit pattern, suffix. The digit pattern is kept only as the
// counts and the ready padding texts, so that applying it is a lookup and two concatenations.
struct NumberFormat {
    // Placeholders before the decimal point (all of them when there is no point).
    std::uint64_t m_integerPlaces = 0;
    // Pattern characters from the point to the end, the point included; 0 without a point.
    std::uint64_t m_decimalLength = 0;
    // "*" placeholders among the integer places.
    std::uint64_t m_starCount = 0;
    // Digit grouping by thousands with ",".
    bool m_grouping = false;
    // Entry n: the prefix and the padding put before a value with n integer digits.
    std::vector<std::string> m_integerPads;
    // Entry d: the text put after a fraction text (point included) d characters long, ending
    // with the suffix.
    std::vector<std::string> m_decimalPads;
    std::string m_prefix;
    std::string m_suffix;

    bool operator==(const NumberFormat&) const = default;
};

// A date/time format: literal text and directives ("%d", "%#m", "%Y", "%p", "%z", "%fff%",
// "%[m]%", "%[s]%", ...), with flags telling which special directives it holds.
struct DateTimeFormat {
    std::string m_pattern;
    // A fraction-of-second directive ("%" n times "f" "%").
    bool m_fraction = false;
    // "%[m]%" (elapsed minutes) and "%[s]%" (elapsed seconds).
    bool m_elapsedMinutes = false;
    bool m_elapsedSeconds = false;
    // "%z" (zone abbreviation).
    bool m_zone = false;
    // A day, month, year, hour, minute, second or fraction directive.
    bool m_hasField = false;

    // What makes a format a date/time format; the zone alone does not count.
    bool HoldsSomething() const {
        return m_hasField || m_elapsedMinutes || m_fraction || m_elapsedSeconds;
    }

    bool operator==(const DateTimeFormat&) const = default;
};

}  // namespace nvldata::format
