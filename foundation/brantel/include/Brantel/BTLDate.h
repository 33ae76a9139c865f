#pragma once

// The calendar date of the whole system: day, month and year held as plain integers, with a
// null state (all fields -1), Gregorian validation, ordering, calendar arithmetic, a fixed
// English text form, locale text forms and a 12-byte binary form (day, month, year, each a
// signed 32-bit little-endian integer).

#include <cstdint>
#include <string>

#include "Brantel/BTLPersist.h"
#include "Brantel/BTLSystemTime.h"

namespace btl {

// Locale identifiers and date-format flags of the locale text forms.
inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr uint32_t LOCALE_INVARIANT = 0x007F;
inline constexpr uint32_t DATE_SHORTDATE = 0x0001;
inline constexpr uint32_t DATE_LONGDATE = 0x0002;

class BTLDate : public IBTLPersist {
public:
    // A null date.
    BTLDate() : m_day(-1), m_month(-1), m_year(-1) {}
    // Stores the three values unchecked.
    BTLDate(int day, int month, int year) : m_day(day), m_month(month), m_year(year) {}
    BTLDate(const BTLDate&) = default;
    BTLDate& operator=(const BTLDate&) = default;

    int GetDay() const { return m_day; }
    int GetMonth() const { return m_month; }
    int GetYear() const { return m_year; }

    bool operator==(const BTLDate& other) const {
        return m_day == other.m_day && m_month == other.m_month && m_year == other.m_year;
    }
    bool operator!=(const BTLDate& other) const { return !(*this == other); }
    // Ordering by year, then month, then day, on the raw fields (null and invalid dates too).
    bool operator<(const BTLDate& other) const {
        if (m_year != other.m_year) return m_year < other.m_year;
        if (m_month != other.m_month) return m_month < other.m_month;
        return m_day < other.m_day;
    }
    bool operator>(const BTLDate& other) const { return other < *this; }
    bool operator<=(const BTLDate& other) const { return !(*this > other); }
    bool operator>=(const BTLDate& other) const { return !(*this < other); }

    // True when the day is -1.
    bool IsNull() const { return m_day == -1; }
    void SetNull() { m_day = m_month = m_year = -1; }
    // Gregorian validity of day and month; any year passes.
    bool IsValid() const;

    void Set(const SYSTEMTIME& time) {
        m_day = time.wDay;
        m_month = time.wMonth;
        m_year = time.wYear;
    }
    // Today's date in the local time zone.
    void SetNow();

    // The calendar operations below need a date that exists in the years 1400..9999. Otherwise
    // they throw the calendar's out-of-range errors (derived from std::out_of_range) and leave
    // the date unchanged. Negative counts move the date backwards.

    // 0 = Sunday .. 6 = Saturday.
    int GetDayOfWeek() const;
    // The last day of the month that lies `months` months after this date's month.
    void AdvanceToMonthEnd(int months);
    void AdvanceByWeeks(int weeks);
    void AdvanceByCalendarDays(int days);

    // 31 December of year + `years`; does not use the calendar and never throws, also on a
    // null or invalid date.
    void AdvanceToYearEnd(int years) {
        m_day = 31;
        m_month = 12;
        // Wraps instead of overflowing: the year is stored unchecked.
        m_year = static_cast<int32_t>(static_cast<uint32_t>(m_year) + static_cast<uint32_t>(years));
    }

    // The text forms replace `out` only for a valid date; an invalid date leaves it untouched.
    // Fixed English form "05 Mar 2024".
    void ToString(std::string& out) const;
    // The locale's short / long date form; `out` becomes empty when the locale is unknown.
    void ToShortDate(std::string& out, uint32_t locale) const;
    void ToLongDate(std::string& out, uint32_t locale) const;
    void ToNLSDateFormat(uint32_t locale, uint32_t flags, std::string& out) const;

    // Day, month, year: WriteInt each. Reading assigns the fields only when all three were
    // read; a short stream throws btl::BTLBufferUnderrunException and leaves the date as it was.
    void Stream(IBTLOutStream& out) const override;
    void Stream(IBTLInStream& in) override;

private:
    int32_t m_day;
    int32_t m_month;
    int32_t m_year;
};

// Reads a date out of free text. The month may be an English month name (full or three
// letters, any case); the order of the numeric fields comes from the user's locale, read once
// per process. `hasDay` says whether the text carries a day (else the day is 1). True when a
// valid date was decoded; the outputs keep what was decoded also when false.
bool DecodeDateString(const char* text, int& day, int& month, int& year, bool hasDay);

}  // namespace btl
