#pragma once

// A reader/writer lock for tables that many threads read and few change: any number of
// readers together, or one writer. A writer that waits holds new readers back. Not recursive:
// a thread that holds the read lock and asks for the write lock waits out the time-out.
//
// A wait longer than the time-out (30000 ms by default) is taken as a dead lock: the fatal
// entry "Dead lock detected in Reader/Writer Lock" ends the process; when fatal logging is
// suppressed, the lock is taken all the same.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace btl {

class BTLReaderWriterLock {
public:
    static constexpr uint32_t c_defaultTimeoutMs = 30000;

    explicit BTLReaderWriterLock(uint32_t timeout_ms = c_defaultTimeoutMs)
        : m_timeoutMs(timeout_ms) {}
    BTLReaderWriterLock(const BTLReaderWriterLock&) = delete;
    BTLReaderWriterLock& operator=(const BTLReaderWriterLock&) = delete;

    void LockRead();
    void UnlockRead();
    void LockWrite();
    void UnlockWrite();

    // Whether a writer holds the lock or waits for it (held-back readers wait meanwhile).
    bool IsWriterPending() const;

private:
    void WaitFor(std::unique_lock<std::mutex>& lock, bool (BTLReaderWriterLock::*ready)() const);
    bool NoWriter() const { return !m_writer; }
    bool NoReaders() const { return m_readers == 0; }

    const uint32_t m_timeoutMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_readers = 0;
    bool m_writer = false;  // a writer holds the lock or waits for the readers to leave
};

class BTLReadLockGuard {
public:
    explicit BTLReadLockGuard(BTLReaderWriterLock& lock) : m_lock(lock) { m_lock.LockRead(); }
    ~BTLReadLockGuard() { m_lock.UnlockRead(); }
    BTLReadLockGuard(const BTLReadLockGuard&) = delete;
    BTLReadLockGuard& operator=(const BTLReadLockGuard&) = delete;

private:
    BTLReaderWriterLock& m_lock;
};

class BTLWriteLockGuard {
public:
    explicit BTLWriteLockGuard(BTLReaderWriterLock& lock) : m_lock(lock) { m_lock.LockWrite(); }
    ~BTLWriteLockGuard() { m_lock.UnlockWrite(); }
    BTLWriteLockGuard(const BTLWriteLockGuard&) = delete;
    BTLWriteLockGuard& operator=(const BTLWriteLockGuard&) = delete;

private:
    BTLReaderWriterLock& m_lock;
};

}  // namespace btl
