#include "Brantel/BTLDate.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <limits>

#include "Brantel/BTLStringUtils.h"
#include "platform/LocaleDate.h"
#include "time/DateCalendar.h"

namespace btl {
namespace {

namespace greg = boost::gregorian;

constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The calendar's own field types hold unsigned 16-bit values; a larger int would wrap into
// the valid range, so the fields are range-checked before they are handed over.
greg::date ToCalendar(int day, int month, int year) {
    if (day < 1 || day > 31) throw greg::bad_day_of_month();
    if (month < 1 || month > 12) throw greg::bad_month();
    if (year < 0 || year > std::numeric_limits<unsigned short>::max()) throw greg::bad_year();
    return greg::date(greg::greg_year(static_cast<unsigned short>(year)),
                      greg::greg_month(static_cast<unsigned short>(month)),
                      greg::greg_day(static_cast<unsigned short>(day)));
}

// Converting a calendar date back to its fields throws when the result left the calendar's
// range, so the fields are written only once the result is known to be good.
void FromCalendar(const greg::date& date, int32_t& day, int32_t& month, int32_t& year) {
    if (date.is_special()) throw greg::bad_year();
    const greg::date::ymd_type ymd = date.year_month_day();
    day = ymd.day;
    month = ymd.month;
    year = ymd.year;
}

}  // namespace

bool BTLDate::IsValid() const {
    if (m_month < 1 || m_month > 12 || m_day < 1 || m_day > 31) return false;
    if (m_day <= 28) return true;
    return calendar::IsValidDayOfMonth(m_day, m_month, m_year);
}

void BTLDate::SetNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    Set(now);
}

int BTLDate::GetDayOfWeek() const {
    return ToCalendar(m_day, m_month, m_year).day_of_week().as_number();
}

void BTLDate::AdvanceToMonthEnd(int months) {
    const greg::date moved = ToCalendar(m_day, m_month, m_year) + greg::months(months);
    FromCalendar(moved.end_of_month(), m_day, m_month, m_year);
}

void BTLDate::AdvanceByWeeks(int weeks) {
    // Seven times the count in 64 bits, so that no multiplication overflows; the calendar
    // rejects what lies outside its range.
    const greg::date moved =
        ToCalendar(m_day, m_month, m_year) + greg::days(static_cast<int64_t>(weeks) * 7);
    FromCalendar(moved, m_day, m_month, m_year);
}

void BTLDate::AdvanceByCalendarDays(int days) {
    FromCalendar(ToCalendar(m_day, m_month, m_year) + greg::days(days), m_day, m_month, m_year);
}

void BTLDate::ToString(std::string& out) const {
    if (!IsValid()) return;
    FormatString(out, "%02d %s %04d", m_day, kMonthAbbreviations[m_month - 1], m_year);
}

void BTLDate::Stream(IBTLOutStream& out) const {
    out.WriteInt(m_day);
    out.WriteInt(m_month);
    out.WriteInt(m_year);
}

void BTLDate::Stream(IBTLInStream& in) {
    int32_t day = 0, month = 0, year = 0;
    in.ReadInt(day);
    in.ReadInt(month);
    in.ReadInt(year);
    m_day = day;
    m_month = month;
    m_year = year;
}

void BTLDate::ToShortDate(std::string& out, uint32_t locale) const {
    ToNLSDateFormat(locale, DATE_SHORTDATE, out);
}

void BTLDate::ToLongDate(std::string& out, uint32_t locale) const {
    ToNLSDateFormat(locale, DATE_LONGDATE, out);
}

void BTLDate::ToNLSDateFormat(uint32_t locale, uint32_t flags, std::string& out) const {
    if (!IsValid()) return;
    if (!platform::FormatLocaleDate(m_day, m_month, m_year, locale, flags, out)) out.clear();
}

}  // namespace btl
