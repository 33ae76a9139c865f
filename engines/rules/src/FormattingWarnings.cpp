#include "FormattingWarnings.h"

#include <ctime>

namespace nvlrules::warnings {

namespace {

Clock_s g_clock = nullptr;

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
    return limiter.ShouldLog(g_clock != nullptr ? g_clock()
                                                : static_cast<int64_t>(std::time(nullptr)));
}

void SetClockForTesting(Clock_s clock) {
    g_clock = clock;
    FormattingFailures().Reset();
    ScientificNotation().Reset();
    OverlengthData().Reset();
}

}  // namespace nvlrules::warnings
