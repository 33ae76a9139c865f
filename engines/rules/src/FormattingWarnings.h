#pragma once

// The three process-wide throttles of the formatter's warnings, and the clock they read (a
// seam for tests: seconds since 1970).

#include <PlexaroCore/LogRepeatLimiter.h>

#include <cstdint>

namespace nvlrules::warnings {

nvldata::CLogRepeatLimiter& FormattingFailures();  // 50, then 5 minutes
nvldata::CLogRepeatLimiter& ScientificNotation();  // 50, then 10 minutes
nvldata::CLogRepeatLimiter& OverlengthData();      // 50, then 10 minutes

// Whether a message of the limiter's kind may be written now.
bool ShouldWrite(nvldata::CLogRepeatLimiter& limiter);

using Clock_s = int64_t (*)();
// Replaces the clock (null: the system clock) and starts every limiter afresh. Tests only.
void SetClockForTesting(Clock_s clock);

}  // namespace nvlrules::warnings
