#include "calendar/DateTimeStreamText.h"

#include <cstdio>

#include "values/ValueCalendarText.h"

namespace nvldata::calendar {

namespace {

using boost::posix_time::time_duration;

// "+05", "-03:30", "+01:02:03": the sign once, for the whole offset. (Boost's own writer puts
// a sign on every part of a negative offset, which its reader does not take back.)
void AppendOffset(time_duration offset, std::string& out) {
    const bool negative = offset.is_negative();
    if (negative) offset = offset.invert_sign();
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%c%02lld", negative ? '-' : '+',
                          static_cast<long long>(offset.hours()));
    if (offset.minutes() != 0 || offset.seconds() != 0) {
        n += std::snprintf(buf + n, sizeof buf - n, ":%02d", static_cast<int>(offset.minutes()));
        if (offset.seconds() != 0) {
            n +=
                std::snprintf(buf + n, sizeof buf - n, ":%02d", static_cast<int>(offset.seconds()));
        }
    }
    out.append(buf, static_cast<std::size_t>(n));
}

bool RawTextReadsBack(const boost::local_time::time_zone_ptr& zone) {
    return !zone || (!zone->has_dst() && zone->base_utc_offset() == time_duration(0, 0, 0));
}

}  // namespace

std::string PosixZoneText(const boost::local_time::time_zone_ptr& zone) {
    std::string text = zone->std_zone_abbrev();
    AppendOffset(zone->base_utc_offset(), text);
    if (zone->has_dst()) {
        text.append(zone->dst_zone_abbrev());
        AppendOffset(zone->dst_offset(), text);
        // The rules ("M3.2.0/02:00,M11.1.0/02:00") as Boost writes them.
        const std::string full = zone->to_posix_string();
        const std::size_t rules = full.find(',');
        if (rules != std::string::npos) text.append(full, rules, std::string::npos);
    }
    return text;
}

void AppendDateTimeStreamText(const CValue::DateTime& dateTime, std::string& out) {
    const boost::local_time::time_zone_ptr zone = dateTime.zone();
    const std::size_t start = out.size();
    AppendDateTimeText(dateTime, out);
    if (dateTime.is_special() || RawTextReadsBack(zone)) return;

    // Replace the abbreviation by the whole zone.
    const std::string abbreviation = dateTime.zone_abbrev();
    if (!abbreviation.empty() && out.size() - start > abbreviation.size()) {
        out.resize(out.size() - abbreviation.size() - 1);
    }
    out.push_back(' ');
    const boost::posix_time::ptime local = dateTime.local_time();
    const auto dst =
        boost::local_time::local_date_time::check_dst(local.date(), local.time_of_day(), zone);
    if (dst == boost::date_time::ambiguous) {
        out.append(abbreviation);
        AppendOffset(local - dateTime.utc_time(), out);
    } else {
        out.append(PosixZoneText(zone));
    }
}

}  // namespace nvldata::calendar
