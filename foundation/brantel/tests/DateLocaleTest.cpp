#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <cstdlib>
#include <string>
#include <vector>

#include "Brantel/BTLDate.h"
#include "Brantel/BTLLocaleDate.h"
#include "platform/LocaleDate.h"

namespace {

using btl::BTLDate;
namespace platform = btl::platform;

// Runs the test in the C library's default locale whatever the environment holds.
class DateLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    void TearDown() override { platform::SetLocaleDateOrderOverride(nullptr); }
};

TEST_F(DateLocaleTest, ShortAndLongFormsInTheDefaultLocale) {
    std::string out = "untouched";
    BTLDate(5, 3, 2024).ToShortDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "03/05/2024");
    BTLDate(5, 3, 2024).ToLongDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "Tuesday, March 5, 2024");
    BTLDate(29, 2, 2000).ToNLSDateFormat(btl::LOCALE_INVARIANT, btl::DATE_SHORTDATE, out);
    EXPECT_EQ(out, "02/29/2000");
}

TEST_F(DateLocaleTest, InvalidDatesLeaveTheTextAndUnknownLocalesEmptyIt) {
    std::string out = "untouched";
    BTLDate().ToShortDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "untouched");
    BTLDate(31, 4, 2024).ToLongDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "untouched");
    BTLDate(5, 3, 2024).ToShortDate(out, 0x12345);
    EXPECT_EQ(out, "");
}

TEST_F(DateLocaleTest, DateOrderOfLocaleFormats) {
    struct Case {
        const char* format;
        int order;
    };
    const std::vector<Case> cases = {
        {"%m/%d/%y", platform::kDateOrderMDY},  {"%d/%m/%Y", platform::kDateOrderDMY},
        {"%d.%m.%Y", platform::kDateOrderDMY},  {"%Y-%m-%d", platform::kDateOrderYMD},
        {"%D", platform::kDateOrderMDY},        {"%F", platform::kDateOrderYMD},
        {"%e %B %Y", platform::kDateOrderDMY},  {"%Y年%m月%d日", platform::kDateOrderYMD},
        {"%Ey/%m/%d", platform::kDateOrderYMD}, {"%-d/%-m/%Y", platform::kDateOrderDMY},
        {"%b %d", platform::kDateOrderUnknown}, {"%d/%Y/%m", platform::kDateOrderUnknown},
        {"", platform::kDateOrderUnknown},      {"%", platform::kDateOrderUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DateOrderOfFormat(c.format), c.order) << c.format;
}

TEST_F(DateLocaleTest, ShortPatternsKeepTheCentury) {
    EXPECT_EQ(platform::ShortDatePattern("%d/%m/%y"), "%d/%m/%Y");
    EXPECT_EQ(platform::ShortDatePattern("%D"), "%m/%d/%Y");
    EXPECT_EQ(platform::ShortDatePattern("%Y-%m-%d"), "%Y-%m-%d");
    EXPECT_EQ(platform::ShortDatePattern("%%y %"), "%%y %");
}

TEST_F(DateLocaleTest, PatternsFormatWeekdaysAndDaysOfTheYear) {
    locale_t c = newlocale(LC_TIME_MASK, "C", nullptr);
    ASSERT_NE(c, nullptr);
    std::string out;
    ASSERT_TRUE(platform::FormatDateWithPattern(29, 2, 2000, "%a %j %d.%m.%Y", c, out));
    EXPECT_EQ(out, "Tue 060 29.02.2000");
    ASSERT_TRUE(platform::FormatDateWithPattern(1, 1, 1, "%A", c, out));
    EXPECT_EQ(out, "Monday");
    // The weekday agrees with the calendar across the centuries.
    namespace greg = boost::gregorian;
    for (greg::date d(1400, 1, 1); d.year() < 2400; d += greg::days(37)) {
        const auto ymd = d.year_month_day();
        ASSERT_TRUE(platform::FormatDateWithPattern(ymd.day, ymd.month, ymd.year, "%w %j", c, out));
        EXPECT_EQ(out, std::to_string(d.day_of_week().as_number()) + " " +
                           std::string(3 - std::to_string(d.day_of_year()).size(), '0') +
                           std::to_string(d.day_of_year()))
            << ymd.year << "-" << ymd.month.as_number() << "-" << ymd.day;
    }
    EXPECT_FALSE(platform::FormatDateWithPattern(1, 1, 2024, "", c, out));
    freelocale(c);
}

TEST_F(DateLocaleTest, TheOverrideDecidesTheDateOrder) {
    EXPECT_EQ(platform::GetUserLocaleDateOrder(), platform::kDateOrderMDY);
    platform::SetLocaleDateOrderOverride([](int& order) {
        order = 1;
        return true;
    });
    EXPECT_EQ(platform::GetUserLocaleDateOrder(), platform::kDateOrderDMY);
    platform::SetLocaleDateOrderOverride([](int& order) {
        order = 7;
        return true;
    });
    EXPECT_EQ(platform::GetUserLocaleDateOrder(), platform::kDateOrderUnknown);
    platform::SetLocaleDateOrderOverride([](int&) { return false; });
    EXPECT_EQ(platform::GetUserLocaleDateOrder(), platform::kDateOrderMDY);
}

TEST_F(DateLocaleTest, UserShortDateFormatFallsBackToTheCLocale) {
    EXPECT_EQ(btl::GetUserLocaleShortDateFormat(), "%m/%d/%y");
    // A locale that is not installed reads as the C library does: the "C" locale.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(btl::GetUserLocaleShortDateFormat(), "%m/%d/%y");
}

}  // namespace
