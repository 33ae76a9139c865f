#pragma once

// The system's millisecond tick count: CLOCK_MONOTONIC in milliseconds, cut to 32 bits, so it
// wraps after about 49.7 days. Differences of two ticks are taken in unsigned 32-bit
// arithmetic, which stays right across the wrap.

#include <cstdint>

namespace btl {

uint32_t GetTickCount();

// The clock that timed code reads by default; tests substitute their own type with a static
// `Now()` to drive time by hand.
struct BTLTickClock {
    static uint32_t Now() { return GetTickCount(); }
};

}  // namespace btl
