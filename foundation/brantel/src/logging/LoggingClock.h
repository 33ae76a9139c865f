#pragma once

// The clocks that logging reads, as a seam for tests: entry headers and callback times use the
// wall clock, the once-a-minute roll-over rule uses the 32-bit tick.

#include <cstdint>

namespace btl::logging_detail {

using WallClock_ms = int64_t (*)();  // milliseconds since 1970 UTC
using TickSource = uint32_t (*)();   // as btl::GetTickCount

// Replaces the clocks (null restores the real one). Not for production code.
void SetLoggingClocksForTesting(WallClock_ms wall, TickSource tick);

// Puts the start-up countdown and the last roll-over tick back to their values at load, so a
// test sees the roll-over rules of a fresh process.
void ResetRollOverStateForTesting();

}  // namespace btl::logging_detail
