// The text forms of dates, times and date-times: what they read, what they refuse (with the
// reader's message), and zones in both directions.

#include <gtest/gtest.h>

#include <PlexaroCore/ValueExceptions.h>

#include <string>

#include "ValueTestSupport.h"

using nvldata::CValue;
using namespace boost::posix_time;
using boost::gregorian::date;
using boost::local_time::local_date_time;

namespace {

using valuetest::Ascii;
using valuetest::c_easternZone;
using valuetest::MessageOf;

TEST(DateTimeText, WrittenForms) {
    EXPECT_EQ(CValue(date(boost::date_time::not_a_date_time)).GetRawString(), "not-a-date-time");
    EXPECT_EQ(CValue(date(boost::date_time::neg_infin)).GetRawString(), "-infinity");
    EXPECT_EQ(CValue(date(2024, 1, 5)).GetRawString(), "2024-Jan-05");
    EXPECT_EQ(CValue(microseconds(1)).GetRawString(), "00:00:00.000001");
    EXPECT_EQ(CValue(seconds(-90)).GetRawString(), "-00:01:30");
    EXPECT_EQ(CValue(hours(100)).GetRawString(), "100:00:00");
    EXPECT_EQ(CValue(hours(27) + microseconds(500)).GetRawString(), "27:00:00.000500");

    // A value made a date or a time by the setter's default.
    CValue v;
    v.SetDate(date(boost::date_time::not_a_date_time));
    EXPECT_EQ(v.GetRawString(), "not-a-date-time");
    v.SetTime(time_duration());
    EXPECT_EQ(v.GetRawString(), "00:00:00");

    const ptime winter(date(2024, 1, 5), time_duration(14, 3, 7) + milliseconds(250));
    EXPECT_EQ(CValue(local_date_time(winter, nullptr)).GetRawString(),
              "2024-Jan-05 14:03:07.250000 UTC");
    EXPECT_EQ(CValue(local_date_time(winter, valuetest::Zone("IST+05:30"))).GetRawString(),
              "2024-Jan-05 19:33:07.250000 IST");
    const ptime july(date(2024, 7, 5), hours(14));
    EXPECT_EQ(CValue(local_date_time(july, valuetest::Zone(c_easternZone))).GetRawString(),
              "2024-Jul-05 10:00:00 EDT");
}

TEST(DateTimeText, ReadsDates) {
    for (const char* text : {"2024-01-31", "2024/1/31", "2024.01.31", "2024 Jan 31", "2024-jan-31",
                             "2024-JANUARY-31", "2024-Jan-31", "2024,01,31 extra"}) {
        CValue v = Ascii(text);
        v.CoerceToDate();
        EXPECT_EQ(v.GetDate(), date(2024, 1, 31)) << text;
    }
}

TEST(DateTimeText, ReadsTimes) {
    struct Case {
        const char* text;
        const char* read;
    };
    const Case cases[] = {
        {"10:15:30.1234567", "10:15:30.123456"},
        {"-0:30", "-00:30:00"},
        {"12:30", "12:30:00"},
        {"1:90", "02:30:00"},
        {"1.5", "01:05:00"},
        {"0:0:1.25", "00:00:01.250000"},
        {"100", "100:00:00"},
    };
    for (const Case& c : cases) {
        CValue v = Ascii(c.text);
        v.CoerceToTime();
        EXPECT_EQ(v.GetRawString(), c.read) << c.text;
    }
}

TEST(DateTimeText, ReadsDateTimesWithZones) {
    CValue first = Ascii("2024-Jan-05 14:03:07.5");
    first.CoerceToDateTime();
    EXPECT_EQ(first.GetDateTime().utc_time(),
              ptime(date(2024, 1, 5), time_duration(14, 3, 7) + milliseconds(500)));
    EXPECT_FALSE(first.GetDateTime().zone());

    CValue second = Ascii(std::string("2024-01-05 14:03:07.25 ") + c_easternZone);
    second.CoerceToDateTime();
    EXPECT_EQ(second.GetDateTime().utc_time(),
              ptime(date(2024, 1, 5), time_duration(19, 3, 7) + milliseconds(250)));
    EXPECT_EQ(second.GetRawString(), "2024-Jan-05 14:03:07.250000 EST");

    // With a zone text the date-time keeps its instant and takes the zone.
    CValue moved = Ascii("2024-01-05 14:03:07");
    moved.CoerceToDateTime(c_easternZone);
    EXPECT_EQ(moved.GetRawString(), "2024-Jan-05 09:03:07 EST");

    CValue dateTime(local_date_time(ptime(date(2024, 1, 5), hours(1)), nullptr));
    EXPECT_EQ(MessageOf<nvldata::CValueCoerceDateTimeException>(
                  [&] { dateTime.CoerceToDateTime("EST-5EDT,M3.2"); }),
              "Unable to Coerce to DateTime: Unable to coerce date-time to timezone "
              "[EST-5EDT,M3.2] - Could not parse DST end time");
}

enum class Reader { Date, Time, DateTime };

// The refusal of the reader, or "(no exception)".
std::string Refusal(Reader reader, CValue& v) {
    switch (reader) {
        case Reader::Date:
            return MessageOf<nvldata::CValueCoerceDateException>([&] { v.CoerceToDate(); });
        case Reader::Time:
            return MessageOf<nvldata::CValueCoerceTimeException>([&] { v.CoerceToTime(); });
        default:
            return MessageOf<nvldata::CValueCoerceDateTimeException>([&] { v.CoerceToDateTime(); });
    }
}

TEST(DateTimeText, RefusedTextsSayWhyAndStayStrings) {
    const char* const badCast =
        "bad lexical cast: source type value could not be interpreted as target";
    const struct {
        Reader reader;
        std::string text;
        const char* reason;
    } cases[] = {
        {Reader::Date, "2024-Feb-30", "Day of month is not valid for year"},
        {Reader::Date, "1399-01-01", "Year is out of valid range: 1400..10000"},
        {Reader::Date, "2024-Foo-01", "Month number is out of range 1..12"},
        {Reader::Date, "2024-13-01", "Month number is out of range 1..12"},
        {Reader::Date, "2024-01-32", "Day of month value is out of range 1..31"},
        {Reader::Date, "2024-01", "Day of month value is out of range 1..31"},
        {Reader::Date, "20x4-01-01", badCast},
        {Reader::Time, "", "invalid string position"},
        {Reader::Time, "ab:cd", badCast},
        {Reader::DateTime, std::string("2024-11-03 01:30:00 ") + c_easternZone,
         "Daylight Savings Results are ambiguous: time given: 2024-Nov-03 01:30:00"},
        {Reader::DateTime, std::string("2024-03-10 02:30:00 ") + c_easternZone,
         "Time label given is invalid: time given: 2024-Mar-10 02:30:00"},
        {Reader::DateTime, "2024-Foo-05 14:03:07", "Month number is out of range 1..12"},
        {Reader::DateTime, "1399-01-05 14:03:07", "Year is out of valid range: 1400..10000"},
    };
    const char* const leads[] = {"Unable to Coerce to Date: Unable to coerce [",
                                 "Unable to Coerce to Time: Unable to coerce [",
                                 "Unable to Coerce to DateTime: Unable to coerce ["};
    const char* const kinds[] = {"] to date - ", "] to time - ", "] to datetime - "};
    for (const auto& c : cases) {
        CValue v = Ascii(c.text);
        const auto k = static_cast<std::size_t>(c.reader);
        EXPECT_EQ(Refusal(c.reader, v), leads[k] + c.text + kinds[k] + c.reason);
        EXPECT_EQ(v.GetType(), CValue::type_String) << c.text;
        EXPECT_EQ(v.GetRawString(), c.text);
    }
}

// Every zone must come back from the stream with the same instant, the same wall clock and the
// same rules; the repeated hour of a change back from daylight saving included.
TEST(DateTimeText, StreamKeepsInstantAndZone) {
    const char* zones[] = {nullptr,       "UTC+0",
                           c_easternZone, "CET+1CEST,M3.5.0,M10.5.0/3",
                           "IST+05:30",   "NST-03:30NDT,M3.2.0/0:01,M11.1.0/0:01",
                           "ABC-3:30:15", "GMT+0BST,M3.5.0/1,M10.5.0",
                           "+05"};  // a zone without a name
    const ptime instants[] = {
        ptime(date(2024, 1, 5), time_duration(14, 3, 7) + microseconds(250001)),
        ptime(date(2024, 7, 5), hours(14)),
        ptime(date(2024, 11, 3), time_duration(5, 30, 0)),   // 01:30 EDT
        ptime(date(2024, 11, 3), time_duration(6, 30, 0)),   // 01:30 EST
        ptime(date(2024, 3, 10), time_duration(7, 0, 0)),    // 03:00 EDT, just after the change
        ptime(date(2024, 10, 27), time_duration(0, 30, 0)),  // 02:30 CEST, repeated hour
        ptime(date(2024, 10, 27), time_duration(1, 30, 0)),  // 02:30 CET
    };
    for (const char* zone : zones) {
        for (const ptime& utc : instants) {
            const CValue original(local_date_time(utc, zone ? valuetest::Zone(zone) : nullptr));
            CValue copy;
            valuetest::Decode(valuetest::Encode(original), copy);
            const std::string what =
                (zone ? zone : "no zone") + std::string(" ") + to_simple_string(utc);
            ASSERT_EQ(copy.GetType(), CValue::type_DateTime) << what;
            EXPECT_EQ(copy.GetDateTime().utc_time(), utc) << what;
            EXPECT_EQ(copy.GetRawString(), original.GetRawString()) << what;
            // The rules travel too: half a year later both show the same wall clock. (In a
            // repeated hour the zone travels as its offset at that instant.)
            const ptime local = original.GetDateTime().local_time();
            if (zone && local_date_time::check_dst(local.date(), local.time_of_day(),
                                                   original.GetDateTime().zone()) ==
                            boost::date_time::ambiguous) {
                continue;
            }
            const ptime later = utc + hours(24 * 182);
            EXPECT_EQ(CValue(local_date_time(later, copy.GetDateTime().zone())).GetRawString(),
                      CValue(local_date_time(later, original.GetDateTime().zone())).GetRawString())
                << what;
        }
    }
}

TEST(DateTimeText, StreamTextOfUtcIsTheRawText) {
    const CValue utc(local_date_time(ptime(date(2024, 1, 5), time_duration(14, 3, 7)), nullptr));
    EXPECT_EQ(valuetest::Encode(utc), valuetest::Golden()
                                          .I32(6)
                                          .I64(utc.GetTimestamp())
                                          .Text("2024-Jan-05 14:03:07 UTC")
                                          .U8(0)
                                          .Bytes());
    const CValue eastern(local_date_time(ptime(date(2024, 1, 5), time_duration(14, 3, 7)),
                                         valuetest::Zone(c_easternZone)));
    EXPECT_EQ(valuetest::Encode(eastern),
              valuetest::Golden()
                  .I32(6)
                  .I64(eastern.GetTimestamp())
                  .Text("2024-Jan-05 09:03:07 EST-05EDT+01,M3.2.0/02:00,M11.1.0/02:00")
                  .U8(0)
                  .Bytes());
}

}  // namespace
