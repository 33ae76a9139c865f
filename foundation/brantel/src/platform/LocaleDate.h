#pragma once

// The user's locale as dates need it: the order of the date fields (as the locale information
// "iDate" gives it: 0 = month-day-year, 1 = day-month-year, 2 = year-month-day) and the short
// and long date text forms. Both come from the C library's locale data (LC_TIME of the
// environment, nl_langinfo(D_FMT)); the field order can be overridden by a hook that the
// registry layer installs.

#include <clocale>
#include <cstdint>
#include <string>

namespace btl::platform {

inline constexpr int kDateOrderMDY = 0;
inline constexpr int kDateOrderDMY = 1;
inline constexpr int kDateOrderYMD = 2;
inline constexpr int kDateOrderUnknown = -1;

// A source of the user's date order that takes precedence over the locale data (the registry
// value of the user's regional settings). Sets `order` and returns true when it has a value.
using DateOrderOverride = bool (*)(int& order);

// Installs (or, with nullptr, removes) the override. Install it before the first date is
// decoded: the decoder reads the order once per process.
void SetLocaleDateOrderOverride(DateOrderOverride hook);

// The user's date order: the override's value when it has one, else the order of the fields
// in the locale's date format; kDateOrderUnknown when that order is none of the three.
int GetUserLocaleDateOrder();

// The order of day, month and year in a strftime date format (the first conversion of each
// kind counts; %D and %F count as their expansions); kDateOrderUnknown when one is missing or
// the order is none of the three.
int DateOrderOfFormat(const char* format);

// The short date pattern made from a locale's date format: two-digit years become four-digit
// years (%y -> %Y, %D -> %m/%d/%Y) so that short dates keep the century.
std::string ShortDatePattern(const char* localeDateFormat);

// The long date pattern for a date order: weekday and month names with the four-digit year.
std::string LongDatePattern(int dateOrder);

// Formats a date with a strftime pattern in the given locale; false (and `out` untouched)
// when the text does not fit 256 bytes or is empty.
bool FormatDateWithPattern(int day, int month, int year, const std::string& pattern,
                           locale_t locale, std::string& out);

// The date in a locale's short (DATE_SHORTDATE) or long (DATE_LONGDATE) form. The locale is
// a Windows locale identifier: the user and system defaults read the environment, a few
// common identifiers map to their installed locales. False when the locale is not available.
bool FormatLocaleDate(int day, int month, int year, uint32_t localeId, uint32_t flags,
                      std::string& out);

}  // namespace btl::platform
