#include "TransportTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "Brantel/BTLIpcSocket.h"
#include "platform/LocalChannelPath.h"

namespace transporttest {

int RunEchoServer(const std::string& addressText, int readyFd, int expected) {
    btl::BTLEventManager em;
    const btl::BTLIpcAddress address(addressText);
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
        btl::BTLIpcFactory::CreateAcceptor(address, false));
    if (!acceptor) return 2;
    RecordingAcceptorSink accepted;
    QuoteSink sink;
    sink.echo = true;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
    accepted.onAccept = [&](btl::IBTLIpcIO* io) {
        if (driver) return;  // one client only
        driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, &sink, 16);
        em.RegisterObject(io, io);
    };
    if (!acceptor->Listen(address, &accepted)) return 3;
    em.RegisterObject(acceptor.get(), acceptor.get());
    const uint16_t port = BoundPort(acceptor.get());
    if (write(readyFd, &port, sizeof port) != sizeof port) return 4;
    if (!RunUntil(
            em, [&] { return sink.closes > 0; }, 60s))
        return 5;
    em.UnregisterObject(acceptor.get());
    driver.reset();
    if (expected >= 0 && static_cast<int>(sink.quotes.size()) != expected) return 6;
    return 0;
}

uint16_t BoundPort(btl::IBTLIpcAcceptor* acceptor) {
    auto* tcp = dynamic_cast<btl::BTLIpcSocketAcceptor*>(acceptor);
    return tcp != nullptr ? tcp->GetBoundPort() : 0;
}

int RawConnect(const btl::BTLIpcAddress& address) {
    int fd = -1;
    int rc = -1;
    if (address.GetProtocol() == btl::BTLIpcAddress::eProtocolLx) {
        const btl::platform::UnixSocketAddress target(
            btl::platform::LxRunFolder(),
            btl::platform::LxSocketName(address.GetHost(), address.GetPort()));
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        rc = connect(fd, target.Get(), target.Length());
    } else {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(std::stoi(address.GetPort())));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string RawRead(int fd, size_t count, std::chrono::milliseconds timeout) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

bool RawWrite(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

btl::BTLIpcAddress MakeAddress(const std::string& protocol, const std::string& name,
                               uint16_t port) {
    if (protocol == "lx") return btl::BTLIpcAddress("lx:localhost:" + name);
    return btl::BTLIpcAddress("tcp:127.0.0.1:" + std::to_string(port));
}

}  // namespace transporttest
