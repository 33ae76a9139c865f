#include <Brantel/BTLLogging.h>
#include <HandlerFrame/LogSuppressor.h>

#include <ctime>

namespace nvlhand {

bool CLogSuppressor::MayLog(std::int64_t now_s) {
    if (m_suppressedUntil_s != 0) {
        if (now_s < m_suppressedUntil_s) return false;
        m_count = 1;
        m_suppressedUntil_s = 0;
        return true;
    }
    if (m_count < c_maxMessages) {
        ++m_count;
        return true;
    }
    m_suppressedUntil_s = now_s + c_suppressSeconds;
    btl::LogWarn(
        "Suppressing logging of %s for %d minute%s in order to reduce possible performance "
        "impact of excessive logging",
        m_name.c_str(), static_cast<int>(c_suppressSeconds / 60), "s");
    return false;
}

bool CLogSuppressor::MayLog() {
    return MayLog(static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace nvlhand
