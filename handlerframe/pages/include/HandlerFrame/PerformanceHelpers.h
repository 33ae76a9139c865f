#pragma once

// Helpers of the handler's performance data publisher: the process's processor usage and the
// hourly daylight-saving check.
//
// Threads: the handler's event-loop thread; the processor-usage sample is process-wide and
// unguarded.

#include <cstdint>

namespace nvlhand {

// The process's processor usage in percent of all processors since the previous enabled call;
// 0 when not enabled, on the first enabled call, and when no time has passed.
std::uint16_t GetProcessCpuUsage(bool enabled);

namespace impl {

// What the publisher keeps of the daylight-saving state.
struct CDaylightSavingState {
    bool daylight = false;
    bool checked = false;
    std::uint32_t lastCheckTick = 0;
};

// At most once per hour of tick count: reads whether local time is in daylight saving time,
// stores it and answers whether it changed. `tick` 0 takes the tick count.
bool CheckDaylightSavingChange(CDaylightSavingState& state, std::uint32_t tick = 0);

}  // namespace impl

}  // namespace nvlhand
