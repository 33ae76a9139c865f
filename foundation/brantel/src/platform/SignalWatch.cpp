#include "Brantel/BTLSignalWatch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLException.h"

namespace btl {

namespace {

sigset_t SetOf(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : signals) sigaddset(&set, signo);
    return set;
}

}  // namespace

bool BlockProcessSignals(std::initializer_list<int> signals) {
    const sigset_t set = SetOf(signals);
    const int result = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (result != 0) errno = result;
    return result == 0;
}

BTLScopedSignalBlock::BTLScopedSignalBlock(std::initializer_list<int> signals) {
    const sigset_t set = SetOf(signals);
    const int result = pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    if (result != 0) {
        errno = result;
        throw BTLEvtCreateException();
    }
}

BTLScopedSignalBlock::~BTLScopedSignalBlock() {
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

BTLSignalWatch::BTLSignalWatch(std::initializer_list<int> signals) {
    const sigset_t set = SetOf(signals);
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) throw BTLEvtCreateException();
}

BTLSignalWatch::~BTLSignalWatch() {
    if (m_fd >= 0) close(m_fd);
}

BTLSignalState BTLSignalWatch::ConsumeSignal() const {
    signalfd_siginfo info{};
    ssize_t got;
    do {
        got = read(m_fd, &info, sizeof(info));
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof(info))) return BTLSignalState::eNotSignalled;
    m_lastSignal = static_cast<int>(info.ssi_signo);
    m_lastValue = info.ssi_ptr;
    return BTLSignalState::eSignalled;
}

}  // namespace btl
