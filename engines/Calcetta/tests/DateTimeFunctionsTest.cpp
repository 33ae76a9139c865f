// The clock, dates, times and date-times from numbers, their parts, timestamps and zones.

#include "CalcettaTestSupport.h"

#include <PlexaroCore/ValueCalendar.h>

#include <cstdlib>
#include <ctime>

namespace calcetta_test {
namespace {

namespace pt = boost::posix_time;
namespace gr = boost::gregorian;
using nvl::calcetta::CannotConvert;

pt::ptime Utc(const CValue& v) {
    return v.GetDateTime().utc_time();
}

// Sets TZ for one test and restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_had) {
            ::setenv("TZ", m_old.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(DateTimeFunctions, Results) {
    ExpectResults({
        {"Date(2024, 14, 1)", CValue::type_Date, "2025-Feb-01"},
        {"Date(2024, 0, 1)", CValue::type_Date, "2023-Dec-01"},
        {"Date(2024, 3, 0)", CValue::type_Date, "2024-Feb-29"},
        {"Date(2024, 1, 366)", CValue::type_Date, "2024-Dec-31"},
        {"Date(\"2024\", 2.9, true)", CValue::type_Date, "2024-Feb-01"},
        {"Time(0, 0, 3661)", CValue::type_Time, "01:01:01"},
        {"Time(25, 0, 0)", CValue::type_Time, "25:00:00"},
        {"Time(0, 90, 0)", CValue::type_Time, "01:30:00"},
        {"Time(-1, 30, 0)", CValue::type_Time, "-00:30:00"},
        {"Hour(Time(49, 0, 0))", CValue::type_Long, "49"},
        {"Hour(Time(0, -90, 0))", CValue::type_Long, "-1"},
        {"Minute(Time(0, -90, 0))", CValue::type_Long, "-30"},
        {"Second(Time(1, 2, 3))", CValue::type_Long, "3"},
        {"Second(Time(0, 0, -61))", CValue::type_Long, "-1"},
        {"Hour(\"12:34:56\")", CValue::type_Long, "12"},
        {"WeekDay(Date(2024, 1, 7))", CValue::type_Long, "1"},
        {"WeekDay(Date(2024, 1, 6))", CValue::type_Long, "7"},
        {"Year(Date(2024, 3, 15)) * 10000 + Month(Date(2024, 3, 15)) * 100 + Day(Date(2024, 3, "
         "15))",
         CValue::type_Long, "20240315"},
        {"Year(\"2024-03-15\")", CValue::type_Long, "2024"},
        // Parts of a date-time read its UTC instant, whatever zone it is shown in.
        {"Day(DateTime(2024, 1, 15, 23, 0, 0, \"EST-05\"))", CValue::type_Long, "16"},
        {"Hour(DateTime(2024, 1, 15, 12, 0, 0, \"EST-05\"))", CValue::type_Long, "17"},
        {"DateTime(2024, 1, 15, 12, 0, 0, \"EST-05\")", CValue::type_DateTime,
         "2024-Jan-15 12:00:00 EST"},
        {"DateTime(2024, 1, 1, 24, 0, 0)", CValue::type_DateTime, "2024-Jan-02 00:00:00 UTC"},
        {"DateTime(2024, 1, 1, 0, -1, 0)", CValue::type_DateTime, "2023-Dec-31 23:59:00 UTC"},
        {"ChangeTimeZone(DateTime(2024, 1, 15, 17, 0, 0), \"EST-05\")", CValue::type_DateTime,
         "2024-Jan-15 12:00:00 EST"},
        {"ChangeTimeZone(DateTime(2024, 1, 15, 17, 0, 0), \"\")", CValue::type_DateTime,
         "2024-Jan-15 17:00:00 UTC"},
        {"Timestamp(Date(2024, 1, 1)) > DateTime(2024, 1, 1, 0, 0, 0)", CValue::type_Bool, "true"},
        {"Now(1/0) >= DateTime(2024, 1, 1, 0, 0, 0)", CValue::type_Bool, "true"},
        {"DateNow() = DateNow(\"UTC+0\")", CValue::type_Bool, "true"},
    });
    const CValue est = Eval("DateTime(2024, 1, 15, 12, 0, 0, \"EST-05\")");
    EXPECT_EQ(Utc(est), pt::ptime(gr::date(2024, 1, 15), pt::hours(17)));
    const CValue moved = Eval("ChangeTimeZone(DateTime(2024, 1, 15, 17, 0, 0), \"EST-05\")");
    EXPECT_EQ(Utc(moved), Utc(est));
}

TEST(DateTimeFunctions, Failures) {
    const char* lead = "Cannot convert string to the desired type: ";
    const ErrorCase cases[] = {
        {"Date(1399, 1, 1)", "Year is out of valid range: 1400..10000"},
        {"Date(10001, 1, 1)", "Year is out of valid range: 1400..10000"},
        {"Date(9999, 13, 1)", "Year is out of valid range: 1400..10000"},
        {"Date(1400, 1, 0)", "Year is out of valid range: 1400..10000"},
        {"Date(9999, 12, 32)", "Year is out of valid range: 1400..10000"},
        {"Date(\"x\", 1, 1)", "x"},
        {"DateTime(2023, 2, 29, 0, 0, 0)", "Day of month is not valid for year"},
        {"DateTime(2024, 13, 32, 0, 0, 0)", "Day of month value is out of range 1..31"},
        {"DateTime(2024, 13, 1, 0, 0, 0)", "Month number is out of range 1..12"},
        {"DateTime(1399, 1, 1, 0, 0, 0)", "Year is out of valid range: 1400..10000"},
        {"DateTime(2024, 3, 10, 2, 30, 0, \"EST-05EDT,M3.2.0,M11.1.0\")",
         "Time label given is invalid: time given: 2024-Mar-10 02:30:00"},
        {"DateTime(2024, 11, 3, 1, 30, 0, \"EST-05EDT,M3.2.0,M11.1.0\")",
         "Daylight Savings Results are ambiguous: time given: 2024-Nov-03 01:30:00"},
        {"Year(12.5)", "12.5"},
        {"Hour(\"noon\")", "noon"},
        {"ChangeTimeZone(12, \"UTC+0\")", "12"},
        {"Time(\"a\", 0, 0)", "a"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(EvalError<CannotConvert>(c.formula), std::string(lead) + c.what) << c.formula;
    }
    EXPECT_EQ(EvalError<nvl::calcetta::OutOfRange>("Hour(Time(2147483647, 2147483647, 0))"),
              "Out of Range");
    for (const char* zoneFailure :
         {"DateNow(\"\")", "TimeNow(\"!!\")", "DateTime(2024, 1, 1, 0, 0, 0, \"EST-99\")"}) {
        EXPECT_EQ(EvalError<CannotConvert>(zoneFailure).rfind(lead, 0), 0u) << zoneFailure;
    }
}

TEST(DateTimeFunctions, ClockAndZones) {
    ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // Read the clocks within one second, so that the comparisons hold.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const CValue now = Eval("Now()");
        const CValue nowLocal = Eval("NowLocal()");
        const CValue utcHour = Eval("Hour(TimeNow())");
        const CValue estHour = Eval("Hour(TimeNow(\"EST-05\"))");
        const CValue localHourOfNow = Eval("Hour(NowLocal())");
        if (std::time(nullptr) != before) continue;
        EXPECT_EQ(Utc(now), Utc(nowLocal));
        EXPECT_EQ(now.GetRawString().substr(now.GetRawString().size() - 3), "UTC");
        EXPECT_NE(nowLocal.GetRawString().substr(nowLocal.GetRawString().size() - 3), "UTC");
        EXPECT_EQ((utcHour.GetLong() - estHour.GetLong() + 24) % 24, 5);
        EXPECT_EQ(localHourOfNow.GetLong(), utcHour.GetLong());
        const CValue stamp = Eval("Timestamp(VOL)");
        EXPECT_LE((Utc(stamp) - Utc(now)).total_seconds(), 1);
        return;
    }
    ADD_FAILURE() << "the clock never held still for a second";
}

TEST(DateTimeFunctions, LocalWallClockNumbers) {
    ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    const CValue local = Eval("DateTimeLocal(2024, 1, 15, 12, 0, 0)");
    EXPECT_EQ(Utc(local), pt::ptime(gr::date(2024, 1, 15), pt::hours(17)));
    EXPECT_EQ(EvalError<CannotConvert>("DateTimeLocal(2024, 3, 10, 2, 30, 0)"),
              "Cannot convert string to the desired type: Time label given is invalid: time "
              "given: 2024-Mar-10 02:30:00");
}

}  // namespace
}  // namespace calcetta_test
