#include "Brantel/BTLSystemTime.h"

#include <ctime>

namespace btl {
namespace {

void Fill(const std::tm& tm, long nanoseconds, SYSTEMTIME* out) {
    out->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    out->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    out->wDay = static_cast<uint16_t>(tm.tm_mday);
    out->wHour = static_cast<uint16_t>(tm.tm_hour);
    out->wMinute = static_cast<uint16_t>(tm.tm_min);
    // A leap second (60) is folded into the last second of its minute, as the record allows
    // only 0..59.
    out->wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->wMilliseconds = static_cast<uint16_t>(nanoseconds / 1000000);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    Fill(tm, now.tv_nsec, out);
}

void GetSystemTime(SYSTEMTIME* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    gmtime_r(&now.tv_sec, &tm);
    Fill(tm, now.tv_nsec, out);
}

}  // namespace btl
