#include "FormattingWarnings.h"

namespace nvlrules::warnings {

namespace {

const btl::IClock* g_clock = nullptr;

}  // namespace

nvldata::CLogRepeatLimiter& FormattingFailures() {
    static nvldata::CLogRepeatLimiter limiter("formatting failure warnings", 50, 5 * 60);
    return limiter;
}

nvldata::CLogRepeatLimiter& ScientificNotation() {
    static nvldata::CLogRepeatLimiter limiter("conversion to scientific notation", 50, 10 * 60);
    return limiter;
}

nvldata::CLogRepeatLimiter& OverlengthData() {
    static nvldata::CLogRepeatLimiter limiter("overlength data warnings", 50, 10 * 60);
    return limiter;
}

bool ShouldWrite(nvldata::CLogRepeatLimiter& limiter) {
    return limiter.ShouldLog(btl::ClockOrSystem(g_clock).GetUtcTime_s());
}

void SetClockForTesting(const btl::IClock* clock) {
    g_clock = clock;
    FormattingFailures().Reset();
    ScientificNotation().Reset();
    OverlengthData().Reset();
}

}  // namespace nvlrules::warnings
