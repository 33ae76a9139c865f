#pragma once

// Shared pieces of the socket tests: a real event loop driven until a condition holds, a log
// capture, and a plain blocking peer on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "PlexaroSockets/GCSocket.h"
#include "PlexaroTesting/TempInstallation.h"

namespace sockettest {

// Runs `em` on the calling thread until `done()` holds (checked on the loop's thread, between
// turns) or `timeout` passes; true when it held. Checks still queued when it returns are
// dropped later, so the one driver lives for the whole process (RunUntil below).
class LoopDriver : public btl::IBTLMessageTarget {
public:
    static constexpr uint32_t kCheck = btl::WM_USER + 500;

    bool RunUntil(btl::BTLEventManager& em, std::function<bool()> done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        if (done()) return true;
        m_em = &em;
        m_done = std::move(done);
        m_held = false;
        m_deadline = std::chrono::steady_clock::now() + timeout;
        const uint32_t thread = btl::GetCurrentThreadId();
        std::atomic<bool> stop{false};
        std::thread ticker([&] {
            while (!stop.load()) {
                btl::PostTargetMessage(thread, this, kCheck, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        em.Run();
        stop = true;
        ticker.join();
        m_em = nullptr;
        return m_held;
    }

    void OnMessage(const btl::MSG&) override {
        if (m_em == nullptr) return;
        if (m_done()) {
            m_held = true;
            m_em->Stop();
            m_em = nullptr;
        } else if (std::chrono::steady_clock::now() >= m_deadline) {
            m_em->Stop();
            m_em = nullptr;
        }
    }

private:
    btl::BTLEventManager* m_em = nullptr;
    std::function<bool()> m_done;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_deadline;
};

inline bool RunUntil(btl::BTLEventManager& em, std::function<bool()> done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    static LoopDriver* const driver = new LoopDriver;
    return driver->RunUntil(em, std::move(done), timeout);
}

// Runs `em` until every message queued before the call has been dispatched, so that the
// hidden windows of sockets already destroyed are freed before the test ends.
inline bool Drain(btl::BTLEventManager& em) {
    struct Marker : btl::IBTLMessageTarget {
        uint64_t seen = 0;
        void OnMessage(const btl::MSG&) override { ++seen; }
    };
    static Marker* const marker = new Marker;
    const uint64_t expected = marker->seen + 1;
    btl::PostTargetMessage(btl::GetCurrentThreadId(), marker, btl::WM_USER + 501, 0, 0);
    return RunUntil(em, [&] { return marker->seen >= expected; });
}

// Collects the log entries written while it lives; fatal entries return instead of ending the
// process.
class LogCapture {
public:
    LogCapture() {
        btl::InitializeLoggingDir("SocketTest", false, m_install.Path("Logs").c_str(), true, true);
        btl::SetLoggingLevel(6);
        Clear();
        btl::SetLoggingProc(&Record, m_slot);
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr, m_slot);
        btl::ShutdownLogging();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether an entry reads exactly `text`.
    bool Has(const std::string& text) const { return Count(text) > 0; }
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(Lock());
        return static_cast<int>(std::count(Texts().begin(), Texts().end(), text));
    }
    // Whether an entry contains `part`.
    bool Mentions(const std::string& part) const {
        std::lock_guard<std::mutex> lock(Lock());
        return std::any_of(Texts().begin(), Texts().end(),
                           [&](const auto& t) { return t.find(part) != std::string::npos; });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Lock());
        Texts().clear();
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Record(int, int64_t, const char* text) {
        std::lock_guard<std::mutex> lock(Lock());
        Texts().emplace_back(text);
    }

    plexaro::testing::TempInstallation m_install;
    uint64_t m_slot = btl::kNewLoggingSlot;
};

// The local port a socket is bound to.
inline int BoundPort(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

// A blocking client on 127.0.0.1 that writes without delay; closed on destruction.
class RawPeer {
public:
    explicit RawPeer(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool IsConnected() const { return m_connected; }
    int Fd() const { return m_fd; }
    bool Write(const std::string& bytes) {
        return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads what waits now, without blocking; sets `closed` when the other side has closed.
    std::string ReadAvailable(bool* closed = nullptr) {
        std::string out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (closed != nullptr && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))) {
                *closed = true;
            }
            return out;
        }
    }
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

}  // namespace sockettest
