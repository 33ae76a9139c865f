#pragma once

// Time as the delay files store it, and the clock the delay engine reads.
//
// FILETIME counts 100-nanosecond units since 1 January 1601 UTC, split into two 32-bit
// halves: (seconds since 1970 + 11,644,473,600) x 10^7 + nanoseconds / 100. The engine reads
// the current time through an IDelayClock so that tests can drive it; by default it is the
// system's real-time clock.

#include <cstdint>

namespace nvl::delayengine {

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// 100-nanosecond units in one second, and between 1601 and 1970.
inline constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000;
inline constexpr uint64_t kFileTimeEpochOffsetSeconds = 11'644'473'600;

constexpr uint64_t FileTimeToUInt64(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr FILETIME UInt64ToFileTime(uint64_t value) {
    return FILETIME{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

// The FILETIME of a moment given as seconds and nanoseconds since 1970 UTC.
constexpr uint64_t UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds) {
    return (static_cast<uint64_t>(seconds) + kFileTimeEpochOffsetSeconds) *
               kFileTimeUnitsPerSecond +
           nanoseconds / 100;
}

// Where the engine, its files and its items read "now" from. Implementations must be usable
// from the engine's thread for as long as the engine and its files live.
class IDelayClock {
public:
    // The current UTC time as a FILETIME value.
    virtual uint64_t GetUtcFileTime() const = 0;

protected:
    ~IDelayClock() = default;
};

// The real-time clock of the system (CLOCK_REALTIME).
const IDelayClock& SystemDelayClock();

}  // namespace nvl::delayengine
