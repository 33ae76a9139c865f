#pragma once

// A handler's run schedule, derived from its scheduled restart settings: the local times at
// which the Kernel stops it and lets it run again, daily or on one day of the week, with the
// two texts shown in its status. Times compare at minute resolution.

#include <cstdint>
#include <string>

struct ScheduleTime;

class CSchedule {
public:
    static constexpr uint16_t c_everyDay = 65535;

    // A disabled record: zero fields and empty texts.
    CSchedule() = default;

    // From the settings. A weekly schedule (fewer than two start days) whose start or stop day
    // list is empty or names a day outside 0..7 cannot be placed in the week and gives a
    // disabled record.
    static CSchedule FromSettings(bool enabled, const ScheduleTime& start,
                                  const ScheduleTime& stop);

    // Whether the handler may run at local time `dayOfWeek` (0 Sunday .. 6 Saturday),
    // `hour`:`minute`. A disabled schedule answers true.
    bool IsInRunWindow(int dayOfWeek, int hour, int minute) const;

    bool m_enabled = false;
    bool m_daily = false;
    uint16_t m_resumeDay = 0;
    uint16_t m_resumeHour = 0;
    uint16_t m_resumeMinute = 0;
    uint16_t m_stopDay = 0;
    uint16_t m_stopHour = 0;
    uint16_t m_stopMinute = 0;
    std::string m_resumeText;
    std::string m_stopText;
};
