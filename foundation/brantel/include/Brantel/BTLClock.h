#pragma once

// The one clock that time-driven code reads, so that tests can move time by hand.
//
// Code that needs "now" takes a `const IClock&` (or a pointer, null meaning the system clock)
// and asks it for the reading it needs: the millisecond tick for intervals and time-outs, the
// wall-clock time for stamps, schedules and file names. `SystemClock()` reads the machine;
// tests use testing's ManualClock. Hot paths whose timing no test moves read btl::GetTickCount
// directly.

#include <cstdint>
#include <ctime>

namespace btl {

class IClock {
public:
    // Milliseconds since an arbitrary fixed point, cut to 32 bits so that it wraps after about
    // 49.7 days, as btl::GetTickCount. Differences are taken with btl::TickDiff.
    virtual uint32_t GetTickCount() const = 0;
    // Wall-clock time: nanoseconds since 1 January 1970 UTC.
    virtual int64_t GetUtcTime_ns() const = 0;

    // The wall-clock time in milliseconds and in whole seconds since 1970 UTC.
    int64_t GetUtcTime_ms() const { return FloorDiv(GetUtcTime_ns(), 1'000'000); }
    int64_t GetUtcTime_s() const { return FloorDiv(GetUtcTime_ns(), 1'000'000'000); }
    time_t GetTime() const { return static_cast<time_t>(GetUtcTime_s()); }

protected:
    ~IClock() = default;

private:
    static constexpr int64_t FloorDiv(int64_t value, int64_t unit) {
        return value >= 0 ? value / unit : -((-value + unit - 1) / unit);
    }
};

// The machine's clocks (CLOCK_MONOTONIC for the tick, CLOCK_REALTIME for the wall clock). One
// object for the process, constant-initialised; safe on any thread.
const IClock& SystemClock();

// `clock` when it is not null, else the system clock.
inline const IClock& ClockOrSystem(const IClock* clock) {
    return clock != nullptr ? *clock : SystemClock();
}

}  // namespace btl
