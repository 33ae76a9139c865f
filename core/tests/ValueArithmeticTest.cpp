// Arithmetic on typed values: result kinds by operand kinds, overflow into decimals, the
// decimal-to-double fallback, calendar rows, division by zero, negation and absolute value.

#include <gtest/gtest.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueArithmetic.h>
#include <PlexaroCore/ValueExceptions.h>

#include <limits>
#include <string>

#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CValue;
using namespace boost::posix_time;
using boost::gregorian::date;
using boost::local_time::local_date_time;

namespace {

CValue Long(std::int32_t v) {
    return CValue(v);
}
CValue Dec(const char* text) {
    return CValue(CDecimal(std::string(text)));
}
CValue Str(const char* text) {
    return valuetest::Ascii(text);
}
CValue Day(int y, int m, int d) {
    return CValue(date(y, m, d));
}
CValue Clock(int h, int m, int s) {
    return CValue(time_duration(h, m, s));
}
CValue Instant(int y, int mo, int d, int h, int mi, const char* zone = nullptr) {
    return CValue(local_date_time(ptime(date(y, mo, d), hours(h) + minutes(mi)),
                                  zone ? valuetest::Zone(zone) : nullptr));
}

struct Expect {
    CValue::EType type;
    const char* text;
};

void Check(const CValue& result, Expect expected, const char* what) {
    EXPECT_EQ(result.GetType(), expected.type) << what;
    EXPECT_EQ(result.GetRawString(), expected.text) << what;
}

TEST(ValueArithmetic, IntegersOverflowIntoDecimals) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    Check(Long(kMax) + Long(1), {CValue::type_Decimal, "2147483648"}, "max + 1");
    Check(Long(kMin) - Long(1), {CValue::type_Decimal, "-2147483649"}, "min - 1");
    Check(Long(65536) * Long(65536), {CValue::type_Decimal, "4294967296"}, "65536 * 65536");
    Check(Long(46340) * Long(46340), {CValue::type_Long, "2147395600"}, "46340 squared");
    Check(Long(kMin) * Long(-1), {CValue::type_Decimal, "2147483648"}, "min * -1");
}

TEST(ValueArithmetic, KindsOfMixedOperands) {
    Check(Str("1.5") + Str("2"), {CValue::type_Long, "3"}, "strings become longs");
    Check(Str("1.5") + CValue(2.0), {CValue::type_Double, "3.5"}, "string and double");
    Check(CValue(true) + Long(1), {CValue::type_Long, "2"}, "bool and long");
    Check(CValue(true) + CValue(1.5), {CValue::type_Double, "2.5"}, "bool and double");
    Check(CValue(true) + Dec("1"), {CValue::type_Decimal, "0"}, "true is the decimal -1");
    Check(Dec("1.1") + Dec("2.2"), {CValue::type_Decimal, "3.3"}, "decimal sum");
    Check(Dec("1.5") * CValue(2.0), {CValue::type_Decimal, "3.0"}, "double joins decimals");
    Check(Dec("10") / Dec("4"), {CValue::type_Decimal, "2.5"}, "decimal quotient");
    Check(Long(7) / Long(2), {CValue::type_Double, "3.5"}, "longs divide as doubles");
    Check(Long(7) - CValue(0.5), {CValue::type_Double, "6.5"}, "double difference");
    // The decimal overflows: the operation is repeated in doubles.
    Check(Dec("79228162514264337593543950335") + Dec("1"),
          {CValue::type_Double, "79228162514264337593543950336.0"}, "decimal overflow");
    // An operand that is no decimal sends the sum to doubles.
    Check(Dec("1") + Str("1e30"), {CValue::type_Double, "1000000000000000019884624838656.0"},
          "string beyond the decimal range");
}

TEST(ValueArithmetic, Remainders) {
    Check(Long(7) % Long(2), {CValue::type_Long, "1"}, "7 % 2");
    Check(Long(-7) % Long(2), {CValue::type_Long, "-1"}, "-7 % 2");
    Check(CValue(7.5) % Long(2), {CValue::type_Double, "1.5"}, "7.5 % 2");
    Check(CValue(-7.5) % Long(2), {CValue::type_Double, "-1.5"}, "-7.5 % 2");
    Check(Dec("7.5") % Dec("2"), {CValue::type_Double, "1.5"}, "decimals as doubles");
    // The machine's division traps on this one; the remainder is 0.
    Check(Long(std::numeric_limits<std::int32_t>::min()) % Long(-1), {CValue::type_Long, "0"},
          "min % -1");
}

TEST(ValueArithmetic, DivisionByZero) {
    using nvl::calcetta::DivideByZero;
    EXPECT_THROW(Long(5) / Long(0), DivideByZero);
    EXPECT_THROW(Long(5) % Long(0), DivideByZero);
    EXPECT_THROW(Dec("5") / Dec("0"), DivideByZero);
    EXPECT_THROW(Dec("5") % Dec("0.0"), DivideByZero);
    EXPECT_THROW(CValue(5.0) / CValue(-0.0), DivideByZero);
    EXPECT_THROW(Clock(1, 0, 0) / Long(0), DivideByZero);
    EXPECT_THROW(Str("1") / Str("0"), DivideByZero);
    try {
        Long(1) / Long(0);
    } catch (const DivideByZero& e) {
        EXPECT_STREQ(e.what(), "Divide by zero");
    }
}

TEST(ValueArithmetic, OperandsThatCannotConvert) {
    try {
        CValue() + Long(1);
        FAIL() << "null in the long row";
    } catch (const nvldata::CValueCoerceLongException& e) {
        EXPECT_STREQ(e.what(), "Unable to Coerce to Integer: ");
    }
    EXPECT_THROW(Day(2024, 1, 5) + Day(2024, 1, 6), nvldata::CValueCoerceDoubleException);
    EXPECT_THROW(Instant(2024, 1, 5, 0, 0) + Day(2024, 1, 6), nvldata::CValueCoerceDoubleException);
    EXPECT_THROW(Dec("1") + Str("abc"), nvldata::CValueCoerceDoubleException);
    EXPECT_THROW(Long(1) / Clock(1, 0, 0), nvldata::CValueCoerceDoubleException);
    EXPECT_THROW(Long(1) % Clock(1, 0, 0), nvldata::CValueCoerceLongException);
    // A string that holds no 32-bit integer is refused in the long row.
    EXPECT_THROW(Str("1e12") + Long(1), nvldata::CValueCoerceLongException);
}

TEST(ValueArithmetic, Overflows) {
    using nvl::calcetta::NumericOverflow;
    EXPECT_THROW(CValue(1e308) * CValue(10.0), NumericOverflow);
    EXPECT_THROW(Day(9999, 12, 31) + Long(2), NumericOverflow);
    EXPECT_THROW(Day(1400, 1, 1) - Long(1), NumericOverflow);
    EXPECT_THROW(Clock(1, 0, 0) + CValue(1e9), NumericOverflow);
    EXPECT_THROW(Clock(1, 0, 0) * CValue(1e300), NumericOverflow);
    EXPECT_THROW(Day(2024, 1, 1) - CValue(date(boost::date_time::pos_infin)), NumericOverflow);
}

TEST(ValueArithmetic, CalendarRows) {
    Check(Day(2024, 1, 31) + Long(1), {CValue::type_DateTime, "2024-Feb-01 00:00:00 UTC"},
          "date + 1");
    Check(CValue(0.5) + Day(2024, 1, 31), {CValue::type_DateTime, "2024-Jan-31 12:00:00 UTC"},
          "0.5 + date");
    Check(Day(2024, 1, 31) - Long(1), {CValue::type_DateTime, "2024-Jan-30 00:00:00 UTC"},
          "date - 1");
    Check(Day(2024, 3, 1) - Day(2024, 2, 1), {CValue::type_Long, "29"}, "date - date");
    Check(Instant(2024, 1, 5, 14, 0) - Instant(2024, 1, 5, 12, 30), {CValue::type_Time, "01:30:00"},
          "date-time - date-time");
    Check(Instant(2024, 1, 5, 14, 0) - Day(2024, 1, 5), {CValue::type_Time, "14:00:00"},
          "date-time - date");
    Check(Day(2024, 1, 5) - Instant(2024, 1, 5, 14, 0), {CValue::type_Time, "-14:00:00"},
          "date - date-time");
    Check(Instant(2024, 1, 5, 14, 0) - Str("1.25"),
          {CValue::type_DateTime, "2024-Jan-04 08:00:00 UTC"}, "date-time - days");
    Check(Clock(1, 0, 0) + Long(1), {CValue::type_Time, "25:00:00"}, "time + 1 day");
    Check(Long(1) - Clock(1, 0, 0), {CValue::type_Time, "23:00:00"}, "1 day - time");
    Check(Clock(1, 0, 0) - Clock(2, 30, 0), {CValue::type_Time, "-01:30:00"}, "time - time");
    Check(Clock(1, 0, 0) * CValue(2.5), {CValue::type_Time, "02:30:00"}, "time * 2.5");
    Check(Long(3) * Clock(0, 0, 1), {CValue::type_Time, "00:00:03"}, "3 * time");
    Check(CValue(seconds(1) + milliseconds(500)) * CValue(0.5),
          {CValue::type_Time, "00:00:00.750000"}, "fractions of seconds scale whole");
    Check(Clock(1, 0, 0) / Long(4), {CValue::type_Time, "00:15:00"}, "time / 4");
    Check(Clock(0, 0, 1) / Long(3), {CValue::type_Time, "00:00:00.333333"}, "cut to micros");

    // A date-time keeps its zone; one made from a date is in "UTC+0".
    const CValue eastern = Instant(2024, 1, 5, 14, 0, "EST-5EDT,M3.2.0,M11.1.0");
    const CValue later = eastern + Clock(0, 30, 0);
    EXPECT_EQ(later.GetRawString(), "2024-Jan-05 09:30:00 EST");
    EXPECT_EQ(later.GetDateTime().zone(), eastern.GetDateTime().zone());
    const CValue fromDate = Day(2024, 1, 5) + Long(0);
    EXPECT_EQ(fromDate.GetDateTime().zone()->to_posix_string(), "UTC+00");

    // Special values combine by Boost's rules.
    Check(CValue(date(boost::date_time::pos_infin)) + Long(1), {CValue::type_DateTime, "+infinity"},
          "infinite date + 1");
    Check(CValue(time_duration(boost::date_time::not_a_date_time)) + Clock(1, 0, 0),
          {CValue::type_Time, "not-a-date-time"}, "nadt + time");
}

TEST(ValueArithmetic, OperandsStayAndResultIsFresh) {
    CValue a = Str("12");
    a.SetPostUser(7, 9);
    const CValue b = CValue(0.5);
    const CValue sum = a + b;
    EXPECT_EQ(a.GetType(), CValue::type_String);
    EXPECT_EQ(a.GetRawString(), "12");
    EXPECT_TRUE(a.IsPostUserTracked());
    EXPECT_FALSE(sum.IsPostUserTracked());
    EXPECT_EQ(sum.GetRawString(), "12.5");
}

TEST(ValueArithmetic, ArithmeticDuration) {
    struct Case {
        CValue value;
        const char* text;
    };
    const Case cases[] = {
        {CValue(1.5), "36:00:00"},         {CValue(-0.25), "-06:00:00"}, {Str("2"), "48:00:00"},
        {CValue(1.5 / 86400), "00:00:01"},  // fractions of a second are dropped
        {Clock(3, 0, 0), "03:00:00"},      {CValue(true), "24:00:00"},
    };
    for (const Case& c : cases) {
        CValue v = c.value;
        const std::int64_t stamp = v.GetTimestamp();
        v.CoerceToArithmeticDuration();
        EXPECT_EQ(v.GetType(), CValue::type_Time);
        EXPECT_EQ(v.GetRawString(), c.text);
        EXPECT_EQ(v.GetTimestamp(), stamp);
    }
    CValue day = Day(2024, 1, 5);
    EXPECT_THROW(day.CoerceToArithmeticDuration(), nvldata::CValueCoerceDoubleException);
    CValue huge(1e12);
    EXPECT_THROW(huge.CoerceToArithmeticDuration(), nvl::calcetta::NumericOverflow);
    EXPECT_EQ(huge.GetType(), CValue::type_Double);
}

TEST(ValueArithmetic, NegateAndAbs) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    CValue v = Str("3");
    Check(v.Negate(), {CValue::type_Long, "-3"}, "negate string 3");
    v = CValue(true);
    Check(v.Negate(), {CValue::type_Long, "-1"}, "negate true");
    v = Long(kMin);
    Check(v.Negate(), {CValue::type_Long, "-2147483648"}, "negate min");
    Check(v.Abs(), {CValue::type_Long, "-2147483648"}, "abs min");
    v = Dec("5");
    EXPECT_EQ(v.GetRawString(), "5");
    Check(v.Negate(), {CValue::type_Decimal, "-5"}, "negate decimal after its text");
    Check(v.Abs(), {CValue::type_Decimal, "5"}, "abs decimal");
    v = CValue(-0.5);
    Check(v.Abs(), {CValue::type_Double, "0.5"}, "abs double");
    Check(v.Negate(), {CValue::type_Double, "-0.5"}, "negate double");
    v = Clock(1, 0, 0);
    Check(v.Negate(), {CValue::type_Time, "-01:00:00"}, "negate time");
    Check(v.Abs(), {CValue::type_Time, "01:00:00"}, "abs time");
    v = Str("-3");
    Check(v.Abs(), {CValue::type_Long, "3"}, "abs string");

    v = Day(2024, 1, 5);
    EXPECT_THROW(v.Negate(), nvldata::CValueCoerceLongException);
    EXPECT_EQ(v.GetType(), CValue::type_Date);
}

}  // namespace
