#include "Brantel/BTLMutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLNamedObjects.h"
#include "platform/SharedObject.h"

namespace btl {

// The shared page of one mutex. `ready` turns 1 once the creator has set the mutex up.
struct BTLSharedMutexBlock {
    std::atomic<uint32_t> ready;
    uint32_t reserved;
    pthread_mutex_t mutex;
};

namespace {

constexpr size_t kBlockSize = 4096;
static_assert(sizeof(BTLSharedMutexBlock) <= kBlockSize);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

int InitSharedMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) return rc;
    rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    if (rc == 0) rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (rc == 0) rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) rc = pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}

// Waits for the creator of an existing mutex to finish setting it up.
bool AwaitReady(BTLSharedMutexBlock* block) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (block->ready.load(std::memory_order_acquire) != 1) {
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// pthread_mutex_timedlock measures on the wall clock, which may jump. Waiting in slices of
// at most a second, each re-aimed from the monotonic clock, keeps a jump from shortening the
// wait and bounds how much it can lengthen it. (pthread_mutex_clocklock would not need this,
// but the thread sanitizer cannot see it.)
int TimedLock(pthread_mutex_t* mutex, uint32_t timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        const int64_t slice = std::max<int64_t>(0, std::min<int64_t>(left.count(), 1000000000LL));
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        ts.tv_nsec += static_cast<long>(slice);
        while (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        const int rc = pthread_mutex_timedlock(mutex, &ts);
        if (rc != ETIMEDOUT || left.count() <= slice) return rc;
    }
}

}  // namespace

BTLMutex::~BTLMutex() {
    if (block_ == nullptr) return;
    try {
        Close();
    } catch (...) {
    }
}

// Maps the block behind `fd` and sets it up (creator) or waits until it is set up (opener).
// Returns 0, or the error number with everything undone.
static int MapBlock(int fd, bool created, BTLSharedMutexBlock*& block) {
    if (!created && !platform::AwaitShmSize(fd, kBlockSize)) return errno;
    void* view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return errno;
    auto* b = static_cast<BTLSharedMutexBlock*>(view);
    if (created) {
        const int rc = InitSharedMutex(&b->mutex);
        if (rc != 0) {
            munmap(view, kBlockSize);
            return rc;
        }
        b->ready.store(1, std::memory_order_release);
    } else if (!AwaitReady(b)) {
        const int error = errno;
        munmap(view, kBlockSize);
        return error;
    }
    block = b;
    return 0;
}

void BTLMutex::Create(bool initialOwner, const char* name) {
    if (block_ != nullptr) Close();
    bool created = false;
    std::string shmName;
    int fd;
    if (name == nullptr || *name == '\0') {
        fd = memfd_create("btl-mutex", MFD_CLOEXEC);
        if (fd < 0) throw BTLMtxCreateException();
        if (ftruncate(fd, kBlockSize) != 0) {
            BTLMtxCreateException error;
            close(fd);
            throw error;
        }
        created = true;
    } else {
        shmName = NamedObjectShmName(BTLNamedKind::eMutex, name);
        fd = platform::CreateOrOpenShm(shmName, kBlockSize, false, created);
        if (fd < 0) throw BTLMtxCreateException();
    }
    const int rc = MapBlock(fd, created, block_);
    if (rc != 0) {
        BTLMtxCreateException error(rc);
        close(fd);
        if (created && !shmName.empty()) shm_unlink(shmName.c_str());
        throw error;
    }
    fd_ = fd;
    if (created) createdName_ = shmName;
    // As on Windows, only the creator receives the initial claim.
    if (initialOwner && created) Claim(kInfinite);
}

void BTLMutex::Open(const char* name, uint32_t /*desiredAccess*/, bool /*inherit*/) {
    if (block_ != nullptr) Close();
    if (name == nullptr || *name == '\0') {
        errno = EINVAL;
        throw BTLMtxOpenException();
    }
    const std::string shmName = NamedObjectShmName(BTLNamedKind::eMutex, name);
    const int fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw BTLMtxOpenException();
    const int rc = MapBlock(fd, false, block_);
    if (rc != 0) {
        BTLMtxOpenException error(rc);
        close(fd);
        throw error;
    }
    fd_ = fd;
}

void BTLMutex::Claim(uint32_t timeout_ms) {
    if (block_ == nullptr) throw BTLMtxClaimException("Bad mutex");
    int rc;
    if (timeout_ms == kInfinite) {
        rc = pthread_mutex_lock(&block_->mutex);
    } else {
        rc = TimedLock(&block_->mutex, timeout_ms);
    }
    switch (rc) {
        case 0:
            holder_.store(GetCurrentThreadId());
            count_.fetch_add(1);
            return;
        case EOWNERDEAD:
            // The holder died. Make the mutex usable again and give it back, so that the
            // abandonment is reported once and nobody is left holding it unawares.
            pthread_mutex_consistent(&block_->mutex);
            pthread_mutex_unlock(&block_->mutex);
            throw BTLMtxClaimAbandonedException();
        case ETIMEDOUT:
            throw BTLMtxClaimTimeoutException();
        default:
            throw BTLMtxClaimException(strerror(rc));
    }
}

void BTLMutex::Release() {
    if (block_ == nullptr) return;
    const uint32_t holder = holder_.load();
    const int32_t count = count_.load();
    // Owners of the mutex change the bookkeeping while they hold it.
    const bool ownClaim = holder == GetCurrentThreadId() && count > 0;
    if (ownClaim) {
        count_.store(count - 1);
        if (count - 1 == 0) holder_.store(0);
    }
    const int rc = pthread_mutex_unlock(&block_->mutex);
    if (rc != 0) {
        if (ownClaim) {
            count_.store(count);
            holder_.store(holder);
        }
        LogErr("RelaseMutex failed, threadId = %d, count = %d", static_cast<int>(holder),
               static_cast<int>(count));
        throw BTLMtxReleaseException(rc);
    }
}

void BTLMutex::Close() {
    if (block_ == nullptr) throw BTLMtxCloseException("invalid handle");
    // A robust mutex still held when its memory goes away would break this thread's list of
    // held robust mutexes: give back what this thread holds first.
    if (holder_.load() == GetCurrentThreadId()) {
        for (int32_t n = count_.load(); n > 0; --n) pthread_mutex_unlock(&block_->mutex);
        count_.store(0);
        holder_.store(0);
    }
    munmap(block_, kBlockSize);
    block_ = nullptr;
    close(fd_);
    fd_ = kInvalidHandle;
    if (!createdName_.empty()) shm_unlink(createdName_.c_str());
    createdName_.clear();
}

BTLMutexClaim::~BTLMutexClaim() {
    if (!claimed_) return;
    try {
        mutex_->Release();
    } catch (const BTLMtxReleaseException&) {
    }
}

void BTLMutexClaim::Claim(uint32_t timeout_ms) {
    mutex_->Claim(timeout_ms);
    claimed_ = true;
}

}  // namespace btl
