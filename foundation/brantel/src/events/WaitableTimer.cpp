#include "Brantel/BTLWaitableTimer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "Brantel/BTLException.h"

namespace btl {
namespace {

// 100-nanosecond units from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

timespec FromNanoseconds(int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return ts;
}

// Nanoseconds from now until the due time; at least 1, since 0 would disarm the timer.
int64_t DelayOf(int64_t dueTime) {
    int64_t delay;
    if (dueTime < 0) {
        delay = dueTime < INT64_MIN / 100 + 1 ? INT64_MAX : -dueTime * 100;
    } else {
        // An absolute time is measured on the wall clock.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const int64_t nowUnits =
            kEpochDifference + static_cast<int64_t>(now.tv_sec) * 10000000LL + now.tv_nsec / 100;
        delay = dueTime > nowUnits ? (dueTime - nowUnits) * 100 : 0;
    }
    return delay > 0 ? delay : 1;
}

}  // namespace

BTLWaitableTimer::BTLWaitableTimer(bool manualReset, const char* /*name*/,
                                   SECURITY_ATTRIBUTES* /*attributes*/)
    : manualReset_(manualReset) {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) throw BTLWTmrCreateException();
}

BTLWaitableTimer::~BTLWaitableTimer() {
    if (fd_ != kInvalidHandle) close(fd_);
}

void BTLWaitableTimer::Set(int64_t dueTime, int32_t periodMs, bool /*resume*/) {
    if (periodMs < 0) throw BTLWTmrSetException(EINVAL);
    itimerspec timerSpec{};
    timerSpec.it_value = FromNanoseconds(DelayOf(dueTime));
    timerSpec.it_interval = FromNanoseconds(static_cast<int64_t>(periodMs) * 1000000LL);
    // Arming also clears the expirations counted so far: the timer is non-signalled again.
    if (timerfd_settime(fd_, 0, &timerSpec, nullptr) != 0) throw BTLWTmrSetException();
}

void BTLWaitableTimer::Cancel() {
    // Disarming would also clear the signal; a signalled timer gets one immediate expiry
    // instead, so that it stays signalled as Windows keeps it.
    pollfd p{fd_, POLLIN, 0};
    const bool signalled = poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
    itimerspec timerSpec{};
    if (signalled) timerSpec.it_value = FromNanoseconds(1);
    if (timerfd_settime(fd_, 0, &timerSpec, nullptr) != 0) throw BTLWTmrCancelException();
}

BTLSignalState BTLWaitableTimer::ConsumeSignal() const {
    if (manualReset_) return BTLSignalState::eSignalled;
    uint64_t expirations = 0;
    const ssize_t n = read(fd_, &expirations, sizeof expirations);
    return n == static_cast<ssize_t>(sizeof expirations) ? BTLSignalState::eSignalled
                                                         : BTLSignalState::eNotSignalled;
}

}  // namespace btl
