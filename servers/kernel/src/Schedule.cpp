#include "Schedule.h"

#include <XmlConfigStore/ScheduleTime.h>

#include <cstdio>

namespace {

const char* const c_dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Text(const char* format, int a, int b, const char* day = nullptr) {
    char buffer[32];
    if (day != nullptr) {
        std::snprintf(buffer, sizeof(buffer), format, day, a, b);
    } else {
        std::snprintf(buffer, sizeof(buffer), format, a, b);
    }
    return buffer;
}

// Within one day: inside unless the time lies in the stop period [S, R).
bool InsideWithinDay(int t, int r, int s) {
    if (s < r) return t < s || t >= r;
    if (s > r) return r <= t && t < s;
    return t != r;
}

}  // namespace

CSchedule CSchedule::FromSettings(bool enabled, const ScheduleTime& start,
                                  const ScheduleTime& stop) {
    CSchedule schedule;
    if (!enabled) return schedule;
    const bool daily = start.days.size() >= 2;
    if (!daily) {
        const auto valid = [](const ScheduleTime& t) {
            return !t.days.empty() && t.days[0] >= 0 && t.days[0] <= 7;
        };
        if (!valid(start) || !valid(stop)) return schedule;
    }
    schedule.m_enabled = true;
    schedule.m_resumeHour = static_cast<uint16_t>(start.hour);
    schedule.m_resumeMinute = static_cast<uint16_t>(start.minute);
    schedule.m_stopHour = static_cast<uint16_t>(stop.hour);
    schedule.m_stopMinute = static_cast<uint16_t>(stop.minute);
    if (daily) {
        schedule.m_daily = true;
        schedule.m_resumeDay = c_everyDay;
        schedule.m_stopDay = c_everyDay;
        schedule.m_resumeText = Text("%02d:%02d", start.hour, start.minute);
        schedule.m_stopText = Text("%02d:%02d", stop.hour, stop.minute);
    } else {
        schedule.m_resumeDay = static_cast<uint16_t>(start.days[0] % 7);
        schedule.m_stopDay = static_cast<uint16_t>(stop.days[0] % 7);
        schedule.m_resumeText =
            Text("%s %02d:%02d", start.hour, start.minute, c_dayNames[schedule.m_resumeDay]);
        schedule.m_stopText =
            Text("%s %02d:%02d", stop.hour, stop.minute, c_dayNames[schedule.m_stopDay]);
    }
    return schedule;
}

bool CSchedule::IsInRunWindow(int dayOfWeek, int hour, int minute) const {
    if (!m_enabled) return true;
    const int t = hour * 100 + minute;
    const int r = m_resumeHour * 100 + m_resumeMinute;
    const int s = m_stopHour * 100 + m_stopMinute;
    if (m_daily) return InsideWithinDay(t, r, s);
    const int a = m_resumeDay;
    const int b = m_stopDay;
    const int d = dayOfWeek;
    if (a == b) return d != a || InsideWithinDay(t, r, s);
    if (a < b ? (a < d && d < b) : (d < b || d > a)) return true;
    if (d == b) return t < s;
    if (d == a) return t >= r;
    return false;
}
