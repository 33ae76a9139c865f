#pragma once

// Time as the delay files store it, and its reading from a clock.
//
// FILETIME counts 100-nanosecond units since 1 January 1601 UTC, split into two 32-bit
// halves: (seconds since 1970 + 11,644,473,600) x 10^7 + nanoseconds / 100. The engine reads
// the current time from a btl::IClock so that tests can drive it; by default it is the
// system's clock.

#include <cstdint>

#include "Brantel/BTLClock.h"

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

// Nanoseconds since 1970 UTC of a FILETIME value (a moment before 1970 gives a negative
// count). Defined for the years 1678 to 2261, which 64-bit nanoseconds cover.
constexpr int64_t FileTimeToUnixTime_ns(uint64_t fileTime) {
    return (static_cast<int64_t>(fileTime) -
            static_cast<int64_t>(kFileTimeEpochOffsetSeconds * kFileTimeUnitsPerSecond)) *
           100;
}

// The current UTC time of `clock` as a FILETIME value.
inline uint64_t GetUtcFileTime(const btl::IClock& clock) {
    const int64_t ns = clock.GetUtcTime_ns();
    const int64_t seconds = ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
    return UnixTimeToFileTime(seconds, static_cast<uint32_t>(ns - seconds * 1'000'000'000));
}

}  // namespace nvl::delayengine
