#pragma once

// A test channel over one end of a non-blocking AF_UNIX socket pair, driven by a real event
// manager. Its handle is a private epoll set that watches the socket for reading and, only
// after a write would block, for writing, so the event manager wakes it for both directions.

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Brantel/BTLIpcIO.h"

namespace drivertest {

class SocketPairIO : public btl::IBTLIpcIO {
public:
    explicit SocketPairIO(int fd) : m_fd(fd), m_epoll(epoll_create1(EPOLL_CLOEXEC)) {
        if (m_epoll < 0) throw std::runtime_error("epoll_create1");
        Watch(EPOLL_CTL_ADD, false);
    }
    ~SocketPairIO() override {
        Close();
        ::close(m_epoll);
    }
    SocketPairIO(const SocketPairIO&) = delete;
    SocketPairIO& operator=(const SocketPairIO&) = delete;

    // Makes a connected pair; the caller owns both.
    static void MakePair(SocketPairIO*& a, SocketPairIO*& b) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
            throw std::runtime_error("socketpair");
        }
        a = new SocketPairIO(fds[0]);
        b = new SocketPairIO(fds[1]);
    }

    btl::HANDLE GetHandle() const override { return m_epoll; }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        if (m_fd < 0) return false;
        epoll_event event{};
        if (epoll_wait(m_epoll, &event, 1, 0) <= 0) return true;
        if (event.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            m_sink->OnIpcIORead();
            if (m_peerGone && m_fd >= 0) {
                m_sink->OnIpcIOClose();
                return false;
            }
        }
        if (event.events & EPOLLOUT) {
            bool armed;
            {
                std::lock_guard<std::mutex> lock(m_armLock);
                armed = m_writeArmed;
                m_writeArmed = false;
                Watch(EPOLL_CTL_MOD, false);
            }
            if (armed) m_sink->OnIpcIOWrite();
        }
        return m_fd >= 0;
    }

    void SetSink(btl::IBTLIpcIOSink* sink) override { m_sink = sink; }

    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override {
        count = 0;
        if (m_fd < 0) return eIpcIOClosed;
        const ssize_t n = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) {
            count = static_cast<uint64_t>(n);
            return eIpcIOSuccess;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return eIpcIOWouldBlock;
        }
        m_peerGone = true;
        return eIpcIOClosed;
    }

    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override {
        count = 0;
        if (m_fd < 0) return eIpcIOClosed;
        const ssize_t n = ::send(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            count = static_cast<uint64_t>(n);
            return eIpcIOSuccess;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            std::lock_guard<std::mutex> lock(m_armLock);
            m_writeArmed = true;
            Watch(EPOLL_CTL_MOD, true);
            return eIpcIOWouldBlock;
        }
        return eIpcIOClosed;
    }

    void Close() override {
        if (m_fd < 0) return;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
        ::close(m_fd);
        m_fd = -1;
    }
    bool IsOpen() override { return m_fd >= 0 && !m_peerGone; }
    bool ReadRemoteName(std::string&) override { return false; }

private:
    void Watch(int op, bool forWriting) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | (forWriting ? EPOLLOUT : 0u);
        event.data.fd = m_fd;
        epoll_ctl(m_epoll, op, m_fd, &event);
    }

    int m_fd;
    int m_epoll;
    btl::IBTLIpcIOSink* m_sink = nullptr;
    std::mutex m_armLock;  // writes may come from other threads
    bool m_writeArmed = false;
    bool m_peerGone = false;
};

}  // namespace drivertest
