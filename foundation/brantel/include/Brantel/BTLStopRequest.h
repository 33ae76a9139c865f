#pragma once

// The stop request a supervisor sends to a program it runs: SIGRTMIN sent with sigqueue, whose
// value carries the sender's tick count when it sent the request in the high 32 bits and the
// milliseconds the program is allowed for stopping in the low 32 bits. The program reads it
// through a BTLSignalWatch (BTLSignalWatch.h) and splits the value with DecodeStopRequest.

#include <cstdint>

namespace btl {

constexpr uint64_t EncodeStopRequest(uint32_t sentTick, uint32_t allowedMs) {
    return (static_cast<uint64_t>(sentTick) << 32) | allowedMs;
}

constexpr void DecodeStopRequest(uint64_t value, uint32_t& sentTick, uint32_t& allowedMs) {
    sentTick = static_cast<uint32_t>(value >> 32);
    allowedMs = static_cast<uint32_t>(value & 0xFFFFFFFFu);
}

// Sends the stop request to process `pid` with the current tick count. Returns 0, or the errno
// of sigqueue.
int SendStopRequest(int32_t pid, uint32_t allowedMs);
// The same with a given sent tick (for a supervisor that measures from an earlier moment).
int SendStopRequestAt(int32_t pid, uint32_t sentTick, uint32_t allowedMs);

}  // namespace btl
