#pragma once

// The text of the calendar kinds of a value (dates, times, date-times) and the reading of such
// text. The forms are Boost date_time's defaults in the classic locale: English month
// abbreviations and "." before fractions of a second.

#include <string>

#include "values/ValuePayload.h"

namespace nvldata::calendar {

// "2024-Jan-05"; "not-a-date-time", "-infinity", "+infinity" for the special values.
void AppendDateText(const CValue::Date& date, std::string& out);
// "-01:30:00", "100:00:00", "00:00:00.000001"; hours are not reduced modulo 24.
void AppendTimeText(const CValue::Time& time, std::string& out);
// The wall-clock time of the value's zone with the zone's abbreviation:
// "2024-Jan-05 09:03:07 EST", "2024-Jan-05 14:03:07.250000 UTC" (no zone is UTC).
void AppendDateTimeText(const CValue::DateTime& dateTime, std::string& out);

// Readers; each throws a std::exception whose what() says why the text was refused.
// Year, month (number or English name) and day, separated by any of ",-./ ".
CValue::Date ReadDate(const std::string& text);
// [-]hours[:minutes[:seconds[.fraction]]], separated by any of "-:,.".
CValue::Time ReadTime(const std::string& text);
// "%Y-%b-%d %H:%M:%S%F %ZP", else "%Y-%m-%d %H:%M:%S%F %ZP"; a POSIX zone in the text becomes
// the value's zone (the time read is local to it), none gives a UTC date-time.
CValue::DateTime ReadDateTime(const std::string& text);

}  // namespace nvldata::calendar
