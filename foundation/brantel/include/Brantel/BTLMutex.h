#pragma once

// A mutex that can be shared between processes by name.
//
// The mutex is recursive (a thread may claim it again; every claim needs its release) and
// robust: when a thread or process ends while it holds the mutex, the next claim reports it as
// abandoned (BTLMtxClaimAbandonedException) and the mutex is free again. It lives in a POSIX
// shared-memory object named after the mutex (see BTLNamedObjects.h), removed by the process
// that created it when that process closes it; an unnamed mutex is private to this process.
// The holder and the claim count describe this process's view only.
//
// A mutex cannot be registered with an event manager (its handle is no waitable descriptor).

#include <atomic>
#include <cstdint>
#include <string>

#include "Brantel/BTLKernelObject.h"

namespace btl {

struct BTLSharedMutexBlock;

class BTLMutex : public IBTLKernelObject {
public:
    BTLMutex() = default;
    // Closes the mutex when it holds one (never throws).
    ~BTLMutex() override;
    BTLMutex(const BTLMutex&) = delete;
    BTLMutex& operator=(const BTLMutex&) = delete;

    // Creates the mutex, or opens the existing one of that name; claims it at once when
    // `initialOwner` is set. Throws BTLMtxCreateException.
    void Create(bool initialOwner, const char* name);
    // Opens an existing named mutex. Throws BTLMtxOpenException (ENOENT: no such mutex).
    void Open(const char* name, uint32_t desiredAccess, bool inherit);

    // Claims the mutex, waiting at most `timeout_ms` (kInfinite: no limit). Throws
    // BTLMtxClaimException "Bad mutex" without a mutex, BTLMtxClaimTimeoutException,
    // BTLMtxClaimAbandonedException (the claim is then not held), or BTLMtxClaimException
    // with the system's text when the wait itself fails.
    void Claim(uint32_t timeout_ms);
    // Releases one claim. Does nothing without a mutex. A release by a thread that does not
    // hold the mutex is logged and throws BTLMtxReleaseException.
    void Release();
    // Closes the mutex; releases what the calling thread still holds first (no other thread
    // of this process may hold it through this object). Throws BTLMtxCloseException "invalid
    // handle" without a mutex.
    void Close();

    uint32_t GetHolderThreadId() const { return holder_.load(); }
    int32_t GetClaimCount() const { return count_.load(); }

    HANDLE GetHandle() const override { return fd_; }

private:
    HANDLE fd_ = kInvalidHandle;
    // Written by the thread that holds the mutex; read by others (for the log) too.
    std::atomic<uint32_t> holder_{0};
    std::atomic<int32_t> count_{0};
    BTLSharedMutexBlock* block_ = nullptr;
    std::string createdName_;  // the shared-memory name this object created and removes again
};

// Releases a claim when the scope ends. A BTLMtxReleaseException from that release is
// swallowed.
class BTLMutexClaim {
public:
    explicit BTLMutexClaim(BTLMutex* mutex) : mutex_(mutex) {}
    // Claims right away.
    BTLMutexClaim(BTLMutex* mutex, uint32_t timeout_ms) : mutex_(mutex) { Claim(timeout_ms); }
    ~BTLMutexClaim();
    BTLMutexClaim(const BTLMutexClaim&) = delete;
    BTLMutexClaim& operator=(const BTLMutexClaim&) = delete;

    // Throws what BTLMutex::Claim throws; the guard holds the claim once it returns.
    void Claim(uint32_t timeout_ms);
    bool IsClaimed() const { return claimed_; }

private:
    BTLMutex* mutex_;
    bool claimed_ = false;
};

}  // namespace btl
