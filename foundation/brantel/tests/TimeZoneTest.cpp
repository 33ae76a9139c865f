#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLTimeZone.h"
#include "time/TimeZoneDB.h"
#include "time/TimeZoneInformation.h"

namespace {

using btl::TimeZoneInformation;
using btl::TimeZoneTransition;

std::string Abbreviation(const std::string& name, bool daylight) {
    std::string out = "untouched";
    const bool found = btl::GetTimeZoneAbbreviation(name, out, daylight);
    EXPECT_EQ(found, out != "untouched") << name;
    return out;
}

TEST(TimeZoneAbbreviations, Lookup) {
    struct Case {
        const char* name;
        bool daylight;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Pacific", true, "PDT"},
        {"Pacific", false, "PST"},
        {"Pacific Standard Time (Mexico)", true, "PDT"},
        {"Tokyo", true, "untouched"},
        {"Tokyo", false, "JST"},
        {"pacific", true, "untouched"},
        {"Pacific ", false, "untouched"},
        {"", false, "untouched"},
        {"AUS Eastern", false, "EST"},
        {"AUS Eastern", true, "EST"},
        {"Sydney Standard Time", true, "EST"},
        {"Tasmania", false, "EST"},
        {"Cen. Australia", false, "CST"},
        {"Cen. Australia", true, "CST"},
        {"Eastern Standard Time", true, "EDT"},
        {"GMT Standard Time", true, "BST"},
        {"Greenwich", true, "untouched"},
        {"Coordinated Universal Time", false, "UTC"},
        {"Mexico Standard Time 2", true, "MDT"},
        {"W. Europe", true, "CEST"},
        {"Ekaterinburg Standard Time", true, "YEKST"},
        {"West Pacific", false, "ChST"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Abbreviation(c.name, c.daylight), c.expected)
            << c.name << (c.daylight ? " daylight" : " standard");
    }
}

TEST(TimeZoneAbbreviations, TableIsBuiltOnDemandAndRebuiltAfterRelease) {
    EXPECT_EQ(btl::CTimeZoneDB::Instance()->Size(), 159u);
    const btl::CTimeZoneDB* first = btl::CTimeZoneDB::Instance();
    EXPECT_EQ(first, btl::CTimeZoneDB::Instance());
    btl::ReleaseTimeZoneDB();
    btl::ReleaseTimeZoneDB();  // releasing twice is harmless
    EXPECT_EQ(Abbreviation("Alaskan", true), "AKDT");
    EXPECT_EQ(btl::CTimeZoneDB::Instance()->Size(), 159u);
}

TimeZoneInformation Zone(int bias, const char* standardName, const char* daylightName = "",
                         int daylightBias = 0, TimeZoneTransition daylightStart = {},
                         TimeZoneTransition standardStart = {}) {
    TimeZoneInformation zone;
    zone.bias = bias;
    zone.standardName = standardName;
    zone.daylightName = daylightName;
    zone.daylightBias = daylightBias;
    zone.daylightDate = daylightStart;
    zone.standardDate = standardStart;
    zone.hasDaylight = *daylightName != '\0';
    return zone;
}

std::string Rule(const TimeZoneInformation& zone) {
    std::string out = "untouched";
    btl::FormatTimeZonePosixString(zone, out);
    return out;
}

TEST(TimeZoneRuleText, FromZoneInformation) {
    struct Case {
        TimeZoneInformation zone;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {Zone(0, "GMT Standard Time", "GMT Daylight Time", -60, {3, 5, 0, 60}, {10, 5, 0, 120}),
         "GMT00:00BST1:00,M3.5.0/01:00,M10.5.0/02:00"},
        {Zone(300, "Eastern Standard Time", "Eastern Daylight Time", -60, {3, 2, 0, 120},
              {11, 1, 0, 120}),
         "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {Zone(-330, "India Standard Time"), "IST05:30"},
        {Zone(210, "Newfoundland Standard Time", "Newfoundland Daylight Time", -60, {3, 2, 0, 120},
              {11, 1, 0, 120}),
         "NST-3:30NDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {Zone(120, "Mid-Atlantic Standard Time", "Mid-Atlantic Daylight Time", -60, {3, 5, 0, 120},
              {9, 5, 0, 120}),
         "GST-2:00MidAtlanticDaylightTime1:00,M3.5.0/02:00,M9.5.0/02:00"},
        {Zone(-600, "Some Zone Standard Time", "Some Zone Daylight Time", -60, {10, 1, 0, 120},
              {4, 1, 0, 180}),
         "SomeZoneStandardTime10:00SomeZoneDaylightTime1:00,M10.1.0/02:00,M4.1.0/03:00"},
        {Zone(-540, "Tokyo Standard Time"), "JST09:00"},
        {Zone(600, "Hawaiian Standard Time"), "HST-10:00"},
        {Zone(0, "Coordinated Universal Time"), "UTC00:00"},
        // Without a standard name there are no abbreviations.
        {Zone(-60, "", "Some Daylight Time", -60, {3, 5, 0, 120}, {10, 5, 0, 180}),
         "01:001:00,M3.5.0/02:00,M10.5.0/03:00"},
        // Less than an hour west of Greenwich keeps its sign.
        {Zone(30, "Half West"), "HalfWest-00:30"},
        {Zone(-30, "Half East"), "HalfEast00:30"},
        // Half-hour daylight saving, and the transition times the zone database allows.
        {Zone(-630, "LHST", "LHDT", -30, {10, 1, 0, 120}, {4, 1, 0, 120}),
         "LHST10:30LHDT0:30,M10.1.0/02:00,M4.1.0/02:00"},
        {Zone(120, "WGT", "WGST", -60, {3, 5, 0, -60}, {10, 5, 0, 0}),
         "WGT-2:00WGST1:00,M3.5.0/-1:00,M10.5.0/00:00"},
        {Zone(-120, "IST", "IDT", -60, {3, 4, 4, 26 * 60}, {10, 5, 0, 120}),
         "IST02:00IDT1:00,M3.4.4/26:00,M10.5.0/02:00"},
        // Negative daylight saving (winter time as the "daylight" period).
        {Zone(-60, "IST", "GMT", 60, {10, 5, 0, 120}, {3, 5, 0, 60}),
         "IST01:00GMT-1:00,M10.5.0/02:00,M3.5.0/01:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rule(c.zone), c.expected);
}

}  // namespace
