#include <PlexaroCore/LogRepeatLimiter.h>

#include <Brantel/BTLLogging.h>

#include <ctime>

namespace nvldata {

CLogRepeatLimiter::CLogRepeatLimiter(const char* kind, std::int32_t limit,
                                     std::int64_t suppression_s)
    : m_kind(kind), m_limit(limit), m_suppression_s(suppression_s) {}

bool CLogRepeatLimiter::ShouldLog(std::int64_t now_s) {
    if (m_suppressUntil_s != 0) {
        if (now_s < m_suppressUntil_s) return false;
        m_count = 1;
        m_suppressUntil_s = 0;
        return true;
    }
    if (m_count < m_limit) {
        ++m_count;
        return true;
    }
    m_suppressUntil_s = now_s + m_suppression_s;
    btl::LogWarn(
        "Suppressing logging of %s for %d minute%s in order to reduce possible performance "
        "impact of excessive logging",
        m_kind.c_str(), static_cast<int>(m_suppression_s / 60), "s");
    return false;
}

bool CLogRepeatLimiter::ShouldLog() {
    return ShouldLog(static_cast<std::int64_t>(std::time(nullptr)));
}

void CLogRepeatLimiter::Reset() {
    m_count = 0;
    m_suppressUntil_s = 0;
}

bool ShouldLogThrottled(CLogRepeatLimiter& limiter) {
    return limiter.ShouldLog();
}

CLogRepeatLimiter& UnreasonablyLongNamesLimiter() {
    static CLogRepeatLimiter limiter("unreasonably long names", 50, 1200);
    return limiter;
}

CLogRepeatLimiter& InvalidUtf8Limiter() {
    static CLogRepeatLimiter limiter("invalid UTF-8", 10, 300);
    return limiter;
}

CLogRepeatLimiter& OverlengthDataLimiter() {
    static CLogRepeatLimiter limiter("overlength data warnings", 50, 600);
    return limiter;
}

void SanityCheckItemName(const std::string& name) {
    if (name.size() > c_cMaxReasonableNameLength && UnreasonablyLongNamesLimiter().ShouldLog()) {
        btl::LogErr(
            "The name\r\n[%s]\r\nexceeds the maximum reasonable length of %zu. System "
            "instability may occur.",
            name.c_str(), c_cMaxReasonableNameLength);
    }
}

}  // namespace nvldata
