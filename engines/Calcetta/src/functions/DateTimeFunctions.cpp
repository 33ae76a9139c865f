// The clock, building dates, times and date-times from numbers, taking them apart, value
// timestamps and moving date-times between zones. Functions without "Local" work in "UTC+0"
// unless given a zone; the "Local" ones in the machine's zone as it was at parse time.

#include "Coercion.h"
#include "DateTimeSupport.h"
#include "FunctionFramework.h"

#include <PlexaroCore/ValueCalendar.h>

#include <Brantel/BTLStringUtils.h>

#include <climits>

namespace nvl::calcetta::impl {

using nvldata::CValue;
namespace pt = boost::posix_time;
namespace gr = boost::gregorian;
namespace lt = boost::local_time;

namespace {

// Runs a calendar computation; any failure that is not the engine's own becomes CannotConvert
// carrying the failure's description.
template <class F>
CValue& Calendar(CValue& result, F compute) {
    try {
        return compute();
    } catch (const CalcettaException&) {
        throw;
    } catch (const std::exception& e) {
        throw CannotConvert(DescribeFailure(e));
    }
}

lt::local_date_time ReadClock(const ZonePtr& zone) {
    return lt::local_date_time(pt::second_clock::universal_time(), zone);
}

// A node that keeps a zone built once, at parse time.
template <class T, int MinArgs, int MaxArgs, int Unbounded, bool Local>
class CZoneFunction : public CFunctionBase<T, MinArgs, MaxArgs, Unbounded> {
public:
    explicit CZoneFunction(const NodeVector& arguments)
        : CFunctionBase<T, MinArgs, MaxArgs, Unbounded>(arguments),
          m_zone(Local ? CreateLocalTimeZone() : CreateUtcTimeZone()) {}

protected:
    ZonePtr m_zone;
};

// Now and NowLocal: the arguments, however many, are never evaluated.
template <class T, bool Local>
class CNowFunction : public CZoneFunction<T, 0, 0, 1, Local> {
public:
    using CZoneFunction<T, 0, 0, 1, Local>::CZoneFunction;
    CValue& Evaluate(CValue& result, IFieldLookup&) override {
        return result.SetDateTime(ReadClock(this->m_zone));
    }
};
class CFunctionNow : public CNowFunction<CFunctionNow, false> {
public:
    using CNowFunction::CNowFunction;
};
class CFunctionNowLocal : public CNowFunction<CFunctionNowLocal, true> {
public:
    using CNowFunction::CNowFunction;
};

// DateNow, TimeNow (optional zone argument) and their Local forms: the wall clock in a zone.
template <class T, int MaxArgs, bool Local, bool WantDate>
class CWallClockFunction : public CZoneFunction<T, 0, MaxArgs, 0, Local> {
public:
    using CZoneFunction<T, 0, MaxArgs, 0, Local>::CZoneFunction;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = this->EvaluateArguments(lookup);
        const std::string* zoneText = v.size() == 1 ? &ArgumentText(v[0]) : nullptr;
        return Calendar(result, [&]() -> CValue& {
            const ZonePtr zone = zoneText ? CreateTimeZone(*zoneText) : this->m_zone;
            const pt::ptime wall = ReadClock(zone).local_time();
            if (WantDate) return result.SetDate(wall.date());
            return result.SetTime(wall.time_of_day());
        });
    }
};
class CFunctionDateNow : public CWallClockFunction<CFunctionDateNow, 1, false, true> {
public:
    using CWallClockFunction::CWallClockFunction;
};
class CFunctionDateNowLocal : public CWallClockFunction<CFunctionDateNowLocal, 0, true, true> {
public:
    using CWallClockFunction::CWallClockFunction;
};
class CFunctionTimeNow : public CWallClockFunction<CFunctionTimeNow, 1, false, false> {
public:
    using CWallClockFunction::CWallClockFunction;
};
class CFunctionTimeNowLocal : public CWallClockFunction<CFunctionTimeNowLocal, 0, true, false> {
public:
    using CWallClockFunction::CWallClockFunction;
};

[[noreturn]] void ThrowBadYear() {
    throw CannotConvert("Year is out of valid range: 1400..10000");
}

pt::time_duration Span(std::int32_t h, std::int32_t m, std::int32_t s) {
    return pt::hours(h) + pt::minutes(m) + pt::seconds(s);
}

class CFunctionDate : public CFunctionBase<CFunctionDate, 3, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    // Month and day roll over: Date(2024, 14, 1) is 2025-02-01.
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToLong(v);
        const std::int32_t year = v[0].GetLong();
        const std::int32_t month = v[1].GetLong();
        const std::int32_t day = v[2].GetLong();
        if (year < 1400 || year > 10000) ThrowBadYear();
        return Calendar(result, [&]() -> CValue& {
            gr::date d(static_cast<unsigned short>(year), 1, 1);
            d += gr::months(month - 1);
            if (d.is_special()) ThrowBadYear();
            d += gr::days(static_cast<std::int64_t>(day) - 1);
            // A day step that leaves the calendar's years would give a date that cannot be
            // shown or stored; reading its year refuses it here instead.
            if (d.is_special()) ThrowBadYear();
            (void)d.year_month_day();
            return result.SetDate(d);
        });
    }
};

class CFunctionTime : public CFunctionBase<CFunctionTime, 3, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToLong(v);
        return Calendar(result, [&]() -> CValue& {
            return result.SetTime(Span(v[0].GetLong(), v[1].GetLong(), v[2].GetLong()));
        });
    }
};

// Wall-clock numbers in a zone to the instant; day, month and year are checked in that order.
lt::local_date_time WallClockToInstant(const std::vector<CValue>& v, const ZonePtr& zone) {
    const std::int32_t year = v[0].GetLong();
    const std::int32_t month = v[1].GetLong();
    const std::int32_t day = v[2].GetLong();
    if (day < 1 || day > 31) throw gr::bad_day_of_month();
    if (month < 1 || month > 12) throw gr::bad_month();
    if (year < 1400 || year > 10000) throw gr::bad_year();
    const gr::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                        static_cast<unsigned short>(day));
    return lt::local_date_time(date, Span(v[3].GetLong(), v[4].GetLong(), v[5].GetLong()), zone,
                               lt::local_date_time::EXCEPTION_ON_ERROR);
}

class CFunctionDateTime : public CZoneFunction<CFunctionDateTime, 6, 7, 0, false> {
public:
    using CZoneFunction::CZoneFunction;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceFirstArgumentsToLong(v, 6);
        const std::string* zoneText = v.size() == 7 ? &ArgumentText(v[6]) : nullptr;
        return Calendar(result, [&]() -> CValue& {
            const ZonePtr zone = zoneText ? CreateTimeZone(*zoneText) : m_zone;
            return result.SetDateTime(WallClockToInstant(v, zone));
        });
    }
};

class CFunctionDateTimeLocal : public CZoneFunction<CFunctionDateTimeLocal, 6, 6, 0, true> {
public:
    using CZoneFunction::CZoneFunction;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToLong(v);
        return Calendar(
            result, [&]() -> CValue& { return result.SetDateTime(WallClockToInstant(v, m_zone)); });
    }
};

// Year, Month, Day, WeekDay: parts of a date (a date-time gives its UTC date).
template <class T, int Part>
class CDatePartFunction : public CFunctionBase<T, 1, 1, 0> {
public:
    using CFunctionBase<T, 1, 1, 0>::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = this->EvaluateArguments(lookup);
        CoerceOrThrow(v[0], [](CValue& x) { x.CoerceToDate(); });
        const gr::date d = v[0].GetDate();
        if (d.is_special()) throw CannotConvert(v[0].GetRawString());
        switch (Part) {
            case 0:
                return result.SetLong(d.year());
            case 1:
                return result.SetLong(d.month());
            case 2:
                return result.SetLong(d.day());
            default:
                return result.SetLong(d.day_of_week().as_number() + 1);
        }
    }
};
class CFunctionYear : public CDatePartFunction<CFunctionYear, 0> {
public:
    using CDatePartFunction::CDatePartFunction;
};
class CFunctionMonth : public CDatePartFunction<CFunctionMonth, 1> {
public:
    using CDatePartFunction::CDatePartFunction;
};
class CFunctionDay : public CDatePartFunction<CFunctionDay, 2> {
public:
    using CDatePartFunction::CDatePartFunction;
};
class CFunctionWeekDay : public CDatePartFunction<CFunctionWeekDay, 3> {
public:
    using CDatePartFunction::CDatePartFunction;
};

// Hour, Minute, Second: parts of a span, not reduced to a day; negative spans give negative
// parts.
template <class T, int Part>
class CTimePartFunction : public CFunctionBase<T, 1, 1, 0> {
public:
    using CFunctionBase<T, 1, 1, 0>::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = this->EvaluateArguments(lookup);
        CoerceOrThrow(v[0], [](CValue& x) { x.CoerceToTime(); });
        const pt::time_duration span = v[0].GetTime();
        if (span.is_special()) throw CannotConvert(v[0].GetRawString());
        const std::int64_t t = span.total_microseconds();
        const std::int64_t hours = t / 3600000000LL;
        const std::int64_t minutes = t / 60000000LL;
        std::int64_t part = 0;
        if (Part == 0) {
            part = hours;
        } else if (Part == 1) {
            part = minutes - hours * 60;
        } else {
            part = t / 1000000LL - minutes * 60;
        }
        // Spans of more than 2^31 hours have no 32-bit hour count.
        if (part > INT32_MAX || part < INT32_MIN) throw OutOfRange();
        return result.SetLong(static_cast<std::int32_t>(part));
    }
};
class CFunctionHour : public CTimePartFunction<CFunctionHour, 0> {
public:
    using CTimePartFunction::CTimePartFunction;
};
class CFunctionMinute : public CTimePartFunction<CFunctionMinute, 1> {
public:
    using CTimePartFunction::CTimePartFunction;
};
class CFunctionSecond : public CTimePartFunction<CFunctionSecond, 2> {
public:
    using CTimePartFunction::CTimePartFunction;
};

// Timestamp and TimestampLocal: the moment the argument value was last set.
template <class T, bool Local>
class CTimestampFunction : public CZoneFunction<T, 1, 1, 0, Local> {
public:
    using CZoneFunction<T, 1, 1, 0, Local>::CZoneFunction;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = this->EvaluateArguments(lookup);
        const pt::ptime instant =
            pt::ptime(gr::date(1970, 1, 1)) + pt::seconds(v[0].GetTimestamp());
        return result.SetDateTime(lt::local_date_time(instant, this->m_zone));
    }
};
class CFunctionTimestamp : public CTimestampFunction<CFunctionTimestamp, false> {
public:
    using CTimestampFunction::CTimestampFunction;
};
class CFunctionTimestampLocal : public CTimestampFunction<CFunctionTimestampLocal, true> {
public:
    using CTimestampFunction::CTimestampFunction;
};

class CFunctionChangeTimeZone : public CFunctionBase<CFunctionChangeTimeZone, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& zone = ArgumentText(v[1]);
        try {
            v[0].CoerceToDateTime(zone);
            return result.SetDateTime(v[0].GetDateTime());
        } catch (const nvldata::CValueCoerceException&) {
            throw CannotConvert(v[0].GetRawString());
        } catch (const CalcettaException&) {
            throw;
        } catch (const std::exception& e) {
            std::string detail;
            btl::FormatString(detail, "Unable to change date-time [%s] to now time zone [%s] - %s",
                              v[0].GetRawString().c_str(), zone.c_str(), e.what());
            throw CannotConvert(detail);
        }
    }
};

}  // namespace

void RegisterDateTimeFunctions() {
    Register<CFunctionNow>("Now");
    Register<CFunctionNowLocal>("NowLocal");
    Register<CFunctionDate>("Date");
    Register<CFunctionDateTime>("DateTime");
    Register<CFunctionDateTimeLocal>("DateTimeLocal");
    Register<CFunctionTime>("Time");
    Register<CFunctionDateNow>("DateNow");
    Register<CFunctionDateNowLocal>("DateNowLocal");
    Register<CFunctionTimeNow>("TimeNow");
    Register<CFunctionTimeNowLocal>("TimeNowLocal");
    Register<CFunctionYear>("Year");
    Register<CFunctionMonth>("Month");
    Register<CFunctionDay>("Day");
    Register<CFunctionWeekDay>("WeekDay");
    Register<CFunctionHour>("Hour");
    Register<CFunctionMinute>("Minute");
    Register<CFunctionSecond>("Second");
    Register<CFunctionTimestamp>("Timestamp");
    Register<CFunctionTimestampLocal>("TimestampLocal");
    Register<CFunctionChangeTimeZone>("ChangeTimeZone");
}

}  // namespace nvl::calcetta::impl
