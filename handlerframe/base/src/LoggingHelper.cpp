#include "LoggingHelper.h"

namespace nvlhand::impl {

CLoggingHelper::CLoggingHelper(Publish publish) : m_publish(std::move(publish)) {
    m_event.Create(false, false, nullptr);
}

void CLoggingHelper::OnLogEventCount(bool isError, std::uint32_t count) {
    (isError ? m_errors : m_warnings).store(static_cast<std::int32_t>(count));
    try {
        m_event.Set();
    } catch (const std::exception&) {
        // The count is kept; the next one signals again.
    }
}

bool CLoggingHelper::OnObjectSignalled(const btl::IBTLKernelObject*) {
    if (m_publish) m_publish(m_warnings.load(), m_errors.load());
    return true;
}

}  // namespace nvlhand::impl
