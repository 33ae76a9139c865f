#include "PlexaroSockets/CLogThrottle.h"

#include <ctime>
#include <utility>

#include "Brantel/BTLLogging.h"

CLogThrottle::CLogThrottle(std::string name, int32_t limit, int32_t suppression_min)
    : m_name(std::move(name)), m_nLimit(limit), m_nSuppression_min(suppression_min) {}

bool CLogThrottle::Allow(int64_t now_s) {
    if (m_suppressedUntil_s == 0) {
        if (m_nCount < m_nLimit) {
            ++m_nCount;
            return true;
        }
        m_suppressedUntil_s = now_s + int64_t{m_nSuppression_min} * 60;
        btl::LogWarn(
            "Suppressing logging of %s for %d minute%s in order to reduce possible performance "
            "impact of excessive logging",
            m_name.c_str(), m_nSuppression_min, m_nSuppression_min == 1 ? "" : "s");
        return false;
    }
    if (now_s < m_suppressedUntil_s) return false;
    m_suppressedUntil_s = 0;
    m_nCount = 1;
    return true;
}

bool CLogThrottle::Allow() {
    return Allow(static_cast<int64_t>(std::time(nullptr)));
}
