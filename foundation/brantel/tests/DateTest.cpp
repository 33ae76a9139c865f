#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Brantel/BTLDate.h"

namespace {

using btl::BTLDate;

std::string Text(const BTLDate& date) {
    std::string out = "untouched";
    date.ToString(out);
    return out;
}

TEST(BTLDate, NullDate) {
    BTLDate date;
    EXPECT_TRUE(date.IsNull());
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(date.GetDay(), -1);
    EXPECT_EQ(date.GetMonth(), -1);
    EXPECT_EQ(date.GetYear(), -1);
    EXPECT_EQ(Text(date), "untouched");
    EXPECT_EQ(date, BTLDate());

    BTLDate set(5, 3, 2024);
    EXPECT_FALSE(set.IsNull());
    set.SetNull();
    EXPECT_EQ(set, BTLDate(-1, -1, -1));
    // Only the day decides whether a date is null.
    EXPECT_TRUE(BTLDate(-1, 3, 2024).IsNull());
    EXPECT_FALSE(BTLDate(1, -1, -1).IsNull());
}

TEST(BTLDate, Validity) {
    struct Case {
        int day, month, year;
        bool valid;
    };
    const std::vector<Case> cases = {
        {29, 2, 2000, true},  {29, 2, 2024, true},  {29, 2, 1900, false},  {29, 2, 2023, false},
        {28, 2, 2023, true},  {30, 2, 2024, false}, {31, 4, 2024, false},  {30, 4, 2024, true},
        {31, 6, 2024, false}, {31, 9, 2024, false}, {31, 11, 2024, false}, {31, 12, 2024, true},
        {0, 1, 2024, false},  {32, 1, 2024, false}, {1, 0, 2024, false},   {1, 13, 2024, false},
        {31, 1, 2024, true},  {1, 1, 0, true},      {15, 6, -44, true},    {1, 1, 100000, true},
        {-1, -1, -1, false},  {29, 2, 1600, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BTLDate(c.day, c.month, c.year).IsValid(), c.valid)
            << c.day << "." << c.month << "." << c.year;
    }
}

TEST(BTLDate, OrderingComparesYearThenMonthThenDay) {
    const BTLDate a(31, 12, 2023), b(1, 1, 2024), c(2, 1, 2024), d(1, 2, 2024);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(c < d);
    EXPECT_TRUE(d > a);
    EXPECT_TRUE(b <= b);
    EXPECT_TRUE(b >= b);
    EXPECT_FALSE(b < b);
    EXPECT_FALSE(b > b);
    EXPECT_TRUE(b <= c);
    EXPECT_FALSE(c <= b);
    EXPECT_TRUE(c >= b);
    EXPECT_TRUE(b != c);
    EXPECT_TRUE(BTLDate(1, 1, 2024) == b);
    // Null dates order before every date of a positive year.
    EXPECT_TRUE(BTLDate() < a);
}

TEST(BTLDate, SetTakesTheDayMonthAndYearOfATimeRecord) {
    btl::SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 5;
    time.wHour = 14;
    BTLDate date;
    date.Set(time);
    EXPECT_EQ(date, BTLDate(5, 3, 2024));
}

TEST(BTLDate, SetNowGivesAValidDate) {
    BTLDate date;
    date.SetNow();
    EXPECT_TRUE(date.IsValid());
    EXPECT_GE(date.GetYear(), 2024);
}

struct Move {
    BTLDate from;
    void (BTLDate::*op)(int);
    int count;
    BTLDate to;
};

TEST(BTLDate, CalendarArithmetic) {
    const std::vector<Move> moves = {
        {{31, 1, 2024}, &BTLDate::AdvanceToMonthEnd, 1, {29, 2, 2024}},
        {{15, 1, 2023}, &BTLDate::AdvanceToMonthEnd, 1, {28, 2, 2023}},
        {{10, 4, 2024}, &BTLDate::AdvanceToMonthEnd, 0, {30, 4, 2024}},
        {{10, 3, 2024}, &BTLDate::AdvanceToMonthEnd, -1, {29, 2, 2024}},
        {{30, 11, 2023}, &BTLDate::AdvanceToMonthEnd, 2, {31, 1, 2024}},
        {{31, 3, 2024}, &BTLDate::AdvanceToMonthEnd, -13, {28, 2, 2023}},
        {{31, 12, 2023}, &BTLDate::AdvanceByCalendarDays, 1, {1, 1, 2024}},
        {{1, 3, 2024}, &BTLDate::AdvanceByCalendarDays, -1, {29, 2, 2024}},
        {{1, 1, 2024}, &BTLDate::AdvanceByCalendarDays, 366, {1, 1, 2025}},
        {{3, 1, 2024}, &BTLDate::AdvanceByWeeks, -1, {27, 12, 2023}},
        {{22, 2, 2024}, &BTLDate::AdvanceByWeeks, 1, {29, 2, 2024}},
        {{5, 5, 2024}, &BTLDate::AdvanceToYearEnd, 0, {31, 12, 2024}},
        {{5, 5, 2024}, &BTLDate::AdvanceToYearEnd, -3, {31, 12, 2021}},
        {{}, &BTLDate::AdvanceToYearEnd, 0, {31, 12, -1}},
        {{30, 2, 2024}, &BTLDate::AdvanceToYearEnd, 1, {31, 12, 2025}},
    };
    for (size_t i = 0; i < moves.size(); ++i) {
        BTLDate date = moves[i].from;
        (date.*moves[i].op)(moves[i].count);
        EXPECT_EQ(date, moves[i].to) << "case " << i << ": " << Text(date);
    }
}

TEST(BTLDate, DayOfWeek) {
    EXPECT_EQ(BTLDate(1, 1, 2024).GetDayOfWeek(), 1);
    EXPECT_EQ(BTLDate(5, 3, 2024).GetDayOfWeek(), 2);
    EXPECT_EQ(BTLDate(31, 12, 2023).GetDayOfWeek(), 0);
    EXPECT_EQ(BTLDate(29, 2, 2000).GetDayOfWeek(), 2);
}

TEST(BTLDate, DatesOutsideTheCalendarThrowAndStayUnchanged) {
    struct Case {
        BTLDate from;
        void (BTLDate::*op)(int);
        int count;
    };
    const std::vector<Case> cases = {
        {{}, &BTLDate::AdvanceByCalendarDays, 1},
        {{30, 2, 2024}, &BTLDate::AdvanceByCalendarDays, 1},
        {{29, 2, 2023}, &BTLDate::AdvanceToMonthEnd, 0},
        {{0, 1, 2024}, &BTLDate::AdvanceByWeeks, 1},
        {{1, 13, 2024}, &BTLDate::AdvanceByWeeks, 1},
        {{1, 1, 1399}, &BTLDate::AdvanceByCalendarDays, 1},
        {{1, 1, 10000}, &BTLDate::AdvanceByCalendarDays, 1},
        // Would wrap into the calendar's range if handed over as a 16-bit number.
        {{1, 1, 65536 + 2024}, &BTLDate::AdvanceByCalendarDays, 1},
        {{1, 65536 + 1, 2024}, &BTLDate::AdvanceByCalendarDays, 1},
        {{65536 + 1, 1, 2024}, &BTLDate::AdvanceByCalendarDays, 1},
        // Results that leave the calendar's range.
        {{31, 12, 9999}, &BTLDate::AdvanceByCalendarDays, 1},
        {{1, 1, 1400}, &BTLDate::AdvanceByCalendarDays, -1},
        {{1, 1, 2024}, &BTLDate::AdvanceByCalendarDays, INT_MAX},
        {{1, 1, 2024}, &BTLDate::AdvanceByCalendarDays, INT_MIN},
        {{1, 1, 2024}, &BTLDate::AdvanceByWeeks, INT_MAX},
        {{1, 1, 2024}, &BTLDate::AdvanceByWeeks, INT_MIN},
        {{15, 12, 9999}, &BTLDate::AdvanceToMonthEnd, 1},
        {{15, 1, 1400}, &BTLDate::AdvanceToMonthEnd, -1},
        {{1, 1, 2024}, &BTLDate::AdvanceToMonthEnd, INT_MAX},
        {{1, 1, 2024}, &BTLDate::AdvanceToMonthEnd, INT_MIN},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        BTLDate date = cases[i].from;
        EXPECT_THROW((date.*cases[i].op)(cases[i].count), std::out_of_range) << "case " << i;
        EXPECT_EQ(date, cases[i].from) << "case " << i;
    }
    EXPECT_THROW(BTLDate(31, 4, 2024).GetDayOfWeek(), std::out_of_range);
    EXPECT_THROW(BTLDate().GetDayOfWeek(), std::out_of_range);
}

TEST(BTLDate, FixedTextForm) {
    EXPECT_EQ(Text(BTLDate(1, 1, 2024)), "01 Jan 2024");
    EXPECT_EQ(Text(BTLDate(5, 3, 2024)), "05 Mar 2024");
    EXPECT_EQ(Text(BTLDate(31, 12, 999)), "31 Dec 0999");
    EXPECT_EQ(Text(BTLDate(29, 2, 2023)), "untouched");
    EXPECT_EQ(Text(BTLDate(1, 13, 2024)), "untouched");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(Text(BTLDate(10, m, 2024)), std::string("10 ") + months[m - 1] + " 2024");
    }
}

}  // namespace
