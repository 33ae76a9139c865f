#pragma once

// The local time zone from the zone database (tzdata): the zone's POSIX rule (the footer of
// its TZif file, "EST5EDT,M3.2.0,M11.1.0") is read and turned into TimeZoneInformation.

#include <optional>
#include <string>

#include "time/TimeZoneInformation.h"

namespace btl::platform {

// Where the local zone is looked up.
struct TimeZoneSources {
    std::optional<std::string> tz;  // the TZ variable, when set
    std::string zoneInfoDir = "/usr/share/zoneinfo";
    std::string localTimePath = "/etc/localtime";
    std::string timeZoneNamePath = "/etc/timezone";
};

// The process's sources: TZ and TZDIR from the environment, the system files otherwise.
TimeZoneSources DefaultTimeZoneSources();

// The POSIX rule of the local zone: TZ when set (empty: UTC; ":name" or "name": a TZif file
// below the zoneinfo folder, or at an absolute path; a "name" that is no such file is taken
// as a rule itself), else /etc/localtime, else the zone named in /etc/timezone. False when
// none of them gives a rule.
bool FindLocalTimeZoneRule(const TimeZoneSources& sources, std::string& rule);

// The rule in the footer of a TZif file of version 2 or later. False when the file cannot be
// read, is no such file, or has an empty footer.
bool ReadTzifFooter(const std::string& path, std::string& rule);

// Parses a POSIX rule ("std offset [dst [offset] [,start[/time],end[/time]]]"). Offsets
// count west of Greenwich, as in the bias. Transitions given as a day of the year (Jn or n)
// become the month, week and weekday on which they fall in `year`. Names that are not all
// ASCII letters ("<+04>") become "LST" and "LDT", because the rule text's readers take an
// abbreviation to end at the first character that is not a letter. False on a malformed rule.
bool ParsePosixTimeZoneRule(const std::string& rule, int year, TimeZoneInformation& zone);

// The local zone of this process: its rule when one is found, else the C library's current
// offset and abbreviation without daylight saving. False only when neither is available.
bool ReadLocalTimeZone(TimeZoneInformation& zone);

}  // namespace btl::platform
