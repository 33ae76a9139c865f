#pragma once

// A recursive lock for one process: the holding thread may enter it again. Constant-
// initialised and trivially destroyed, so a static one is usable before main and during exit.
// Usable with std::lock_guard and std::unique_lock.

#include <pthread.h>

#include <mutex>

namespace btl {

class BTLCriticalSection {
public:
    constexpr BTLCriticalSection() noexcept = default;
    BTLCriticalSection(const BTLCriticalSection&) = delete;
    BTLCriticalSection& operator=(const BTLCriticalSection&) = delete;

    void Lock() noexcept { pthread_mutex_lock(&mutex_); }
    void Unlock() noexcept { pthread_mutex_unlock(&mutex_); }
    bool TryLock() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }

    void lock() noexcept { Lock(); }
    void unlock() noexcept { Unlock(); }
    bool try_lock() noexcept { return TryLock(); }

private:
    pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

// Holds a critical section for one scope.
using BTLCriticalSectionLock = std::lock_guard<BTLCriticalSection>;

}  // namespace btl
