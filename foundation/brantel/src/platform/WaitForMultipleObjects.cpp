#include "platform/WaitForMultipleObjects.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "Brantel/BTLException.h"
#include "Brantel/BTLMessageQueue.h"
#include "platform/BlockingWaitHook.h"
#include "platform/ThreadMessageQueue.h"

namespace btl {
namespace {

// epoll data of the two internal descriptors; registered handles carry their descriptor
// number, which is below 2^31.
constexpr uint64_t kWakeTag = uint64_t{1} << 40;
constexpr uint64_t kQueueTag = uint64_t{2} << 40;

// Room for every registration, the queue and the wake-up event.
constexpr int kMaxEvents = static_cast<int>(BTLWaitForMultipleObjects::kMaxHandles) + 2;

}  // namespace

BTLWaitForMultipleObjects::BTLWaitForMultipleObjects() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) throw BTLEvtCreateException();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        BTLEvtCreateException error;
        close(epollFd_);
        throw error;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeTag;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
        BTLEvtCreateException error;
        close(wakeFd_);
        close(epollFd_);
        throw error;
    }
    handles_.reserve(kMaxHandles);
    cookies_.reserve(kMaxHandles);
    links_.reserve(kMaxHandles);
}

BTLWaitForMultipleObjects::~BTLWaitForMultipleObjects() {
    // Watches may outlive this set: they must stop updating it.
    for (const auto& link : links_) BTLFdWatch::Detach(link);
    close(wakeFd_);
    close(epollFd_);
}

bool BTLWaitForMultipleObjects::RegisterObject(HANDLE handle, uint64_t cookie,
                                               const BTLFdWatch* watch) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (handles_.size() >= kMaxHandles) return false;
        if (std::find(handles_.begin(), handles_.end(), handle) != handles_.end()) return false;
        if (handle < 0) {
            errno = EBADF;
            return false;
        }
        std::shared_ptr<BTLFdWatch::LoopLink> link;
        if (watch != nullptr && watch->GetHandle() == handle)
            link = watch->AttachTo(epollFd_, static_cast<uint64_t>(handle));
        if (!link) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = static_cast<uint64_t>(handle);
            if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, handle, &ev) != 0) return false;
        }
        handles_.push_back(handle);
        cookies_.push_back(cookie);
        links_.push_back(std::move(link));
        state_.store(std::max(state_.load(), static_cast<int>(kRebuild)));
    }
    WakeHomeThread();
    return true;
}

void BTLWaitForMultipleObjects::RemoveAt(size_t index) {
    if (links_[index]) {
        BTLFdWatch::Detach(links_[index]);
    } else {
        // A descriptor closed behind our back has left the epoll set by itself.
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, handles_[index], nullptr);
    }
    const auto offset = static_cast<std::ptrdiff_t>(index);
    handles_.erase(handles_.begin() + offset);
    cookies_.erase(cookies_.begin() + offset);
    links_.erase(links_.begin() + offset);
}

bool BTLWaitForMultipleObjects::UnregisterObject(HANDLE handle) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = std::find(handles_.begin(), handles_.end(), handle);
        if (it == handles_.end()) return false;
        RemoveAt(static_cast<size_t>(it - handles_.begin()));
        state_.store(std::max(state_.load(), static_cast<int>(kRebuild)));
    }
    WakeHomeThread();
    return true;
}

bool BTLWaitForMultipleObjects::IsRegisteredObject(HANDLE handle) {
    std::lock_guard<std::mutex> lock(lock_);
    return std::find(handles_.begin(), handles_.end(), handle) != handles_.end();
}

bool BTLWaitForMultipleObjects::FindRegistered(HANDLE handle, uint64_t& cookie) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = std::find(handles_.begin(), handles_.end(), handle);
    if (it == handles_.end()) return false;
    cookie = cookies_[it - handles_.begin()];
    return true;
}

void BTLWaitForMultipleObjects::WakeHomeThread() {
    const uint32_t home = homeThreadId_.load();
    if (home == 0 || home == GetCurrentThreadId()) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void BTLWaitForMultipleObjects::SetQueueArmed(bool armed) {
    if (armed == queueArmed_) return;
    epoll_event ev{};
    ev.events = armed ? static_cast<uint32_t>(EPOLLIN) : 0u;
    ev.data.u64 = kQueueTag;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, queue_->GetFd(), &ev) == 0) queueArmed_ = armed;
}

// Called under the lock.
void BTLWaitForMultipleObjects::BuildWorkingData() {
    if (state_.load() == kRebuildChecked) {
        // After a failed wait: drop what is no descriptor any more.
        for (size_t i = 0; i < handles_.size();) {
            if (fcntl(handles_[i], F_GETFD) == -1 && errno == EBADF) {
                RemoveAt(i);
            } else {
                ++i;
            }
        }
    }
    workHandles_.fill(kInvalidHandle);
    workCookies_.fill(0);
    count_ = static_cast<uint32_t>(handles_.size());
    std::copy(handles_.begin(), handles_.end(), workHandles_.begin());
    std::copy(cookies_.begin(), cookies_.end(), workCookies_.begin());
    if (start_ > count_) start_ = 0;
    indexHandles_.fill(kInvalidHandle);
    for (uint32_t k = 0; k < count_; ++k) {
        size_t slot = static_cast<size_t>(workHandles_[k]) % kIndexSlots;
        while (indexHandles_[slot] != kInvalidHandle) slot = (slot + 1) % kIndexSlots;
        indexHandles_[slot] = workHandles_[k];
        indexPositions_[slot] = static_cast<uint8_t>(k);
    }
}

uint32_t BTLWaitForMultipleObjects::WorkingIndexOf(HANDLE handle) const {
    // At most 63 of the 128 slots are taken, so a free slot always ends the probe.
    for (size_t slot = static_cast<size_t>(handle) % kIndexSlots;;
         slot = (slot + 1) % kIndexSlots) {
        if (indexHandles_[slot] == handle) return indexPositions_[slot];
        if (indexHandles_[slot] == kInvalidHandle) return count_;
    }
}

uint32_t BTLWaitForMultipleObjects::Wait(uint32_t milliseconds, uint64_t& cookie, bool withMessages,
                                         uint32_t /*wakeMask*/) {
    if (homeThreadId_.load() == 0) {
        queue_ = platform::CurrentThreadQueue();
        epoll_event ev{};
        ev.events = 0;
        ev.data.u64 = kQueueTag;
        if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, queue_->GetFd(), &ev) != 0) return kWaitFailed;
        homeThreadId_.store(GetCurrentThreadId());
    }
    SetQueueArmed(withMessages);

    if (state_.load() != kCurrent) {
        std::lock_guard<std::mutex> lock(lock_);
        BuildWorkingData();
        state_.store(kCurrent);
    }

    for (bool waited = false;;) {
        if (readyCount_ == 0) {
            if (waited) return kWaitTimeout;
            // Work held for the end of a turn (batched writes) is done before this thread may
            // sleep.
            if (milliseconds != 0) platform::BeforeBlockingWait();
            epoll_event events[kMaxEvents];
            const int timeout = milliseconds == kInfinite
                                    ? -1
                                    : static_cast<int>(std::min<uint32_t>(milliseconds, INT_MAX));
            const int n = epoll_wait(epollFd_, events, kMaxEvents, timeout);
            if (n < 0) {
                if (errno == EINTR) return kWaitIoCompletion;
                std::lock_guard<std::mutex> lock(lock_);
                state_.store(kRebuildChecked);
                return kWaitFailed;
            }
            if (n == 0) return kWaitTimeout;
            for (int i = 0; i < n; ++i) ready_[static_cast<size_t>(i)] = events[i].data.u64;
            readyCount_ = n;
            waited = true;
        }
        const uint32_t result = PickReady(withMessages, cookie);
        if (result != kWaitTimeout) return result;
    }
}

uint32_t BTLWaitForMultipleObjects::PickReady(bool withMessages, uint64_t& cookie) {
    // The rotation has count_ + 1 places, the message queue last. Pick the ready member
    // nearest to the start index; members registered after the last rebuild come last.
    const uint32_t places = count_ + 1;
    uint32_t bestDistance = UINT32_MAX;
    uint32_t bestIndex = 0;
    int bestSlot = -1;
    for (int i = 0; i < readyCount_; ++i) {
        const uint64_t data = ready_[static_cast<size_t>(i)];
        if (data == kWakeTag) {
            uint64_t value = 0;
            [[maybe_unused]] ssize_t r = read(wakeFd_, &value, sizeof value);
            ready_[static_cast<size_t>(i)] = ready_[static_cast<size_t>(--readyCount_)];
            return kWaitIoCompletion;
        }
        uint32_t index = places;  // not in the working data
        if (data == kQueueTag) {
            if (!withMessages) continue;
            index = count_;
        } else {
            const uint32_t k = WorkingIndexOf(static_cast<HANDLE>(data));
            if (k < count_) index = k;
        }
        const uint32_t distance = index < places ? (index + places - start_) % places : places;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = index;
            bestSlot = i;
        }
    }
    if (bestSlot < 0) {
        // Only a queue that is not waited for now: the next wait reports it again if it is
        // still ready.
        readyCount_ = 0;
        return kWaitTimeout;
    }
    const uint64_t data = ready_[static_cast<size_t>(bestSlot)];
    ready_[static_cast<size_t>(bestSlot)] = ready_[static_cast<size_t>(--readyCount_)];
    const bool isQueue = data == kQueueTag;
    if (bestIndex < places) start_ = (bestIndex + 1) % places;
    if (isQueue) return kInputAvailable;

    const HANDLE handle = static_cast<HANDLE>(data);
    if (state_.load() != kCurrent || bestIndex >= count_) {
        // The registrations changed since the wait: report what is registered now, or look at
        // the next ready member.
        if (!FindRegistered(handle, cookie)) return PickReady(withMessages, cookie);
    } else {
        cookie = workCookies_[bestIndex];
    }
    return kWaitObject0;
}

}  // namespace btl
