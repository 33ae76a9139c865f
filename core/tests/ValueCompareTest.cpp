#include <gtest/gtest.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueExceptions.h>

#include <limits>
#include <string>

#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CValue;

namespace {

CValue Str(const char* text) {
    return CValue(text, CValue::orh_ASCII);
}
CValue Dec(const char* text) {
    return CValue(CDecimal(std::string(text)));
}
CValue Null() {
    return CValue();
}
CValue Unpopulated() {
    CValue v;
    v.SetUnpopulated();
    return v;
}
CValue Date(int y, int m, int d) {
    return CValue(boost::gregorian::date(y, m, d));
}

TEST(ValueEquality, ByKind) {
    const struct {
        CValue a;
        CValue b;
        bool equal;
    } cases[] = {
        {Null(), Null(), true},
        {Unpopulated(), Unpopulated(), true},
        {Null(), Unpopulated(), false},
        {Unpopulated(), Null(), false},
        {Null(), Str(""), false},
        {Str(""), Null(), true},  // a string compares texts
        {CValue(5), CValue(5.0), true},
        {CValue(5), Str("5"), true},
        {CValue(5), Str("5.7"), true},  // the string becomes a long by truncation
        {Str("5"), CValue(5), true},
        {Str("5.0"), CValue(5), false},
        {CValue(true), CValue(1), true},
        {CValue(true), CValue(1.0), true},
        {CValue(true), Dec("1"), false},
        {CValue(true), Dec("-1"), true},
        {CValue(true), Str("y"), true},
        {CValue(false), Str("abc"), false},
        {CValue(5), Str("abc"), false},
        {CValue(5), Null(), false},
        {CValue(5), Date(2024, 1, 5), false},
        {CValue(5), Str("4000000000"), false},  // the decimal's range error counts as unequal
        {CValue(5), Str("1e12"), false},
        {CValue(5), Dec("5.00"), true},
        {Dec("5"), CValue(5), true},
        {Dec("-1"), CValue(true), true},
        {Dec("0.1"), CValue(0.1), true},
        {Dec("5"), Str("5.0"), true},
        {Dec("5"), Str("x"), false},
        {CValue(0.1), Dec("0.1"), true},
        {CValue(5.0), Str("5"), true},
        {CValue(std::numeric_limits<double>::max()), Dec("1"), false},
        {Date(2024, 1, 5), Date(2024, 1, 5), true},
        {Date(2024, 1, 5), Str("2024-Jan-05"), false},
        {CValue(boost::posix_time::time_duration(1, 0, 0)),
         CValue(boost::posix_time::time_duration(1, 0, 0)), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.GetRawString() << " == " << c.b.GetRawString();
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(ValueEquality, OperandsAreNotChanged) {
    const CValue five(5);
    const CValue text = Str("5.7");
    EXPECT_TRUE(five == text);
    EXPECT_EQ(text.GetType(), CValue::type_String);
    EXPECT_EQ(text.GetRawString(), "5.7");
}

TEST(ValueEquality, NaNIsNeverEqual) {
    CValue nan;
    try {
        nan.SetDouble(std::numeric_limits<double>::quiet_NaN());
    } catch (const nvl::calcetta::NumericOverflow&) {
    }
    EXPECT_FALSE(nan == nan);
}

TEST(ValueEquality, DateTimesCompareInstantsNotZones) {
    const boost::posix_time::ptime instant(boost::gregorian::date(2024, 1, 5),
                                           boost::posix_time::hours(14));
    const CValue utc(CValue::DateTime(instant, nullptr));
    const CValue eastern(CValue::DateTime(instant, valuetest::Zone("EST-5EDT,M3.2.0,M11.1.0")));
    EXPECT_TRUE(utc == eastern);
    EXPECT_FALSE(utc < eastern);
}

TEST(ValueEquality, QutexTextsCompareWithoutConversion) {
    CValue a;
    a.SetQUTEXString("abc");
    CValue b;
    b.SetQUTEXString("abc");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    // Neither side derived its plain text: both still stream as QUTEX only.
    const auto bytes = valuetest::Encode(a);
    EXPECT_EQ(bytes, valuetest::Golden()
                         .I32(1)
                         .I64(a.GetTimestamp())
                         .Text("")
                         .I32(0)
                         .U8(1)
                         .Text("abc")
                         .U8(0)
                         .Bytes());
}

TEST(ValueEquality, PostUsersDecideLast) {
    CValue a(5);
    CValue b(5);
    a.SetPostUser(1, 2);
    EXPECT_FALSE(a == b);
    b.SetPostUser(1, 3);
    EXPECT_FALSE(a == b);
    b.SetPostUser(1, 2);
    EXPECT_TRUE(a == b);
}

TEST(ValueOrdering, Numbers) {
    const CValue five(5);
    const CValue decFive = Dec("5");
    for (const auto& [a, b] : {std::pair{five, decFive}, std::pair{decFive, five}}) {
        EXPECT_FALSE(a < b);
        EXPECT_FALSE(a > b);
        EXPECT_TRUE(a <= b);
        EXPECT_TRUE(a >= b);
    }
    EXPECT_TRUE(CValue(4.5) < decFive);
    EXPECT_TRUE(decFive > CValue(4.5));
    EXPECT_TRUE(CValue(-1) < CValue(0));
    EXPECT_TRUE(Dec("1.5") < CValue(2.0));
    EXPECT_TRUE(CValue(1.5) < CValue(2));
}

TEST(ValueOrdering, TextAndIncomparableKinds) {
    EXPECT_TRUE(Str("a") < Str("b"));
    EXPECT_TRUE(Str("10") < Str("9"));
    EXPECT_TRUE(Str("ab") < Str("abc"));
    EXPECT_TRUE(Str("z") < Str("\xc3\xa9"));  // bytes compare unsigned
    EXPECT_TRUE(Null() < Str("a"));
    EXPECT_TRUE(CValue(true) < Str("zzz"));  // "true" < "zzz"
    EXPECT_TRUE(Str("4") < CValue(5));       // a string on the left compares texts

    try {
        (void)(CValue(5) < Str("6"));
        FAIL();
    } catch (const nvl::calcetta::CannotConvert& e) {
        EXPECT_STREQ(e.what(), "Cannot convert string to the desired type: 6");
    }
    EXPECT_THROW((void)(CValue(5) < Null()), nvl::calcetta::CannotConvert);
    EXPECT_THROW((void)(Date(2024, 1, 1) < CValue(3)), nvl::calcetta::CannotConvert);
    EXPECT_THROW((void)(CValue(5) > Date(2024, 1, 1)), nvl::calcetta::CannotConvert);
    EXPECT_TRUE(Date(2024, 1, 1) < Date(2024, 1, 2));
    EXPECT_TRUE(CValue(boost::posix_time::time_duration(-1, 0, 0)) <
                CValue(boost::posix_time::time_duration(0, 0, 0)));
}

}  // namespace
