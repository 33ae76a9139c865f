// The calendar rows of value arithmetic: date-times, dates and times moved by durations, the
// differences of instants and days, and durations scaled by numbers. A plain number used as a
// duration counts days.

#include <PlexaroCore/CalcettaExceptions.h>

#include <cmath>

#include "arithmetic/ArithmeticOperands.h"
#include "values/ValuePayload.h"

namespace nvldata {

namespace arithmetic {

namespace {

using boost::posix_time::ptime;
using Time = CValue::Time;
using DateTime = CValue::DateTime;
using Date = CValue::Date;

Time DurationOfTicks(__int128 ticks) {
    if (ticks > c_maxDurationTicks || ticks < -c_maxDurationTicks) {
        throw nvl::calcetta::NumericOverflow();
    }
    return boost::posix_time::microseconds(static_cast<std::int64_t>(ticks));
}

// Sum (sign 1) or difference (sign -1) of two durations; special values by Boost's rules.
Time CombineDurations(const Time& a, const Time& b, int sign) {
    if (a.is_special() || b.is_special()) return sign > 0 ? a + b : a - b;
    return DurationOfTicks(static_cast<__int128>(a.ticks()) +
                           sign * static_cast<__int128>(b.ticks()));
}

// A duration multiplied (or divided) by a number, cut toward zero to whole microseconds.
Time ScaleDuration(const Time& d, double factor, bool divide) {
    if (d.is_special()) {
        if (d.is_not_a_date_time() || std::isnan(factor) || (!divide && factor == 0.0)) {
            return Time(boost::date_time::not_a_date_time);
        }
        return factor < 0 ? -d : d;
    }
    const long double ticks = static_cast<long double>(d.ticks());
    const long double scaled = divide ? ticks / factor : ticks * factor;
    if (!std::isfinite(scaled) ||
        std::fabs(scaled) > static_cast<long double>(c_maxDurationTicks)) {
        throw nvl::calcetta::NumericOverflow();
    }
    return DurationOfTicks(static_cast<__int128>(std::trunc(scaled)));
}

// A date-time whose instant or wall-clock time leaves the calendar (1400..9999) could not give
// its text; such results are overflows.
void CheckCalendarRange(const DateTime& value) {
    const ptime utc = value.utc_time();
    if (utc.is_special()) return;
    static const ptime c_first(boost::date_time::min_date_time);
    static const ptime c_last(boost::date_time::max_date_time);
    const ptime local = value.local_time();
    if (utc < c_first || utc > c_last || local < c_first || local > c_last) {
        throw nvl::calcetta::NumericOverflow();
    }
}

DateTime Shift(const DateTime& value, const Time& by, int sign) {
    DateTime moved = sign > 0 ? value + by : value - by;
    CheckCalendarRange(moved);
    return moved;
}

ptime Midnight(const Date& date) {
    return ptime(date, Time(0, 0, 0));
}

// Midnight UTC of the date as a date-time of its own "UTC+0" zone.
DateTime DateAsDateTime(const Date& date) {
    return DateTime(Midnight(date), MakePosixZone("UTC+0"));
}

std::int32_t DaysBetween(const Date& later, const Date& earlier) {
    if (later.is_special() || earlier.is_special()) throw nvl::calcetta::NumericOverflow();
    return static_cast<std::int32_t>((later - earlier).days());
}

bool IsKind(const CValue& value, CValue::EType type) {
    return value.GetType() == type;
}

}  // namespace

Time AsDuration(const CValue& value) {
    if (IsKind(value, CValue::type_Time)) return value.GetTime();
    CValue copy(value);
    copy.CoerceToArithmeticDuration();
    return copy.GetTime();
}

bool CalendarPlus(const CValue& a, const CValue& b, CValue& result) {
    for (const CValue::EType type : {CValue::type_DateTime, CValue::type_Date, CValue::type_Time}) {
        const bool left = IsKind(a, type);
        if (!left && !IsKind(b, type)) continue;
        const CValue& calendar = left ? a : b;
        const Time by = AsDuration(left ? b : a);
        if (type == CValue::type_DateTime) {
            result.SetDateTime(Shift(calendar.GetDateTime(), by, 1));
        } else if (type == CValue::type_Date) {
            result.SetDateTime(Shift(DateAsDateTime(calendar.GetDate()), by, 1));
        } else {
            result.SetTime(CombineDurations(calendar.GetTime(), by, 1));
        }
        return true;
    }
    return false;
}

bool CalendarMinus(const CValue& a, const CValue& b, CValue& result) {
    if (IsKind(a, CValue::type_DateTime)) {
        const ptime left = a.GetDateTime().utc_time();
        if (IsKind(b, CValue::type_DateTime)) {
            result.SetTime(left - b.GetDateTime().utc_time());
        } else if (IsKind(b, CValue::type_Date)) {
            result.SetTime(left - Midnight(b.GetDate()));
        } else {
            result.SetDateTime(Shift(a.GetDateTime(), AsDuration(b), -1));
        }
        return true;
    }
    if (IsKind(a, CValue::type_Date)) {
        if (IsKind(b, CValue::type_DateTime)) {
            result.SetTime(Midnight(a.GetDate()) - b.GetDateTime().utc_time());
        } else if (IsKind(b, CValue::type_Date)) {
            result.SetLong(DaysBetween(a.GetDate(), b.GetDate()));
        } else {
            result.SetDateTime(Shift(DateAsDateTime(a.GetDate()), AsDuration(b), -1));
        }
        return true;
    }
    if (IsKind(a, CValue::type_Time)) {
        result.SetTime(CombineDurations(a.GetTime(), AsDuration(b), -1));
        return true;
    }
    if (IsKind(b, CValue::type_Time)) {
        result.SetTime(CombineDurations(AsDuration(a), b.GetTime(), -1));
        return true;
    }
    return false;
}

bool CalendarTimes(const CValue& a, const CValue& b, CValue& result) {
    const bool left = IsKind(a, CValue::type_Time);
    if (!left && !IsKind(b, CValue::type_Time)) return false;
    const double factor = AsDouble(left ? b : a);
    result.SetTime(ScaleDuration((left ? a : b).GetTime(), factor, false));
    return true;
}

bool CalendarDivide(const CValue& a, const CValue& b, CValue& result) {
    if (!IsKind(a, CValue::type_Time)) return false;
    const double divisor = AsDouble(b);
    if (divisor == 0.0) throw nvl::calcetta::DivideByZero();
    result.SetTime(ScaleDuration(a.GetTime(), divisor, true));
    return true;
}

}  // namespace arithmetic

CValue& CValue::CoerceToArithmeticDuration() {
    if (m_eType == type_Time) return *this;
    const double days = arithmetic::AsDouble(*this);
    // Whole hours of the whole days, whole seconds of the fraction; both cut toward zero.
    constexpr double c_maxDays = static_cast<double>(arithmetic::c_maxDurationTicks) / 86400e6;
    if (!std::isfinite(days) || std::fabs(days) > c_maxDays) throw nvl::calcetta::NumericOverflow();
    const double whole = std::trunc(days);
    const auto hours = static_cast<std::int64_t>(whole * 24);
    const auto seconds = static_cast<std::int64_t>(std::trunc((days - whole) * 86400));
    const Time duration =
        boost::posix_time::microseconds((hours * 3600 + seconds) * std::int64_t{1000000});
    BecomeKind(type_Time);
    Payload<Time>() = duration;
    return *this;
}

}  // namespace nvldata
