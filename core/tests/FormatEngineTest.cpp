// Field formats applied to typed values: parsing into rule kinds, number, date/time and
// RIGHT4 application, hints, and coercion failures.

#include <gtest/gtest.h>

#include <PlexaroCore/FormatConfig.h>
#include <PlexaroCore/FormatEngine.h>
#include <PlexaroCore/ValueExceptions.h>

#include <stdexcept>
#include <string>

#include "ValueTestSupport.h"

using nvldata::CFormatConfig;
using nvldata::CFormatEngine;
using nvldata::CFormatRule;
using nvldata::CValue;
using namespace boost::posix_time;
using boost::gregorian::date;
using boost::local_time::local_date_time;

namespace {

using valuetest::Ascii;
const char* const c_eastern = valuetest::c_easternZone;

CFormatEngine EngineFor(const std::string& format) {
    CFormatConfig config;
    config.SetInputString(format);
    EXPECT_TRUE(config.IsSuccess()) << format;
    CFormatEngine engine;
    engine.SetRule(config.GetFormatRule());
    return engine;
}

std::string Format(const std::string& format, const CValue& value,
                   const std::string& zone = std::string()) {
    CFormatEngine engine = EngineFor(format);
    std::string text;
    CValue::EOrigReprHint hint = CValue::orh_Unicode;
    EXPECT_TRUE(engine.Apply(value, text, hint, &zone));
    return text;
}

CValue::EOrigReprHint HintOf(const std::string& format, const CValue& value) {
    CFormatEngine engine = EngineFor(format);
    std::string text;
    CValue::EOrigReprHint hint = CValue::orh_Unicode;
    engine.Apply(value, text, hint);
    return hint;
}

// 2024-01-05 14:03:07.25 UTC, in `zone` (none: UTC).
CValue FridayAfternoon(const char* zone = nullptr) {
    const ptime utc(date(2024, 1, 5), hours(14) + minutes(3) + seconds(7) + milliseconds(250));
    return CValue(local_date_time(utc, zone ? valuetest::Zone(zone) : nullptr));
}

TEST(FormatConfig, RuleKinds) {
    struct Case {
        const char* format;
        bool ok;
        CFormatRule::ERuleType type;
    };
    const Case cases[] = {
        {"RIGHT4", true, CFormatRule::rt_Right4},
        {"RIGHT4 and more", true, CFormatRule::rt_Right4},
        {"right4", true, CFormatRule::rt_Time},  // "h" is an hour token
        {"#,##0.00", true, CFormatRule::rt_Number},
        {"", true, CFormatRule::rt_Number},
        {"$", true, CFormatRule::rt_Number},
        {"0.00 EUR", false, CFormatRule::rt_Number},
        {"DD/MM/YYYY", true, CFormatRule::rt_Date},
        {"D Z", true, CFormatRule::rt_Date},
        {"hh:mm", true, CFormatRule::rt_Time},
        {"0.00 m", true, CFormatRule::rt_Time},
        {"DD hh", true, CFormatRule::rt_DateTime},
        {"hh Z", true, CFormatRule::rt_DateTime},
        {"DD \"open", false, CFormatRule::rt_Number},
    };
    for (const Case& c : cases) {
        CFormatConfig config;
        config.SetInputString(c.format, CFormatRule::rt_Unspecified);
        EXPECT_EQ(config.IsSuccess(), c.ok) << c.format;
        EXPECT_EQ(config.GetFormatRule().GetRuleType(), c.type) << c.format;
        EXPECT_EQ(config.GetFormatRule().GetOrigFormatString(), c.format);
        EXPECT_EQ(config.GetInputString(), c.format);
    }
}

TEST(FormatConfig, EachInputStartsAfresh) {
    CFormatConfig config("0.00");
    EXPECT_TRUE(config.IsSuccess());
    EXPECT_EQ(config.GetFormatRule().GetOrigFormatString(), "");  // only SetInputString records
    config.SetInputString("0.00 EUR");
    EXPECT_FALSE(config.IsSuccess());
    config.SetInputString("hh:mm");
    EXPECT_TRUE(config.IsSuccess());
    EXPECT_EQ(config.GetFormatRule().GetRuleType(), CFormatRule::rt_Time);
    EXPECT_EQ(config.GetFormatRule().GetNumberFormat(), CFormatRule::NumberFormat());
}

TEST(FormatEngine, NumbersFromEveryNumericKind) {
    EXPECT_EQ(Format("#,##0.00", CValue(1234.5)), "1,234.50");
    EXPECT_EQ(Format("#,##0.00", CValue(std::int32_t{-1234567})), "-1,234,567.00");
    EXPECT_EQ(Format("#,##0.00", CValue(nvldata::CDecimal("999.995"))), "1,000.00");
    EXPECT_EQ(Format("#,##0.00", CValue(nvldata::CDecimal("-1234567.891"))), "-1,234,567.89");
    EXPECT_EQ(Format("#,##0.00", Ascii("0.5")), "0.50");
    EXPECT_EQ(Format("0", CValue(0.5)), "1");
    EXPECT_EQ(Format("0*", CValue(1235.0)), "1240");
    // A double is formatted from its nine-decimal text, so binary noise never shows.
    EXPECT_EQ(Format("0.00", CValue(0.015)), "0.02");
    EXPECT_EQ(Format("0.00", CValue(1.005)), "1.01");
}

TEST(FormatEngine, NumberRuleFormatsTheGivenTextFirst) {
    CFormatEngine engine = EngineFor("#,##0.00");
    std::string text = "1500";  // e.g. the RemoveExponent form of 1.5e3
    CValue::EOrigReprHint hint;
    engine.Apply(Ascii("1.5e3"), text, hint);
    EXPECT_EQ(text, "1,500.00");

    text.clear();
    engine.Apply(CValue(std::int32_t{7}), text, hint);
    EXPECT_EQ(text, "7.00");
}

TEST(FormatEngine, UnparsedRuleGivesOnlyTheSign) {
    CFormatEngine engine;
    std::string text;
    CValue::EOrigReprHint hint;
    engine.Apply(CValue(12.5), text, hint);
    EXPECT_EQ(text, "");
    text.clear();
    engine.Apply(CValue(-12.5), text, hint);
    EXPECT_EQ(text, "-");
    EXPECT_EQ(Format("$", CValue(-3.0)), "-$");
}

TEST(FormatEngine, Hints) {
    const CValue japanese(std::string("12"), CValue::orh_Japanese);
    EXPECT_EQ(HintOf("0.00", japanese), CValue::orh_Japanese);
    EXPECT_EQ(HintOf("0.00", CValue(1.0)), CValue::orh_ASCII);
    EXPECT_EQ(HintOf("\xe2\x82\xac 0.00", CValue(1.0)), CValue::orh_Unicode);
    EXPECT_EQ(HintOf("\xe2\x82\xac DD", CValue(date(2024, 1, 5))), CValue::orh_Unicode);
    EXPECT_EQ(HintOf("DD", CValue(date(2024, 1, 5))), CValue::orh_ASCII);
    // RIGHT4 keeps the value's own hint.
    EXPECT_EQ(HintOf("RIGHT4", CValue(std::string("abcdef"), CValue::orh_Unicode)),
              CValue::orh_Unicode);
    EXPECT_EQ(HintOf("RIGHT4", CValue(1.0)), CValue::orh_ASCII);
}

TEST(FormatEngine, Right4) {
    EXPECT_EQ(Format("RIGHT4", Ascii("ABCDEFG")), "DEFG");
    EXPECT_EQ(Format("RIGHT4", Ascii("ABCD")), "ABCD");
    EXPECT_EQ(Format("RIGHT4", Ascii("AB")), "AB");
    EXPECT_EQ(Format("RIGHT4xyz", CValue(std::int32_t{1234567})), "4567");
    // Characters, not bytes.
    const CValue umlauts(std::string("x\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"), CValue::orh_Unicode);
    EXPECT_EQ(Format("RIGHT4", umlauts), "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f");
}

TEST(FormatEngine, DatesTimesAndDateTimes) {
    const CValue friday = FridayAfternoon();
    EXPECT_EQ(Format("DD/MM/YYYY hh:mm:ss", friday), "05/01/2024 14:03:07");
    EXPECT_EQ(Format("D MMM YY", friday), "5 Jan 24");
    EXPECT_EQ(Format("h:mm AM/PM", friday), "2:03 PM");
    EXPECT_EQ(Format("hh:mm:ss.fff Z", friday), "14:03:07.250 UTC");
    EXPECT_EQ(Format("DDDD, MMMM D", CValue(date(2024, 1, 5))), "Friday, January 5");
    EXPECT_EQ(Format("[m]:ss", CValue(hours(1) + minutes(30) + seconds(15))), "90:15");
    EXPECT_EQ(Format("[s]", CValue(hours(1) + minutes(30) + seconds(15))), "5415");
    // A negative time shows without its sign.
    EXPECT_EQ(Format("hh:mm:ss", CValue(-(hours(1) + minutes(2) + seconds(3)))), "01:02:03");
    // Text is read as the kind the rule needs.
    EXPECT_EQ(Format("DD/MM/YYYY", Ascii("2024-01-31")), "31/01/2024");
    EXPECT_EQ(Format("hh:mm", Ascii("12:30")), "12:30");
    EXPECT_EQ(Format("YYYY-MM-DD hh:mm", Ascii("2024-Jan-05 14:03:07")), "2024-01-05 14:03");
}

TEST(FormatEngine, ZonesShowTheWallClock) {
    EXPECT_EQ(Format("DD hh:mm Z", FridayAfternoon(c_eastern)), "05 09:03 EST");
    const CValue july(
        local_date_time(ptime(date(2024, 7, 5), hours(14)), valuetest::Zone(c_eastern)));
    EXPECT_EQ(Format("DD hh:mm Z", july), "05 10:00 EDT");
    // The zone argument moves the value into that zone first.
    EXPECT_EQ(Format("hh:mm Z", FridayAfternoon(), c_eastern), "09:03 EST");
    // A time rule on a date-time shows its local time of day; the zone token is dropped there.
    EXPECT_EQ(Format("hh:mm", FridayAfternoon(c_eastern)), "09:03");

    // A date rule shows the calendar date of the UTC instant, a date-time rule the local one.
    const CValue lateNight(local_date_time(ptime(date(2024, 1, 5), hours(23) + minutes(30)),
                                           valuetest::Zone("CST+8")));
    EXPECT_EQ(Format("DD/MM", lateNight), "05/01");
    EXPECT_EQ(Format("DD/MM hh:mm", lateNight), "06/01 07:30");
}

TEST(FormatEngine, CoercionFailuresPassOut) {
    CFormatEngine timeRule = EngineFor("0.00 m");
    std::string text;
    CValue::EOrigReprHint hint;
    EXPECT_THROW(timeRule.Apply(CValue(1.5), text, hint), nvldata::CValueCoerceTimeException);
    CFormatEngine dateRule = EngineFor("DD/MM/YYYY");
    EXPECT_THROW(dateRule.Apply(CValue(std::int32_t{5}), text, hint),
                 nvldata::CValueCoerceDateException);
    CFormatEngine dateTimeRule = EngineFor("DD hh");
    EXPECT_THROW(dateTimeRule.Apply(CValue(date(2024, 1, 5)), text, hint),
                 nvldata::CValueCoerceDateTimeException);
    const std::string badZone = "not a zone";
    EXPECT_THROW(dateTimeRule.Apply(FridayAfternoon(), text, hint, &badZone),
                 nvldata::CValueCoerceDateTimeException);

    // Special values have no calendar fields.
    try {
        dateRule.Apply(CValue(date(boost::date_time::not_a_date_time)), text, hint);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "tm unable to handle not-a-date-time value");
    }
    EXPECT_THROW(
        dateTimeRule.Apply(CValue(local_date_time(boost::date_time::pos_infin)), text, hint),
        std::out_of_range);
    CFormatEngine clock = EngineFor("hh:mm");
    EXPECT_THROW(clock.Apply(CValue(time_duration(boost::date_time::not_a_date_time)), text, hint),
                 std::out_of_range);
}

TEST(FormatEngine, LeavesTheValueAlone) {
    const CValue text = Ascii("2024-01-31");
    const std::int64_t stamp = text.GetTimestamp();
    Format("DD/MM/YYYY", text);
    EXPECT_EQ(text.GetType(), CValue::type_String);
    EXPECT_EQ(text.GetRawString(), "2024-01-31");
    EXPECT_EQ(text.GetTimestamp(), stamp);

    const CValue friday = FridayAfternoon();
    Format("hh:mm Z", friday, c_eastern);
    EXPECT_EQ(friday.GetRawString(), "2024-Jan-05 14:03:07.250000 UTC");
}

TEST(FormatEngine, EngineKeepsItsOwnRule) {
    CFormatConfig config("0.00");
    CFormatEngine engine;
    engine.SetRule(config.GetFormatRule());
    EXPECT_TRUE(engine.IsNumericRule());
    config.SetInputString("hh:mm");
    std::string text;
    CValue::EOrigReprHint hint;
    engine.Apply(CValue(2.5), text, hint);
    EXPECT_EQ(text, "2.50");
    CFormatEngine copy = engine;
    text.clear();
    copy.Apply(CValue(3.0), text, hint);
    EXPECT_EQ(text, "3.00");
}

}  // namespace
