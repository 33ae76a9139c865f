#pragma once

// A time zone described the way the rule text is built from it: a base bias, a standard and a
// daylight name, the daylight bias, and the two yearly transitions as month, week of the
// month and weekday. The platform layer fills it from the zone database; the rule text is
// formatted from it.

#include <cstdint>
#include <string>

namespace btl {

// A yearly transition: the given weekday of the given week of the month, at a local time.
struct TimeZoneTransition {
    unsigned month = 0;      // 1..12
    unsigned week = 0;       // 1..5, 5 = the last one in the month
    unsigned dayOfWeek = 0;  // 0 = Sunday
    // Local time of day in minutes; the zone database may give a negative time or one past
    // 24:00 (a transition the evening before or the morning after the named day).
    int timeMinutes = 0;
};

struct TimeZoneInformation {
    // Minutes; UTC = local time + bias (positive west of Greenwich).
    int32_t bias = 0;
    std::string standardName;
    TimeZoneTransition standardDate;  // start of standard time
    std::string daylightName;
    TimeZoneTransition daylightDate;  // start of daylight time
    // Minutes added to the bias in daylight time: -60 for one hour ahead.
    int32_t daylightBias = 0;
    bool hasDaylight = false;
};

// The rule text of a zone, replacing `out`. Abbreviations come from the abbreviation table
// when it knows the standard name, else from the names with everything but ASCII letters and
// digits removed.
void FormatTimeZonePosixString(const TimeZoneInformation& zone, std::string& out);

}  // namespace btl
