#include "Brantel/BTLStopRequest.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Brantel/BTLException.h"
#include "Brantel/BTLTick.h"

namespace btl {

int SendStopRequestAt(pid_t pid, uint32_t sentTick, uint32_t allowedMs) {
    sigval value{};
    value.sival_ptr =
        reinterpret_cast<void*>(static_cast<uintptr_t>(EncodeStopRequest(sentTick, allowedMs)));
    return ::sigqueue(pid, SIGRTMIN, value) == 0 ? 0 : errno;
}

int SendStopRequest(pid_t pid, uint32_t allowedMs) {
    return SendStopRequestAt(pid, GetTickCount(), allowedMs);
}

BTLStopRequestSignal::BTLStopRequestSignal() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGRTMIN);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask, &previousMask_);
    fd_ = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        throw BTLEvtCreateException();
    }
}

BTLStopRequestSignal::~BTLStopRequestSignal() {
    ::close(fd_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

BTLSignalState BTLStopRequestSignal::ConsumeSignal() const {
    bool any = false;
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        BTLStopRequest request;
        if (static_cast<int>(info.ssi_signo) == SIGRTMIN) {
            request.fromSupervisor = true;
            request.sentTick = static_cast<uint32_t>(info.ssi_ptr >> 32);
            request.allowedMs = static_cast<uint32_t>(info.ssi_ptr & 0xFFFFFFFFu);
        }
        pending_.push_back(request);
        any = true;
    }
    return any ? BTLSignalState::eSignalled : BTLSignalState::eNotSignalled;
}

bool BTLStopRequestSignal::Take(BTLStopRequest& request) {
    if (pending_.empty()) return false;
    request = pending_.front();
    pending_.pop_front();
    return true;
}

}  // namespace btl
