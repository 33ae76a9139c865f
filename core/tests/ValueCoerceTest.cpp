#include <gtest/gtest.h>

// Boost before the value header: its forward declarations must agree with the real ones.
#include <boost/date_time/local_time/local_time.hpp>

#include <PlexaroCore/ValueExceptions.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CValue;

namespace {

CValue Str(const char* text) {
    return CValue(text, CValue::orh_ASCII);
}

using valuetest::MessageOf;

TEST(ValueCoerce, ToLong) {
    const struct {
        CValue in;
        std::int32_t out;
    } cases[] = {
        {CValue(2.9), 2},
        {CValue(-2.9), -2},
        {CValue(true), 1},
        {CValue(false), 0},
        {CValue(CDecimal(2.5)), 2},
        {CValue(CDecimal(3.5)), 4},
        {Str("1.9"), 1},
        {Str("-1.9"), -1},
        {Str("42"), 42},
        {Str("true"), 1},
        {CValue(2147483647.9), 2147483647},
        {CValue(-2147483648.9), -2147483647 - 1},
    };
    for (const auto& c : cases) {
        CValue v = c.in;
        v.CoerceToLong();
        EXPECT_EQ(v.GetType(), CValue::type_Long) << c.in.GetRawString();
        EXPECT_EQ(v.GetLong(), c.out) << c.in.GetRawString();
    }
}

TEST(ValueCoerce, DoublesWithoutALongAreRefused) {
    // A NaN or a double beyond the 32-bit range has no long: refused, not the smallest long.
    for (double d : {1e12, -2147483649.0, 2147483648.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
        CValue v;
        try {
            v.SetDouble(d);
        } catch (const std::exception&) {
        }
        const std::string text = v.GetRawString();
        EXPECT_EQ(MessageOf<nvldata::CValueCoerceLongException>([&] { v.CoerceToLong(); }),
                  "Unable to Coerce to Integer: " + text);
        EXPECT_EQ(v.GetType(), CValue::type_Double);
    }
    CValue text = Str("1e12");
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceLongException>([&] { text.CoerceToLong(); }),
              "Unable to Coerce to Integer: 1e12");
    EXPECT_EQ(text.GetType(), CValue::type_String);
    EXPECT_EQ(text.GetRawString(), "1e12");
}

TEST(ValueCoerce, LongOfABigIntegerTextLeavesTheDecimal) {
    CValue v = Str("4000000000");
    EXPECT_EQ(MessageOf<std::range_error>([&] { v.CoerceToLong(); }),
              "Error converting CDecimal to long");
    EXPECT_EQ(v.GetType(), CValue::type_Decimal);
    EXPECT_EQ(v.GetRawString(), "4000000000");

    CValue dec(CDecimal(5e9));
    EXPECT_THROW(dec.CoerceToLong(), std::range_error);
    EXPECT_EQ(dec.GetType(), CValue::type_Decimal);
}

TEST(ValueCoerce, ToDoubleAndDecimal) {
    CValue v(true);
    EXPECT_EQ(v.CoerceToDouble().GetDouble(), 1.0);
    CValue d = Str("1.50");
    EXPECT_EQ(d.CoerceToDouble().GetRawString(), "1.5");
    CValue l(7);
    EXPECT_EQ(l.CoerceToDecimal().GetRawString(), "7");
    CValue b(true);
    EXPECT_EQ(b.CoerceToDecimal().GetRawString(), "-1");
    CValue s = Str("1.50");
    EXPECT_EQ(s.CoerceToDecimal().GetRawString(), "1.50");
    CValue f(0.1);
    EXPECT_EQ(f.CoerceToDecimal().GetDecimal(), CDecimal(std::string("0.1")));

    CValue abc = Str("abc");
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDecimalException>([&] { abc.CoerceToDecimal(); }),
              "Unable to Coerce to Decimal: Unable to coerce [abc] to decimal - Invalid string "
              "for CDecimal");
    EXPECT_EQ(abc.GetType(), CValue::type_String);
    CValue huge(1e30);
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDecimalException>([&] { huge.CoerceToDecimal(); }),
              "Unable to Coerce to Decimal: Unable to coerce "
              "[1000000000000000019884624838656.0] to decimal - Invalid value for CDecimal");
    EXPECT_EQ(huge.GetType(), CValue::type_Double);
    CValue date(boost::gregorian::date(2024, 1, 5));
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDoubleException>([&] { date.CoerceToDouble(); }),
              "Unable to Coerce to Double: 2024-Jan-05");
}

TEST(ValueCoerce, StringsToBool) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"TRUE", true}, {"Y", true},    {"n", false},  {"False", false},
                 {"0.0", false}, {"-0", false},  {"2e3", true}, {"99999999999", true},
                 {"0", false},   {"+000", false}};
    for (const auto& c : cases) {
        CValue v = Str(c.text);
        EXPECT_EQ(v.CoerceToBool().GetBool(), c.value) << c.text;
    }
    for (const char* bad : {" true", "", "yes", "1 "}) {
        CValue v = Str(bad);
        EXPECT_EQ(MessageOf<nvldata::CValueCoerceBoolException>([&] { v.CoerceToBool(); }),
                  std::string("Unable to Coerce to Boolean: ") + bad);
        EXPECT_EQ(v.GetType(), CValue::type_String);
    }
    CValue date(boost::gregorian::date(2024, 1, 5));
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceBoolException>([&] { date.CoerceToBool(); }),
              "Unable to Coerce to Boolean: 2024-Jan-05");
    CValue dec(CDecimal(std::string("0.00")));
    EXPECT_FALSE(dec.CoerceToBool().GetBool());
}

TEST(ValueCoerce, BestNumeric) {
    const struct {
        const char* text;
        CValue::EType type;
        const char* raw;
    } cases[] = {
        {"42", CValue::type_Long, "42"},
        {"-2147483648", CValue::type_Long, "-2147483648"},
        {"4000000000", CValue::type_Decimal, "4000000000"},
        {"1.5", CValue::type_Double, "1.5"},
        {"1e5", CValue::type_Double, "100000.0"},
        {"true", CValue::type_Bool, "true"},
    };
    for (const auto& c : cases) {
        CValue v = Str(c.text);
        v.CoerceToBestNumeric();
        EXPECT_EQ(v.GetType(), c.type) << c.text;
        EXPECT_EQ(v.GetRawString(), c.raw) << c.text;
    }
    CValue abc = Str("abc");
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDoubleException>([&] { abc.CoerceToBestNumeric(); }),
              "Unable to Coerce to Double: abc");
    CValue tooBig = Str("123456789012345678901234567890");
    EXPECT_EQ(
        MessageOf<nvldata::CValueCoerceDecimalException>([&] { tooBig.CoerceToBestNumeric(); }),
        "Unable to Coerce to Decimal: Unable to coerce [123456789012345678901234567890] to "
        "decimal - Invalid string for CDecimal");
    CValue null;
    EXPECT_THROW(null.CoerceToBestNumeric(), nvldata::CValueCoerceDoubleException);
    CValue kept(2.5);
    EXPECT_EQ(kept.CoerceToBestNumeric().GetType(), CValue::type_Double);
}

TEST(ValueCoerce, KeepsTimestampAndPostUser) {
    CValue v;
    valuetest::Decode(
        valuetest::Golden().I32(1).I64(55).Text("12").I32(1).U8(0).U8(1).I32(3).I32(4).Bytes(), v);
    v.CoerceToLong();
    EXPECT_EQ(v.GetLong(), 12);
    EXPECT_EQ(v.GetTimestamp(), 55);
    EXPECT_EQ(v.GetPostUser(), nvldata::CPostUser(3, 4));
    v.CoerceToString();
    EXPECT_EQ(v.GetType(), CValue::type_String);
    EXPECT_EQ(v.GetRawString(), "12");
    EXPECT_EQ(v.GetTimestamp(), 55);
}

TEST(ValueCoerce, CalendarKinds) {
    // 23:30 in a zone eight hours ahead of UTC is 15:30 UTC of the same day.
    const boost::posix_time::ptime utc(boost::gregorian::date(2024, 3, 10),
                                       boost::posix_time::time_duration(15, 30, 0));
    const CValue::DateTime dt(utc, valuetest::Zone("CST+8"));
    ASSERT_EQ(dt.local_time().time_of_day(), boost::posix_time::time_duration(23, 30, 0));
    CValue date(dt);
    EXPECT_EQ(date.CoerceToDate().GetDate(), boost::gregorian::date(2024, 3, 10));
    CValue time(dt);
    EXPECT_EQ(time.CoerceToTime().GetTime(), boost::posix_time::time_duration(15, 30, 0));

    CValue text = Str("2024/1/31");
    EXPECT_EQ(text.CoerceToDate().GetDate(), boost::gregorian::date(2024, 1, 31));
    CValue badDate = Str("2024-Feb-30");
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDateException>([&] { badDate.CoerceToDate(); }),
              "Unable to Coerce to Date: Unable to coerce [2024-Feb-30] to date - Day of month "
              "is not valid for year");
    EXPECT_EQ(badDate.GetType(), CValue::type_String);

    CValue clock = Str("1.5");
    EXPECT_EQ(clock.CoerceToTime().GetRawString(), "01:05:00");
    CValue empty = Str("");
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceTimeException>([&] { empty.CoerceToTime(); }),
              "Unable to Coerce to Time: Unable to coerce [] to time - invalid string position");
    CValue number(5);
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceTimeException>([&] { number.CoerceToTime(); }),
              "Unable to Coerce to Time: 5");

    CValue stamp = Str("2024-01-05 14:03:07");
    stamp.CoerceToDateTime();
    EXPECT_EQ(stamp.GetRawString(), "2024-Jan-05 14:03:07 UTC");
    stamp.CoerceToDateTime("EST-5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(stamp.GetRawString(), "2024-Jan-05 09:03:07 EST");
    CValue zoned = Str("2024-Jan-05 14:03:07.5");
    zoned.CoerceToDateTime("EST-5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(zoned.GetRawString(), "2024-Jan-05 09:03:07.500000 EST");
    CValue badStamp = Str("yesterday");
    EXPECT_THROW(badStamp.CoerceToDateTime(), nvldata::CValueCoerceDateTimeException);
    EXPECT_EQ(badStamp.GetType(), CValue::type_String);
    EXPECT_THROW(number.CoerceToDateTime(), nvldata::CValueCoerceDateTimeException);
}

}  // namespace
