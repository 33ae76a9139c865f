#pragma once

// ScheduleTime: one weekly time of the output gate and scheduled restart blocks. The blocks
// store the numbers as given and check no range.

#include <cstdint>
#include <vector>

struct ScheduleTime {
    std::vector<int32_t> days;  // day numbers; the Configuration Tool writes 1 (Monday) to 7
    int32_t hour = 0;           // local time of day, 0 to 23
    int32_t minute = 0;         // 0 to 59
    bool operator==(const ScheduleTime&) const = default;
};
