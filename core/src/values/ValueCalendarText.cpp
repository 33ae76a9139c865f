#include "values/ValueCalendarText.h"

#include <boost/date_time/gregorian/parsers.hpp>
#include <boost/date_time/local_time/local_time_io.hpp>
#include <boost/date_time/local_time/posix_time_zone.hpp>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/date_time/posix_time/time_parsers.hpp>

#include <cinttypes>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace nvldata {

boost::local_time::time_zone_ptr MakePosixZone(const std::string& zone) {
    return boost::local_time::time_zone_ptr(new boost::local_time::posix_time_zone(zone));
}

namespace calendar {

namespace {

constexpr const char* c_months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <class Special>
bool AppendSpecial(const Special& value, std::string& out) {
    if (value.is_not_a_date()) {
        out.append("not-a-date-time");
    } else if (value.is_neg_infinity()) {
        out.append("-infinity");
    } else if (value.is_pos_infinity()) {
        out.append("+infinity");
    } else {
        return false;
    }
    return true;
}

void AppendYmd(const boost::gregorian::date& date, std::string& out) {
    const auto ymd = date.year_month_day();
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%d-%s-%02d", static_cast<int>(ymd.year),
                                c_months[ymd.month - 1], static_cast<int>(ymd.day));
    out.append(buf, static_cast<std::size_t>(n));
}

// hh:mm:ss, then .ffffff when the fraction is not zero, from a non-negative tick count.
void AppendClock(std::uint64_t micros, std::string& out) {
    const std::uint64_t seconds = micros / 1000000;
    const std::uint64_t fraction = micros % 1000000;
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600,
                          seconds / 60 % 60, seconds % 60);
    if (fraction != 0) n += std::snprintf(buf + n, sizeof buf - n, ".%06" PRIu64, fraction);
    out.append(buf, static_cast<std::size_t>(n));
}

std::uint64_t MicrosOf(const boost::posix_time::time_duration& d) {
    static_assert(boost::posix_time::time_duration::ticks_per_second() == 1000000,
                  "times are held in microseconds");
    const std::int64_t ticks = d.ticks();
    return ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
}

template <class Facet>
void ImbueFormat(std::istringstream& is, const char* format) {
    is.imbue(std::locale(std::locale::classic(), new Facet(format)));
}

}  // namespace

void AppendDateText(const CValue::Date& date, std::string& out) {
    if (!AppendSpecial(date, out)) AppendYmd(date, out);
}

void AppendTimeText(const CValue::Time& time, std::string& out) {
    if (time.is_special()) {
        if (time.is_not_a_date_time()) {
            out.append("not-a-date-time");
        } else if (time.is_neg_infinity()) {
            out.append("-infinity");
        } else {
            out.append("+infinity");
        }
        return;
    }
    if (time.is_negative()) out.push_back('-');
    AppendClock(MicrosOf(time), out);
}

void AppendDateTimeText(const CValue::DateTime& dateTime, std::string& out) {
    const boost::posix_time::ptime utc = dateTime.utc_time();
    if (utc.is_special()) {
        if (utc.is_not_a_date_time()) {
            out.append("not-a-date-time");
        } else if (utc.is_neg_infinity()) {
            out.append("-infinity");
        } else {
            out.append("+infinity");
        }
        return;
    }
    const boost::posix_time::ptime local = dateTime.local_time();
    AppendYmd(local.date(), out);
    out.push_back(' ');
    AppendClock(MicrosOf(local.time_of_day()), out);
    const std::string abbreviation = dateTime.zone_abbrev();
    if (!abbreviation.empty()) {
        out.push_back(' ');
        out.append(abbreviation);
    }
}

namespace {

// The words that the text of a special value is, so that such a value read back from its own
// text (as in the stream form) is the value written.
bool ReadSpecial(const std::string& text, boost::date_time::special_values& out) {
    if (text == "not-a-date-time") {
        out = boost::date_time::not_a_date_time;
    } else if (text == "-infinity") {
        out = boost::date_time::neg_infin;
    } else if (text == "+infinity") {
        out = boost::date_time::pos_infin;
    } else {
        return false;
    }
    return true;
}

}  // namespace

CValue::Date ReadDate(const std::string& text) {
    boost::date_time::special_values special;
    if (ReadSpecial(text, special)) return CValue::Date(special);
    try {
        return boost::gregorian::from_string(text);
    } catch (const boost::gregorian::bad_year&) {
        // The system's own text of this refusal, whatever range this Boost states.
        throw std::out_of_range("Year is out of valid range: 1400..10000");
    }
}

CValue::Time ReadTime(const std::string& text) {
    if (text.empty()) throw std::out_of_range("invalid string position");
    boost::date_time::special_values special;
    if (ReadSpecial(text, special)) return CValue::Time(special);
    return boost::posix_time::duration_from_string(text);
}

CValue::DateTime ReadDateTime(const std::string& text) {
    using boost::local_time::local_date_time;
    using Facet = boost::posix_time::time_input_facet;
    local_date_time result(boost::date_time::not_a_date_time);
    {
        std::istringstream is(text);
        ImbueFormat<Facet>(is, "%Y-%b-%d %H:%M:%S%F %ZP");
        is >> result;
        if (!is.fail()) return result;
    }
    // Only the second reading reports why it failed.
    std::istringstream is(text);
    ImbueFormat<Facet>(is, "%Y-%m-%d %H:%M:%S%F %ZP");
    is.exceptions(std::ios_base::failbit);
    try {
        is >> result;
    } catch (const boost::gregorian::bad_year&) {
        throw std::out_of_range("Year is out of valid range: 1400..10000");
    }
    return result;
}

}  // namespace calendar

}  // namespace nvldata
