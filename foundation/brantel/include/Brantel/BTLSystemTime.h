#pragma once

// The calendar time record that dates, date-times, audit events and extract schedules take
// their fields from: eight unsigned 16-bit numbers in this order (16 bytes), the layout that
// stored files and messages carry.

#include <cstdint>

namespace btl {

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;      // 1 = January .. 12 = December
    uint16_t wDayOfWeek;  // 0 = Sunday .. 6 = Saturday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is streamed as 16 bytes");

// The current time in the machine's local time zone (the TZ variable, else /etc/localtime).
void GetLocalTime(SYSTEMTIME* out);

// The current time in UTC.
void GetSystemTime(SYSTEMTIME* out);

}  // namespace btl
