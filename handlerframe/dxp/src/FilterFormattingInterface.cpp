#include "FilterFormattingInterface.h"

#include <Brantel/BTLLogging.h>

namespace nvlhand::impl::dxp {

bool CFilterFormattingInterface::EndRecord() {
    if (IsFilteringEnabled()) {
        if (m_changedFields > 0)
            CountChangedUpdate();
        else if (m_duplicateFields > 0)
            CountDuplicateUpdate();
    }
    return m_changedFields > 0;
}

void CFilterFormattingInterface::SetFilterStatistics(bool enabled, std::uint64_t periodSeconds) {
    if (m_enabled) LogFilterStatistics(true);
    m_enabled = enabled;
    m_period = periodSeconds;
    m_changedUpdates = m_duplicateUpdates = 0;
    m_periodStart = m_periodEnd = 0;
    if (enabled) {
        m_periodStart = GetClock().GetTime();
        m_periodEnd = m_periodStart + static_cast<std::time_t>(periodSeconds);
    }
}

void CFilterFormattingInterface::LogFilterStatistics(bool force) {
    const std::time_t now = GetClock().GetTime();
    if (!m_enabled || (!force && now < m_periodEnd)) return;
    const std::uint64_t total = m_duplicateUpdates + m_changedUpdates;
    const double percent =
        total == 0 ? 0.0 : static_cast<double>(m_duplicateUpdates) * 100.0 / total;
    char from[16] = {};
    char to[16] = {};
    std::tm local{};
    localtime_r(&m_periodStart, &local);
    std::strftime(from, sizeof from, "%H:%M:%S", &local);
    localtime_r(&now, &local);
    std::strftime(to, sizeof to, "%H:%M:%S", &local);
    const unsigned long dup = static_cast<unsigned long>(m_duplicateUpdates);
    const unsigned long tot = static_cast<unsigned long>(total);
    const std::string name = GetStatisticsName();
    if (name.empty())
        btl::LogInfo("[FILTER] FROM:%s TO:%s DUP:%lu TOT:%lu PCT:%.2f%%", from, to, dup, tot,
                     percent);
    else
        btl::LogInfo("[FILTER][%s] FROM:%s TO:%s DUP:%lu TOT:%lu PCT:%.2f%%", name.c_str(), from,
                     to, dup, tot, percent);
    m_duplicateUpdates = m_changedUpdates = 0;
    m_periodStart = now;
    m_periodEnd = now + static_cast<std::time_t>(m_period);
}

}  // namespace nvlhand::impl::dxp
