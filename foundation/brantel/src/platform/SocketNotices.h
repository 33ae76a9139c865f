#pragma once

// The notice thread of the window-message sockets: one per process, started by the first
// window-message socket. It waits on every selected socket at once and posts each network
// event to the socket's window as a message, once, until the owner re-enables it.

#include <sys/epoll.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace btl::platform {

class SocketWindow;

class SocketNotices {
public:
    // The process's notice thread, started on first use (safe from any thread).
    static SocketNotices& Instance();

    // Posts the FD_* events of `events` on `fd` to `window` from now on, in place of what was
    // selected for `fd` before (by any window); 0 stops them. Once it has returned, nothing
    // more is posted for what it replaced. false (errno set) when epoll refuses the socket.
    bool Select(int fd, SocketWindow* window, uint32_t events);
    // The owner acted on `event`: a notice of it may come again.
    void Reenable(int fd, uint32_t event);

    // Queues a notice for `window` now.
    static void Post(SocketWindow* window, int fd, uint32_t event, int error);

private:
    struct Entry {
        int fd;
        SocketWindow* window;
        uint32_t selected;  // what the owner asked for
        uint32_t enabled;   // what may be posted now
    };

    SocketNotices();
    void Run();
    void Handle(Entry& entry, uint32_t ready);
    void Rearm(uint64_t key, const Entry& entry);

    int m_epollFd;
    std::mutex m_lock;
    uint64_t m_nextKey = 1;
    std::unordered_map<uint64_t, Entry> m_entries;  // by key, the epoll data of the socket
    std::unordered_map<int, uint64_t> m_keys;       // key by socket
};

}  // namespace btl::platform
