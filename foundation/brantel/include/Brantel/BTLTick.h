#pragma once

// The system's millisecond tick: milliseconds since an arbitrary fixed point (the monotonic
// clock), cut to 32 bits so that it wraps after about 49.7 days. Differences of two ticks are
// taken as unsigned 32-bit values, which stay right across one wrap.

#include <cstdint>
#include <ctime>

namespace btl {

inline uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

// Milliseconds elapsed from `earlier` to `later`, across one wrap of the tick.
constexpr uint32_t TickDiff(uint32_t later, uint32_t earlier) {
    return later - earlier;
}

}  // namespace btl
