#include "platform/SocketNotices.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Brantel/BTLException.h"
#include "Brantel/BTLSocketNotice.h"
#include "platform/SocketWindow.h"

namespace btl::platform {

namespace {

// What the readiness of a socket means for each event.
constexpr uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;
constexpr uint32_t kGoneEvents = EPOLLRDHUP | EPOLLHUP | EPOLLERR;

int SocketError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

}  // namespace

SocketNotices& SocketNotices::Instance() {
    // Created once and kept for the life of the process, like a registered window class: its
    // thread may still be waiting when static objects are torn down.
    static SocketNotices* const instance = new SocketNotices;
    return *instance;
}

SocketNotices::SocketNotices() : m_epollFd(epoll_create1(EPOLL_CLOEXEC)) {
    if (m_epollFd < 0) throw BTLEvtCreateException();
    std::thread([this] { Run(); }).detach();
}

void SocketNotices::Post(SocketWindow* window, int fd, uint32_t event, int error) {
    PostTargetMessage(window->GetThreadId(), window, kSocketWinMessage, static_cast<uintptr_t>(fd),
                      MakeSocketEventWord(event, error));
}

bool SocketNotices::Select(int fd, SocketWindow* window, uint32_t events) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto old = m_keys.find(fd);
    if (old != m_keys.end()) {
        epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
        m_entries.erase(old->second);
        m_keys.erase(old);
    }
    if (events == 0) return true;

    // Each selection gets a key of its own, so that readiness the thread took before this
    // change cannot reach the new window.
    const uint64_t key = m_nextKey++;
    Entry entry{fd, window, events, events};
    epoll_event ev{};
    ev.events = EPOLLONESHOT;
    ev.data.u64 = key;
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    m_entries.emplace(key, entry);
    m_keys.emplace(fd, key);
    Rearm(key, entry);
    return true;
}

void SocketNotices::Reenable(int fd, uint32_t event) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto key = m_keys.find(fd);
    if (key == m_keys.end()) return;
    Entry& entry = m_entries.at(key->second);
    if ((entry.selected & event) == 0 || (entry.enabled & event) != 0) return;
    entry.enabled |= event;
    Rearm(key->second, entry);
}

// One-shot: after a report the socket is not watched until it is re-armed here, so readiness
// that nobody may be told of yet (data the owner has not read) cannot keep the thread busy.
void SocketNotices::Rearm(uint64_t key, const Entry& entry) {
    uint32_t interest = 0;
    if (entry.enabled & FD_CONNECT) interest |= EPOLLOUT;
    if (entry.enabled & FD_ACCEPT) interest |= EPOLLIN;
    if (entry.enabled & FD_READ) {
        interest |= kReadEvents;
    } else if ((entry.enabled & FD_CLOSE) && !(entry.selected & FD_READ)) {
        interest |= EPOLLRDHUP;
    }
    if (entry.enabled & FD_WRITE) interest |= EPOLLOUT;
    if (interest == 0) return;
    epoll_event ev{};
    ev.events = interest | EPOLLONESHOT;
    ev.data.u64 = key;
    epoll_ctl(m_epollFd, EPOLL_CTL_MOD, entry.fd, &ev);
}

void SocketNotices::Handle(Entry& entry, uint32_t ready) {
    const int fd = entry.fd;
    if (entry.enabled & FD_CONNECT) {
        if ((ready & (EPOLLOUT | EPOLLERR | EPOLLHUP)) == 0) return;
        int error = SocketError(fd);
        if (error == 0 && (ready & (EPOLLERR | EPOLLHUP))) error = ECONNREFUSED;
        entry.enabled &= ~FD_CONNECT;
        // A failed attempt ends the socket's notices; a connected one waits for its channel.
        if (error != 0) entry.enabled = 0;
        Post(entry.window, fd, FD_CONNECT, error);
        return;
    }
    if ((entry.enabled & FD_ACCEPT) && (ready & EPOLLIN)) {
        entry.enabled &= ~FD_ACCEPT;
        Post(entry.window, fd, FD_ACCEPT, 0);
    }
    if ((entry.enabled & (FD_READ | FD_CLOSE)) && (ready & (kReadEvents | kGoneEvents))) {
        unsigned char probe;
        ssize_t n;
        do {
            n = recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        const int peekError = n < 0 ? errno : 0;
        const bool waiting = n < 0 && (peekError == EAGAIN || peekError == EWOULDBLOCK);
        const bool failed = n < 0 && !waiting;
        // Data first: the close is told once everything before it has been read, unless the
        // owner reads nothing (a connector).
        const bool gone =
            n == 0 || failed || ((ready & kGoneEvents) && (n <= 0 || !(entry.selected & FD_READ)));
        if (n > 0 && (entry.enabled & FD_READ)) {
            entry.enabled &= ~FD_READ;
            Post(entry.window, fd, FD_READ, 0);
        } else if (gone) {
            if (entry.enabled & FD_CLOSE) {
                Post(entry.window, fd, FD_CLOSE, failed ? peekError : SocketError(fd));
            }
            entry.enabled = 0;
            return;
        }
    }
    if ((entry.enabled & FD_WRITE) && (ready & EPOLLOUT)) {
        entry.enabled &= ~FD_WRITE;
        Post(entry.window, fd, FD_WRITE, 0);
    }
}

void SocketNotices::Run() {
    epoll_event events[64];
    for (;;) {
        const int n = epoll_wait(m_epollFd, events, 64, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        for (int i = 0; i < n; ++i) {
            const auto entry = m_entries.find(events[i].data.u64);
            // Stopped or replaced after the wait reported it.
            if (entry == m_entries.end()) continue;
            Handle(entry->second, events[i].events);
            Rearm(entry->first, entry->second);
        }
    }
}

}  // namespace btl::platform
