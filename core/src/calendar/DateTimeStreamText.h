#pragma once

// The text a date-time travels in between processes (inside the stream form of a value).
//
// Its raw text names the zone only by its abbreviation, which the date-time reader takes as a
// zone without offset: "2024-Jan-05 09:03:07 EST" would come back five hours off. So the
// stream carries the raw text only where that reads back as the same instant (no zone, or a
// zone with no offset and no daylight saving); otherwise it carries the wall-clock time and
// the zone as a complete POSIX zone text, which the reader (the second input form,
// "%Y-%m-%d %H:%M:%S%F %ZP", and the first as well) turns back into the same instant and the
// same zone rules. In the hour that a change back from daylight saving repeats, the wall-clock
// time cannot tell which instant it is; the zone is then written as its offset at that instant
// without rules ("EDT-04"), keeping the instant and the abbreviation.

#include <string>

#include "values/ValuePayload.h"

namespace nvldata::calendar {

void AppendDateTimeStreamText(const CValue::DateTime& dateTime, std::string& out);

// A zone as a POSIX zone text that boost::local_time::posix_time_zone reads back to the same
// offsets and rules ("EST-05EDT+01,M3.2.0/02:00,M11.1.0/02:00", "NST-03:30").
std::string PosixZoneText(const boost::local_time::time_zone_ptr& zone);

}  // namespace nvldata::calendar
