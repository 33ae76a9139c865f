#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CValue;

namespace {

TEST(ValueRawText, Numbers) {
    const struct {
        double value;
        const char* text;
    } doubles[] = {{2.5, "2.5"},
                   {100, "100.0"},
                   {3, "3.0"},
                   {-0.5, "-0.5"},
                   {1e-10, "0.0"},
                   {-1e-10, "-0.0"},
                   {0.1234567891, "0.123456789"},
                   {123456789.5, "123456789.5"}};
    for (const auto& c : doubles) EXPECT_EQ(CValue(c.value).GetRawString(), c.text) << c.value;
    CValue inf;
    try {
        inf.SetDouble(-std::numeric_limits<double>::infinity());
    } catch (const std::exception&) {
    }
    EXPECT_EQ(inf.GetRawString(), "-inf");

    EXPECT_EQ(CValue(-2147483647 - 1).GetRawString(), "-2147483648");
    EXPECT_EQ(CValue(true).GetRawString(), "true");
    EXPECT_EQ(CValue(false).GetRawString(), "false");
    EXPECT_EQ(CValue(CDecimal(std::string("-0.50"))).GetRawString(), "-0.50");
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    CValue b;
    b.SetBytes(bytes, 3);
    EXPECT_EQ(b.GetRawString(), "00 ab 10");
    b.SetBytes(bytes + 1, 1);
    EXPECT_EQ(b.GetRawString(), "ab");
}

// The text is "%.9f" with the trailing zeros of the fraction trimmed (one kept).
TEST(ValueRawText, DoublesMatchTheFixedFormat) {
    std::uint64_t x = 1234567;
    for (int i = 0; i < 3000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        double d;
        std::uint64_t bits = x;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d) || std::fabs(d) > 1e30) d = static_cast<double>(x % 100000000) / 1e6;
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.9f", d);
        std::string expected = buf;
        expected.erase(expected.find_last_not_of('0') + 1);
        if (expected.back() == '.') expected.push_back('0');
        EXPECT_EQ(CValue(d).GetRawString(), expected);
    }
}

TEST(ValueRawText, CalendarKinds) {
    using boost::posix_time::time_duration;
    EXPECT_EQ(CValue(boost::gregorian::date(boost::date_time::not_a_date_time)).GetRawString(),
              "not-a-date-time");
    EXPECT_EQ(CValue(boost::gregorian::date(boost::date_time::pos_infin)).GetRawString(),
              "+infinity");
    CValue neverSet(boost::gregorian::date(2024, 1, 1));
    neverSet.CoerceToString();
    EXPECT_EQ(neverSet.GetRawString(), "2024-Jan-01");
    EXPECT_EQ(CValue(time_duration(0, 0, 0, 1)).GetRawString(), "00:00:00.000001");
    EXPECT_EQ(CValue(-time_duration(0, 1, 30)).GetRawString(), "-00:01:30");
    EXPECT_EQ(CValue(time_duration(100, 0, 0)).GetRawString(), "100:00:00");
    EXPECT_EQ(CValue(time_duration(boost::date_time::neg_infin)).GetRawString(), "-infinity");

    const boost::posix_time::ptime winter(boost::gregorian::date(2024, 1, 5),
                                          time_duration(14, 3, 7));
    const boost::posix_time::ptime summer(boost::gregorian::date(2024, 7, 5),
                                          time_duration(14, 3, 7));
    const auto eastern = valuetest::Zone("EST-5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(CValue(CValue::DateTime(winter, nullptr)).GetRawString(), "2024-Jan-05 14:03:07 UTC");
    EXPECT_EQ(CValue(CValue::DateTime(winter, eastern)).GetRawString(), "2024-Jan-05 09:03:07 EST");
    EXPECT_EQ(CValue(CValue::DateTime(summer, eastern)).GetRawString(), "2024-Jul-05 10:03:07 EDT");
    EXPECT_EQ(CValue(CValue::DateTime(boost::date_time::not_a_date_time)).GetRawString(),
              "not-a-date-time");

    // Every new kind entered starts from its default payload.
    CValue fresh;
    fresh.SetValue(CValue(time_duration(0, 0, 0)), false);
    EXPECT_EQ(fresh.GetRawString(), "00:00:00");
}

TEST(ValueRawText, TextIsCachedUntilThePayloadChanges) {
    CValue v(CDecimal(5));
    EXPECT_EQ(v.GetRawString(), "5");
    v.SetDecimal(CDecimal(-5));
    EXPECT_EQ(v.GetRawString(), "-5");
    v.SetLong(12);
    const std::string& cached = v.GetRawString();
    EXPECT_EQ(&cached, &v.GetRawString());
    EXPECT_EQ(v.GetRawQUTEXString(), "12");
    EXPECT_FALSE(CValue(12).HasQUTEX());
    // After a change to a non-string kind the old string text is no longer current.
    CValue s("text", CValue::orh_ASCII);
    s.GetRawQUTEXString();
    s.SetLong(3);
    EXPECT_FALSE(s.HasQUTEX());
    EXPECT_EQ(s.GetRawString(), "3");
}

}  // namespace
