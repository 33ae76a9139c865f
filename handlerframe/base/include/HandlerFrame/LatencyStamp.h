#pragma once

// The start stamp of a data transaction: microseconds of the monotonic clock, cut to 32 bits
// (it wraps after about 71 minutes; differences are taken as unsigned 32-bit values). Every
// process of the machine reads the same clock, so a handler that receives a transaction
// stamped by another measures the latency of the whole road. A protocol handler passes it as
// the start time when it opens the transaction for data it has just received.

#include <cstdint>
#include <ctime>

namespace nvlhand {

inline std::uint32_t LatencyStampNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t us = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    return static_cast<std::uint32_t>(us);
}

}  // namespace nvlhand
