#include <PlexaroTesting/LoopbackTcp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace plexaro::testing {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

std::uint16_t FreeTcpPort(const char* address) {
    sockaddr_in in = Loopback(0);
    if (inet_pton(AF_INET, address, &in.sin_addr) != 1)
        throw std::runtime_error(std::string("not an IPv4 address: ") + address);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof in;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error(std::string("no free TCP port on ") + address);
    }
    close(fd);
    return ntohs(in.sin_port);
}

LoopbackTcpClient::LoopbackTcpClient(int port, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const sockaddr_in target = Loopback(port);
    do {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 &&
            connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
            timeval wait{0, 200 * 1000};
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            return;
        }
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
}

LoopbackTcpClient::~LoopbackTcpClient() {
    if (m_fd >= 0) close(m_fd);
}

bool LoopbackTcpClient::Send(const std::string& bytes) {
    return m_fd >= 0 && send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(bytes.size());
}

void LoopbackTcpClient::ReceiveOnce() {
    if (m_fd < 0) {
        m_closed = true;
        return;
    }
    char chunk[4096];
    const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
    if (got > 0) {
        m_received.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
        m_closed = true;
    }
}

std::string LoopbackTcpClient::Read(std::size_t n, std::chrono::milliseconds wait) {
    ReceiveUntil([n](const std::string& bytes) { return bytes.size() >= n; }, wait);
    std::string out = m_received.substr(0, n);
    m_received.erase(0, out.size());
    return out;
}

bool LoopbackTcpClient::ClosedWithin(std::chrono::milliseconds wait) {
    ReceiveUntil([](const std::string&) { return false; }, wait);
    return m_closed;
}

}  // namespace plexaro::testing
