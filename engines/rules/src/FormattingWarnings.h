#pragma once

// The three process-wide throttles of the formatter's warnings, and the clock they read (a
// seam for tests).

#include <Brantel/BTLClock.h>
#include <PlexaroCore/LogRepeatLimiter.h>

#include <cstdint>

namespace nvlrules::warnings {

nvldata::CLogRepeatLimiter& FormattingFailures();  // 50, then 5 minutes
nvldata::CLogRepeatLimiter& ScientificNotation();  // 50, then 10 minutes
nvldata::CLogRepeatLimiter& OverlengthData();      // 50, then 10 minutes

// Whether a message of the limiter's kind may be written now.
bool ShouldWrite(nvldata::CLogRepeatLimiter& limiter);

// Replaces the clock (null: the system clock; a clock must outlive its use) and starts every
// limiter afresh. Tests only.
void SetClockForTesting(const btl::IClock* clock);

}  // namespace nvlrules::warnings
