#pragma once

// Plain TCP on 127.0.0.1 for tests that speak to a process's socket the way an outside peer
// would: a port the kernel has just handed out, and a blocking client.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plexaro::testing {

// A port that was free on the loopback `address` (127.0.0.1 unless given: any 127.x.y.z) a
// moment ago (bound to port 0 and released). Throws std::runtime_error when `address` is not
// an IPv4 address or no socket can be bound.
std::uint16_t FreeTcpPort(const char* address = "127.0.0.1");

// A blocking client of 127.0.0.1:port. It retries the connect until the peer listens or
// `patience` has passed (a process under test may still be starting). Reads wait at most the
// time they are given.
class LoopbackTcpClient {
public:
    explicit LoopbackTcpClient(int port,
                               std::chrono::milliseconds patience = std::chrono::seconds(10));
    ~LoopbackTcpClient();
    LoopbackTcpClient(const LoopbackTcpClient&) = delete;
    LoopbackTcpClient& operator=(const LoopbackTcpClient&) = delete;

    bool IsConnected() const { return m_fd >= 0; }
    // True when every byte was written.
    bool Send(const std::string& bytes);
    // Appends what arrives within `wait` to Received(), and returns as soon as `enough` says
    // the bytes so far are enough, or the peer closes.
    template <class Enough>
    void ReceiveUntil(Enough enough, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!enough(m_received) && !m_closed && std::chrono::steady_clock::now() < deadline) {
            ReceiveOnce();
        }
    }
    // `n` bytes, or what came before the time-out or the close; taken off Received().
    std::string Read(std::size_t n, std::chrono::milliseconds wait);
    // Whether the peer closes within `wait`; what arrives meanwhile stays in Received().
    bool ClosedWithin(std::chrono::milliseconds wait);

    std::string& Received() { return m_received; }
    bool Closed() const { return m_closed; }

private:
    // One receive of at most 200 ms.
    void ReceiveOnce();

    int m_fd = -1;
    std::string m_received;
    bool m_closed = false;
};

}  // namespace plexaro::testing
