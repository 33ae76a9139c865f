#pragma once

// The clocks that logging reads, as a seam for tests: entry headers and callback times use the
// wall clock, the once-a-minute roll-over rule uses the 32-bit tick.

#include "Brantel/BTLClock.h"

namespace btl::logging_detail {

// Replaces the clock (null restores the system's); `clock` must outlive its use. Not for
// production code.
void SetLoggingClockForTesting(const IClock* clock);

// Puts the start-up countdown and the last roll-over tick back to their values at load, so a
// test sees the roll-over rules of a fresh process.
void ResetRollOverStateForTesting();

}  // namespace btl::logging_detail
