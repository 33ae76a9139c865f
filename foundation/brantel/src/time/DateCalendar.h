#pragma once

// Gregorian rules shared by the date's validation and the decoding of dates from text.

namespace btl::calendar {

inline bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Day 1..31, month 1..12, and the day exists in that month of that year.
inline bool IsValidDayOfMonth(int day, int month, int year) {
    static constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month - 1]) return false;
    return !(month == 2 && day == 29 && !IsLeapYear(year));
}

}  // namespace btl::calendar
