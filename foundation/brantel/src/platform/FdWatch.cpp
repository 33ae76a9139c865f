#include "Brantel/BTLFdWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLException.h"

namespace btl {

static_assert(BTLFdWatch::kReadable == EPOLLIN && BTLFdWatch::kWritable == EPOLLOUT &&
              BTLFdWatch::kError == EPOLLERR && BTLFdWatch::kHangUp == EPOLLHUP &&
              BTLFdWatch::kPeerClosed == EPOLLRDHUP);

BTLFdWatch::BTLFdWatch() : epollFd_(epoll_create1(EPOLL_CLOEXEC)) {
    if (epollFd_ < 0) throw BTLEvtCreateException();
}

BTLFdWatch::~BTLFdWatch() {
    close(epollFd_);
}

bool BTLFdWatch::Watch(int fd) {
    Unwatch();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    fd_ = fd;
    writeArmed_.store(false);
    return true;
}

void BTLFdWatch::Unwatch() {
    if (fd_ < 0) return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd_, nullptr);
    fd_ = -1;
    writeArmed_.store(false);
}

bool BTLFdWatch::Modify(bool write) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (write ? static_cast<uint32_t>(EPOLLOUT) : 0u);
    ev.data.fd = fd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd_, &ev) != 0) return false;
    writeArmed_.store(write);
    return true;
}

bool BTLFdWatch::ArmWrite() {
    return Modify(true);
}

bool BTLFdWatch::DisarmWrite() {
    return Modify(false);
}

bool BTLFdWatch::IsWriteArmed() const {
    return writeArmed_.load();
}

uint32_t BTLFdWatch::Ready() const {
    epoll_event ev{};
    int n;
    do {
        n = epoll_wait(epollFd_, &ev, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? ev.events : 0;
}

}  // namespace btl
