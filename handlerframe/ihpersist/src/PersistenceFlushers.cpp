#include "HandlerFrame/PersistenceFlushers.h"

#include <ctime>

namespace nvlhand {

namespace {
std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}
}  // namespace

CPersistenceFlusherController::CPersistenceFlusherController(std::uint64_t maxItems,
                                                             std::int64_t intervalSeconds)
    : m_maxItems(maxItems),
      m_interval(intervalSeconds),
      m_deadline(intervalSeconds > 0 ? Now() + intervalSeconds : 0) {}

bool CPersistenceFlusherController::CanFlush() const {
    if (m_maxItems == 0) return true;
    return m_pending >= m_maxItems || (m_pending > 0 && Now() >= m_deadline);
}

void CPersistenceFlusherController::Reset() {
    m_pending = 0;
    m_deadline = Now() + m_interval;
}

CPersistenceFlusherWithController::CPersistenceFlusherWithController(
    IHandlerPersistence& handler, const nvldata::CRecordSet& recordSet, std::uint64_t maxItems,
    std::int64_t intervalSeconds)
    : m_handler(&handler),
      m_recordSet(&recordSet),
      m_maxItems(maxItems),
      m_interval(intervalSeconds),
      m_deadline(intervalSeconds > 0 ? Now() + intervalSeconds : 0) {}

bool CPersistenceFlusherWithController::Due(std::int64_t now) const {
    return m_pending >= m_maxItems || (m_pending > 0 && now >= m_deadline);
}

void CPersistenceFlusherWithController::DoFlush(std::int64_t now) {
    if (m_handler != nullptr) m_handler->FlushPersistentData(*m_recordSet);
    m_pending = 0;
    m_deadline = now + m_interval;
}

void CPersistenceFlusherWithController::Flush() {
    const std::int64_t now = Now();
    if (m_interval <= 0 || m_maxItems == 0) {
        DoFlush(now);
        return;
    }
    ++m_pending;
    if (Due(now)) DoFlush(now);
}

void CPersistenceFlusherWithController::DoFlushOnTimer() {
    const std::int64_t now = Now();
    if (m_interval <= 0 || m_maxItems == 0 || Due(now)) DoFlush(now);
}

void CPersistenceFlusherWithController::FlushOnShutdown() {
    DoFlush(Now());
}

}  // namespace nvlhand
