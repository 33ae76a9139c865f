#include "ServerFramework/BTLReaderWriterLock.h"

#include <Brantel/BTLLogging.h>

#include <chrono>

namespace btl {

void BTLReaderWriterLock::WaitFor(std::unique_lock<std::mutex>& lock,
                                  bool (BTLReaderWriterLock::*ready)() const) {
    if (m_changed.wait_for(lock, std::chrono::milliseconds(m_timeoutMs),
                           [&] { return (this->*ready)(); })) {
        return;
    }
    lock.unlock();
    LogFatal("Dead lock detected in Reader/Writer Lock");
    lock.lock();
}

void BTLReaderWriterLock::LockRead() {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitFor(lock, &BTLReaderWriterLock::NoWriter);
    ++m_readers;
}

void BTLReaderWriterLock::UnlockRead() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_readers > 0 && --m_readers == 0) m_changed.notify_all();
}

void BTLReaderWriterLock::LockWrite() {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitFor(lock, &BTLReaderWriterLock::NoWriter);
    m_writer = true;
    WaitFor(lock, &BTLReaderWriterLock::NoReaders);
}

void BTLReaderWriterLock::UnlockWrite() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writer = false;
    m_changed.notify_all();
}

bool BTLReaderWriterLock::IsWriterPending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writer;
}

}  // namespace btl
