#pragma once

// Milliseconds of CLOCK_MONOTONIC cut to 32 bits (the system's tick), for the stamps of posted
// messages.

#include <cstdint>
#include <ctime>

namespace btl::platform {

inline uint32_t MonotonicTick() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace btl::platform
