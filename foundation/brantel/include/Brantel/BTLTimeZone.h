#pragma once

// The machine's local time zone as one rule text in POSIX style, for example
// "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00": standard abbreviation, offset in hours and
// minutes counted positive east of UTC (as Boost date_time's POSIX time-zone parser reads it),
// and, for zones with daylight saving, the daylight abbreviation, the hours and minutes added
// in daylight time, and the start and end of daylight time as month.week.weekday/hh:mm.
//
// Beside it, a table of time-zone abbreviations by Windows zone name ("Eastern Standard
// Time", "Eastern" -> "EST" / "EDT"), built on first use and kept until ReleaseTimeZoneDB.

#include <string>

namespace btl {

// True and `abbreviation` set when the table holds a non-empty standard (or, with `daylight`,
// daylight) abbreviation for `zoneName`; the name must match exactly, case included. False
// and `abbreviation` untouched otherwise. The first lookup builds the table: it must not run
// at the same time as another lookup or ReleaseTimeZoneDB; later lookups may run on several
// threads at once.
bool GetTimeZoneAbbreviation(const std::string& zoneName, std::string& abbreviation, bool daylight);

// Replaces `out` with the rule text of the local zone: the zone that the TZ variable names
// (a zone name below the zoneinfo folder, an absolute TZif file, or a POSIX rule itself),
// else /etc/localtime, else the zone named in /etc/timezone. Never fails: a zone that cannot
// be read gives the UTC rule "UTC00:00".
void GetLocalTimeZonePosixString(std::string& out);

// Destroys the abbreviation table; the next lookup builds it again.
void ReleaseTimeZoneDB();

}  // namespace btl
