// Date/time formats: the expansion pattern built from a format, and its expansion from
// calendar fields.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "format/DateTimeExpansion.h"
#include "format/FormatParsers.h"

using nvldata::format::CalendarFields;
using nvldata::format::DateTimeFormat;
using nvldata::format::DateTimeKind;

namespace {

// 2024-01-05 (a Friday) 14:03:07.25
CalendarFields Friday() {
    CalendarFields f;
    f.m_year = 2024;
    f.m_month = 1;
    f.m_day = 5;
    f.m_weekday = 5;
    f.m_hours = 14;
    f.m_minutes = 3;
    f.m_seconds = 7;
    f.m_microseconds = 250000;
    return f;
}

std::string Expand(const std::string& format, const CalendarFields& fields,
                   const std::string& zone = "UTC") {
    DateTimeFormat dt;
    DateTimeKind kind;
    EXPECT_TRUE(nvldata::format::ParseDateTimeFormat(format, dt, kind)) << format;
    std::string out;
    nvldata::format::ExpandDateTimePattern(dt, fields, zone, out);
    return out;
}

TEST(FormatDateTimeParse, PatternsAndKinds) {
    struct Case {
        const char* format;
        const char* pattern;
        DateTimeKind kind;
    };
    const Case cases[] = {
        {"DD/MM/YYYY hh:mm:ss", "%d/%m/%Y %H:%M:%S", DateTimeKind::DateTime},
        {"D MMM YY", "%#d %b %y", DateTimeKind::Date},
        {"DDD DDDD MMMM Y", "%a %A %B %y", DateTimeKind::Date},
        {"h:mm AM/PM", "%#I:%M %p", DateTimeKind::Time},
        {"hh:mm A/P", "%I:%M %p", DateTimeKind::Time},
        {"hh:mm", "%H:%M", DateTimeKind::Time},
        {"[m]:ss", "%[m]%:%S", DateTimeKind::Time},
        {"[ss]", "%[s]%", DateTimeKind::Time},
        {"hh:mm:ss.fff Z", "%H:%M:%S.%fff% %z", DateTimeKind::DateTime},
        {"0.00 m", "0.00 %#M", DateTimeKind::Time},
        {"dd/mm/yyyy", "dd/%M/yyyy", DateTimeKind::Time},
        {"[h]:mm", "[%#H]:%M", DateTimeKind::Time},
        {"[]m", "[]%#M", DateTimeKind::Time},
        {"[m", "[%#M", DateTimeKind::Time},
        {"'at' hh\\h", "at %Hh", DateTimeKind::Time},
        {"\"Day\" D", "Day %#d", DateTimeKind::Date},
        {"YYYY\\", "%Y", DateTimeKind::Date},
        {"Avg D", "Avg %#d", DateTimeKind::Date},
        {"D \\\"", "%#d \"", DateTimeKind::Date},
    };
    for (const Case& c : cases) {
        DateTimeFormat dt;
        DateTimeKind kind = DateTimeKind::Date;
        ASSERT_TRUE(nvldata::format::ParseDateTimeFormat(c.format, dt, kind)) << c.format;
        EXPECT_EQ(dt.m_pattern, c.pattern) << c.format;
        EXPECT_EQ(kind, c.kind) << c.format;
    }
}

TEST(FormatDateTimeParse, Flags) {
    DateTimeFormat dt;
    DateTimeKind kind;
    ASSERT_TRUE(nvldata::format::ParseDateTimeFormat("[m]:[s] f Z", dt, kind));
    EXPECT_TRUE(dt.m_elapsedMinutes && dt.m_elapsedSeconds && dt.m_fraction && dt.m_zone);
    ASSERT_TRUE(nvldata::format::ParseDateTimeFormat("[m]", dt, kind));
    EXPECT_FALSE(dt.m_hasField);
    EXPECT_TRUE(dt.HoldsSomething());
}

TEST(FormatDateTimeParse, Refusals) {
    // No token at all, only a zone, or a quote without its partner.
    const char* formats[] = {"", "#,##0.00", "Z", "'abc' Z", "DD \"open", "hh '", "\""};
    for (const char* f : formats) {
        DateTimeFormat dt;
        DateTimeKind kind;
        EXPECT_FALSE(nvldata::format::ParseDateTimeFormat(f, dt, kind)) << f;
    }
}

TEST(FormatDateTimeExpand, DocumentedExamples) {
    EXPECT_EQ(Expand("DD/MM/YYYY hh:mm:ss", Friday()), "05/01/2024 14:03:07");
    EXPECT_EQ(Expand("D MMM YY", Friday()), "5 Jan 24");
    EXPECT_EQ(Expand("DDDD, D MMMM YYYY", Friday()), "Friday, 5 January 2024");
    EXPECT_EQ(Expand("DDD M/D", Friday()), "Fri 1/5");
    EXPECT_EQ(Expand("h:mm AM/PM", Friday()), "2:03 PM");
    EXPECT_EQ(Expand("hh:mm A/P", Friday()), "02:03 PM");
    EXPECT_EQ(Expand("hh:mm", Friday()), "14:03");
    EXPECT_EQ(Expand("h:m:s", Friday()), "14:3:7");
    EXPECT_EQ(Expand("hh:mm:ss.fff Z", Friday()), "14:03:07.250 UTC");
    EXPECT_EQ(Expand("hh:mm:ss.fff Z", Friday(), "EST"), "14:03:07.250 EST");
    EXPECT_EQ(Expand("dd/mm/yyyy", Friday()), "dd/03/yyyy");

    CalendarFields elapsed;
    elapsed.m_hours = 1;
    elapsed.m_minutes = 30;
    elapsed.m_seconds = 15;
    EXPECT_EQ(Expand("[m]:ss", elapsed), "90:15");
    EXPECT_EQ(Expand("[s]", elapsed), "5415");
    elapsed.m_hours = 25;
    EXPECT_EQ(Expand("hh:mm", elapsed), "25:30");
}

TEST(FormatDateTimeExpand, TwelveHourClock) {
    CalendarFields f;
    const struct {
        std::uint64_t hours;
        const char* text;
    } cases[] = {{0, "12 AM"},  {1, "1 AM"},  {11, "11 AM"},
                 {12, "12 PM"}, {13, "1 PM"}, {23, "11 PM"}};
    for (const auto& c : cases) {
        f.m_hours = c.hours;
        EXPECT_EQ(Expand("h AM/PM", f), c.text) << c.hours;
    }
}

TEST(FormatDateTimeExpand, Fractions) {
    CalendarFields f;
    const struct {
        unsigned micros;
        const char* format;
        const char* text;
    } cases[] = {
        {250000, "f", "2"},           {250000, "fff", "250"},         {999600, "fff", "000"},
        {123456, "ffffff", "123456"}, {123456, "ffffffff", "123456"}, {0, "ff", "00"},
        {1, "ffffff", "000001"},
    };
    for (const auto& c : cases) {
        f.m_microseconds = c.micros;
        EXPECT_EQ(Expand(c.format, f), c.text) << c.micros << " " << c.format;
    }
}

TEST(FormatDateTimeExpand, PercentInLiteralTextIsShownAsItStands) {
    EXPECT_EQ(Expand("'%' hh '%q%'", Friday()), "% 14 %q%");
    EXPECT_EQ(Expand("hh'%z'", Friday()), "14%z");  // no zone token: no zone directive
    EXPECT_EQ(Expand("hh'%'", Friday()), "14%");
}

}  // namespace

namespace {

// The fraction digits must be what printf("%.nf") makes of microseconds / 1e6, ties included.
TEST(FormatDateTimeExpand, FractionsMatchPrintf) {
    CalendarFields f;
    const char* formats[] = {"f", "ff", "fff", "ffff", "fffff", "ffffff"};
    for (std::size_t digits = 1; digits <= 6; ++digits) {
        unsigned unit = 1;
        for (std::size_t i = digits; i < 6; ++i) unit *= 10;
        for (unsigned micros = 0; micros < 1000000; ++micros) {
            const unsigned rest = micros % unit;
            // Every value near a rounding tie, and a sample of the rest.
            const bool nearTie = unit > 1 && rest + 1 >= unit / 2 && rest <= unit / 2 + 1;
            if (!nearTie && micros % 997 != 0) continue;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(digits), micros / 1000000.0);
            f.m_microseconds = micros;
            ASSERT_EQ(Expand(formats[digits - 1], f), buf + 2) << micros << " " << digits;
        }
    }
}

}  // namespace
