#include <gtest/gtest.h>

#include <boost/date_time/local_time/local_time.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Brantel/BTLTimeZone.h"
#include "PlexaroTesting/TempInstallation.h"
#include "ScopedTz.h"
#include "platform/LocalTimeZone.h"
#include "time/TimeZoneInformation.h"

namespace {

namespace fs = std::filesystem;
namespace platform = btl::platform;
using btl::TimeZoneInformation;

const char* const kZoneInfo = "/usr/share/zoneinfo";

using btltest::ScopedTz;

std::string RuleTextOf(const std::string& posixRule, int year = 2025) {
    TimeZoneInformation zone;
    if (!platform::ParsePosixTimeZoneRule(posixRule, year, zone)) return "<malformed>";
    std::string out;
    btl::FormatTimeZonePosixString(zone, out);
    return out;
}

TEST(LocalTimeZone, PosixRulesBecomeRuleTexts) {
    struct Case {
        const char* rule;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"EST5EDT,M3.2.0,M11.1.0", "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {"GMT0BST,M3.5.0/1,M10.5.0", "GMT00:00BST1:00,M3.5.0/01:00,M10.5.0/02:00"},
        {"JST-9", "JST09:00"},
        {"UTC0", "UTC00:00"},
        {"IST-5:30", "IST05:30"},
        {"NST3:30NDT,M3.2.0,M11.1.0", "NST-3:30NDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", "AEST10:00AEDT1:00,M10.1.0/02:00,M4.1.0/03:00"},
        {"<+04>-4", "LST04:00"},
        // Transitions outside 00:00..23:59 move to the day and time they fall on in 2025: the
        // last Sunday of March 2025 at -1:00 is Saturday 29 March at 23:00; the fourth
        // Thursday at 26:00 is Friday 28 March at 02:00; the first Saturday of September and
        // April at 24:00 are the first Sundays.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "LST-2:00LDT1:00,M3.5.6/23:00,M10.5.0/00:00"},
        {"IST-2IDT,M3.4.4/26,M10.5.0", "IST02:00IDT1:00,M3.4.5/02:00,M10.5.0/02:00"},
        {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", "LST-4:00LDT1:00,M9.1.0/00:00,M4.1.0/00:00"},
        {"ABC3DEF,M3.2.0/-0:30,M11.1.0/167", "ABC-3:00DEF1:00,M3.2.6/23:30,M11.2.6/23:00"},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", "IST01:00GMT-1:00,M10.5.0/02:00,M3.5.0/01:00"},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "LST10:30LDT0:30,M10.1.0/02:00,M4.1.0/02:00"},
        {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
         "LST12:45LDT1:00,M9.5.0/02:45,M4.1.0/03:45"},
        {"+0030", "<malformed>"},
        // Without transitions the C library's default rules apply.
        {"EST5EDT", "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {"EST5EDT4", "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        // Days of the year fall on a month, week and weekday of the given year: J79 at 24:00
        // is Friday 21 March 2025 at 00:00, day 263 counted from 0 at 24:00 is Monday 22
        // September.
        {"IRST-3:30IRDT,J79/24,263/24", "IRST03:30IRDT1:00,M3.3.5/00:00,M9.4.1/00:00"},
        {"ABC-1DEF,J365,J1", "ABC01:00DEF1:00,M12.5.3/02:00,M1.1.3/02:00"},
        {"", "<malformed>"},
        {"EST", "<malformed>"},
        {"5EST", "<malformed>"},
        {"EST5EDT,M3.2.0", "<malformed>"},
        {"EST5EDT,M13.2.0,M11.1.0", "<malformed>"},
        {"EST5EDT,M3.6.0,M11.1.0", "<malformed>"},
        {"EST5EDT,M3.2.7,M11.1.0", "<malformed>"},
        {"EST5EDT,J0,J365", "<malformed>"},
        {"EST5EDT,M3.2.0/200,M11.1.0", "<malformed>"},
        {"EST25", "<malformed>"},
        {"EST5:60", "<malformed>"},
        {"<+04-4", "<malformed>"},
        {"<>-4", "<malformed>"},
        {"EST5EDT,M3.2.0,M11.1.0x", "<malformed>"},
    };
    for (const Case& c : cases) EXPECT_EQ(RuleTextOf(c.rule), c.expected) << c.rule;

    // In a leap year J60 is still 1 March and day 59 counted from 0 is 29 February; the first
    // Sunday of March 2026 at -1:00 falls in February.
    EXPECT_EQ(RuleTextOf("A0B,J60,59", 2024), "A00:00B1:00,M3.1.5/02:00,M2.5.4/02:00");
    EXPECT_EQ(RuleTextOf("A0B,M3.1.0/-1,M10.5.0", 2026), "A00:00B1:00,M2.4.6/23:00,M10.5.0/02:00");
}

TEST(LocalTimeZone, FootersOfTzifFiles) {
    std::string rule;
    ASSERT_TRUE(platform::ReadTzifFooter(std::string(kZoneInfo) + "/America/New_York", rule));
    EXPECT_EQ(rule, "EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(platform::ReadTzifFooter(std::string(kZoneInfo) + "/Asia/Tokyo", rule));
    EXPECT_EQ(rule, "JST-9");

    plexaro::testing::TempInstallation install;
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(install.Path(name), std::ios::binary) << bytes;
        return install.Path(name).string();
    };
    const std::string header = std::string("TZif2") + std::string(39, '\0');
    rule = "kept";
    EXPECT_FALSE(platform::ReadTzifFooter(install.Path("missing").string(), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(write("empty", ""), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(write("text", std::string(60, 'x') + "\nUTC0\n"), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(
        write("v1", std::string("TZif") + std::string(40, '\0') + "\nUTC0\n"), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(write("nofooter", header + "\n\n"), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(write("unterminated", header + "\nUTC0"), rule));
    EXPECT_FALSE(platform::ReadTzifFooter(write("binary", header + "\nUT\x01"
                                                                   "C0\n"),
                                          rule));
    EXPECT_FALSE(platform::ReadTzifFooter(
        write("huge", header + std::string(2 << 20, '\0') + "\nUTC0\n"), rule));
    EXPECT_EQ(rule, "kept");
    ASSERT_TRUE(platform::ReadTzifFooter(write("good", header + "\nABC-3\n"), rule));
    EXPECT_EQ(rule, "ABC-3");
}

TEST(LocalTimeZone, SourcesOfTheLocalZone) {
    plexaro::testing::TempInstallation install;
    fs::create_directories(install.Path("zoneinfo/Asia"));
    fs::copy_file(std::string(kZoneInfo) + "/Asia/Tokyo", install.Path("zoneinfo/Asia/Tokyo"));
    fs::copy_file(std::string(kZoneInfo) + "/Europe/London", install.Path("localtime"));
    std::ofstream(install.Path("timezone")) << "  Asia/Tokyo \n";

    platform::TimeZoneSources sources;
    sources.zoneInfoDir = install.Path("zoneinfo").string();
    sources.localTimePath = install.Path("localtime").string();
    sources.timeZoneNamePath = install.Path("timezone").string();

    struct Case {
        std::optional<std::string> tz;
        bool withLocalTime;
        std::optional<std::string> rule;
    };
    const std::string absolute = install.Path("localtime").string();
    const std::vector<Case> cases = {
        {std::nullopt, true, "GMT0BST,M3.5.0/1,M10.5.0"},
        {std::nullopt, false, "JST-9"},
        {"", true, "UTC0"},
        {":", true, "UTC0"},
        {"Asia/Tokyo", true, "JST-9"},
        {":Asia/Tokyo", true, "JST-9"},
        {":" + absolute, true, "GMT0BST,M3.5.0/1,M10.5.0"},
        {absolute, true, "GMT0BST,M3.5.0/1,M10.5.0"},
        {"EST5EDT,M3.2.0,M11.1.0", true, "EST5EDT,M3.2.0,M11.1.0"},
        {":Europe/Nowhere", true, std::nullopt},
    };
    for (const Case& c : cases) {
        sources.tz = c.tz;
        if (!c.withLocalTime) sources.localTimePath = install.Path("nothing").string();
        std::string rule;
        const bool found = platform::FindLocalTimeZoneRule(sources, rule);
        EXPECT_EQ(found ? std::optional<std::string>(rule) : std::nullopt, c.rule)
            << (c.tz ? *c.tz : "(no TZ)");
        sources.localTimePath = install.Path("localtime").string();
    }
    sources.tz.reset();
    sources.localTimePath = install.Path("nothing").string();
    sources.timeZoneNamePath = install.Path("nothing").string();
    std::string rule;
    EXPECT_FALSE(platform::FindLocalTimeZoneRule(sources, rule));
}

TEST(LocalTimeZone, RuleTextOfTheProcessZone) {
    struct Case {
        const char* tz;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"America/New_York", "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {":America/Los_Angeles", "PST-8:00PDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
        {"Europe/London", "GMT00:00BST1:00,M3.5.0/01:00,M10.5.0/02:00"},
        {"Europe/Berlin", "CET01:00CEST1:00,M3.5.0/02:00,M10.5.0/03:00"},
        {"Asia/Tokyo", "JST09:00"},
        {"Asia/Kolkata", "IST05:30"},
        {"UTC", "UTC00:00"},
        {"", "UTC00:00"},
        {"EST5EDT,M3.2.0,M11.1.0", "EST-5:00EDT1:00,M3.2.0/02:00,M11.1.0/02:00"},
    };
    for (const Case& c : cases) {
        ScopedTz tz(c.tz);
        std::string out = "untouched";
        btl::GetLocalTimeZonePosixString(out);
        EXPECT_EQ(out, c.expected) << "TZ=" << c.tz;
    }
}

TEST(LocalTimeZone, UnreadableZoneFallsBackToTheCurrentOffset) {
    ScopedTz tz(":No/Such_Zone");
    std::string out;
    btl::GetLocalTimeZonePosixString(out);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(out.substr(out.size() - 5), "00:00") << out;
    EXPECT_EQ(tm.tm_gmtoff, 0);
}

// The rule text, read back by Boost date_time's POSIX time-zone parser, gives the same UTC
// offsets as the C library's own conversion from the zone file, at every sample of this year
// (transitions that the rule text cannot write as a rule for every year are given for this
// year).
TEST(LocalTimeZone, BoostReadsTheSameOffsetsAsTheCLibrary) {
    namespace pt = boost::posix_time;
    namespace lt = boost::local_time;
    const char* zones[] = {
        "America/New_York",    "America/Los_Angeles", "America/St_Johns", "America/Havana",
        "America/Sao_Paulo",   "America/Nuuk",        "America/Santiago", "Europe/London",
        "Europe/Berlin",       "Europe/Dublin",       "Asia/Tokyo",       "Asia/Kolkata",
        "Asia/Kathmandu",      "Asia/Dubai",          "Asia/Jerusalem",   "Australia/Sydney",
        "Australia/Lord_Howe", "Pacific/Auckland",    "Pacific/Chatham",  "UTC",
    };
    for (const char* name : zones) {
        ScopedTz tz(name);
        std::string text;
        btl::GetLocalTimeZonePosixString(text);
        lt::time_zone_ptr zone(new lt::posix_time_zone(text));
        int mismatches = 0;
        const pt::ptime epoch(boost::gregorian::date(1970, 1, 1));
        const int year = pt::second_clock::universal_time().date().year();
        for (pt::ptime utc(boost::gregorian::date(year, 1, 1)); utc.date().year() == year;
             utc += pt::minutes(367 * 15)) {
            const std::time_t t = (utc - epoch).total_seconds();
            std::tm tm{};
            localtime_r(&t, &tm);
            const lt::local_date_time local(utc, zone);
            const long boostOffset = (local.local_time() - utc).total_seconds();
            if (boostOffset != tm.tm_gmtoff && ++mismatches <= 3) {
                ADD_FAILURE() << name << " (" << text << ") at " << pt::to_simple_string(utc)
                              << ": " << boostOffset << " against " << tm.tm_gmtoff;
            }
        }
    }
}

}  // namespace
