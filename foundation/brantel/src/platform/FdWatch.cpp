#include "Brantel/BTLFdWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Brantel/BTLException.h"

namespace btl {

static_assert(BTLFdWatch::kReadable == EPOLLIN && BTLFdWatch::kWritable == EPOLLOUT &&
              BTLFdWatch::kError == EPOLLERR && BTLFdWatch::kHangUp == EPOLLHUP &&
              BTLFdWatch::kPeerClosed == EPOLLRDHUP);

struct BTLFdWatch::LoopLink {
    std::mutex lock;
    int loopEpoll = -1;  // the manager's set; -1 when no manager holds the watch
    uint64_t data = 0;
    int fd = -1;  // the descriptor in the manager's set now; -1 when none
};

namespace {

uint32_t Interest(bool write) {
    return EPOLLIN | EPOLLRDHUP | (write ? static_cast<uint32_t>(EPOLLOUT) : 0u);
}

}  // namespace

BTLFdWatch::BTLFdWatch()
    : epollFd_(epoll_create1(EPOLL_CLOEXEC)), link_(std::make_shared<LoopLink>()) {
    if (epollFd_ < 0) throw BTLEvtCreateException();
}

BTLFdWatch::~BTLFdWatch() {
    Unwatch();
    close(epollFd_);
}

bool BTLFdWatch::Watch(int fd) {
    Unwatch();
    epoll_event ev{};
    ev.events = Interest(false);
    ev.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    std::lock_guard<std::mutex> lock(link_->lock);
    if (link_->loopEpoll >= 0) {
        epoll_event loop{};
        loop.events = Interest(false);
        loop.data.u64 = link_->data;
        if (epoll_ctl(link_->loopEpoll, EPOLL_CTL_ADD, fd, &loop) != 0) {
            const int error = errno;
            epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
            errno = error;
            return false;
        }
        link_->fd = fd;
    }
    fd_ = fd;
    writeArmed_.store(false);
    return true;
}

void BTLFdWatch::Unwatch() {
    std::lock_guard<std::mutex> lock(link_->lock);
    if (link_->fd >= 0) epoll_ctl(link_->loopEpoll, EPOLL_CTL_DEL, link_->fd, nullptr);
    link_->fd = -1;
    if (fd_ < 0) return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd_, nullptr);
    fd_ = -1;
    writeArmed_.store(false);
}

bool BTLFdWatch::Modify(bool write) {
    std::lock_guard<std::mutex> lock(link_->lock);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    epoll_event ev{};
    ev.events = Interest(write);
    ev.data.fd = fd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd_, &ev) != 0) return false;
    if (link_->fd >= 0) {
        epoll_event loop{};
        loop.events = Interest(write);
        loop.data.u64 = link_->data;
        if (epoll_ctl(link_->loopEpoll, EPOLL_CTL_MOD, link_->fd, &loop) != 0) return false;
    }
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

std::shared_ptr<BTLFdWatch::LoopLink> BTLFdWatch::AttachTo(int loopEpoll, uint64_t data) const {
    std::lock_guard<std::mutex> lock(link_->lock);
    if (link_->loopEpoll >= 0) {
        errno = EBUSY;
        return nullptr;
    }
    if (fd_ >= 0) {
        epoll_event loop{};
        loop.events = Interest(writeArmed_.load());
        loop.data.u64 = data;
        if (epoll_ctl(loopEpoll, EPOLL_CTL_ADD, fd_, &loop) != 0) return nullptr;
        link_->fd = fd_;
    }
    link_->loopEpoll = loopEpoll;
    link_->data = data;
    return link_;
}

void BTLFdWatch::Detach(const std::shared_ptr<LoopLink>& link) {
    if (!link) return;
    std::lock_guard<std::mutex> lock(link->lock);
    if (link->fd >= 0) epoll_ctl(link->loopEpoll, EPOLL_CTL_DEL, link->fd, nullptr);
    link->fd = -1;
    link->loopEpoll = -1;
}

}  // namespace btl
