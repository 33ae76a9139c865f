// The installed handler program "TCPIHand" as a real process, configured by the fake
// Configuration Server with a private configuration that names a port the kernel handed out:
// the golden exchanges of its protocol, and a clean stop.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TcpInConfig.h"
#include "TcpInTestSupport.h"

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
using tcpintest::Body;
using tcpintest::Frame;
using tcpintest::TakeFrames;

constexpr auto kSoon = 20s;

// A TCP port that the kernel has just handed out and nobody holds any more.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    close(fd);
    return bound ? ntohs(local.sin_port) : 0;
}

// The handler's private configuration text with every default but the port.
std::string PrivateConfigWithPort(int port) {
    CTcpInHandlerConfig config;
    config.port = qz::QZString(std::to_string(port).c_str());
    const qz::QZString text = config.Write();
    CNuvolar3HandlerProps props;
    props.SetConfigString(std::string(text.data(), text.length()));
    return props.toXML();
}

// A blocking contributor on 127.0.0.1 with a receive time-out.
class Contributor {
public:
    // Retries until the handler listens or the time is up.
    explicit Contributor(int port, std::chrono::milliseconds patience = kSoon) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(static_cast<uint16_t>(port));
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                timeval wait{0, 200 * 1000};
                setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                return;
            }
            close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
    }
    ~Contributor() {
        if (m_fd >= 0) close(m_fd);
    }
    bool IsConnected() const { return m_fd >= 0; }

    void Send(const std::string& body) {
        const std::string frame = Frame(body);
        ASSERT_EQ(send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }
    // The replies that arrive within `wait` (stops early once `expected` have come).
    std::vector<std::string> Replies(size_t expected, std::chrono::milliseconds wait = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::vector<std::string> got;
        while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
            char buffer[256];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0) {
                m_closed = true;
                break;
            }
            if (n > 0) m_stream.append(buffer, static_cast<size_t>(n));
            for (auto& body : TakeFrames(m_stream)) got.push_back(std::move(body));
        }
        return got;
    }
    // Whether the handler closes the connection within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait) {
        Replies(1000, wait);
        return m_closed;
    }

private:
    int m_fd = -1;
    std::string m_stream;
    bool m_closed = false;
};

using Replies = std::vector<std::string>;

TEST(TcpInProcess, AnswersTheGoldenExchangesOnItsConfiguredPort) {
    const int port = FreePort();
    ASSERT_NE(0, port);
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("TCPI1", 5);
    server.SetHandlers({FakeHandler{"TCPI1", 7, 1, {{"PRICES", {"BID", "ASK"}, {"R1", "R2"}}},
                                    PrivateConfigWithPort(port)}});
    plexaro::testing::FakeKernel kernel(7);

    HandlerProcess handler("TCPIHand", 7, "TCPI1");
    ASSERT_TRUE(handler.WaitForLog("Handler ID [7] confirmed.", kSoon)) << handler.Log();
    Contributor contributor(port);
    ASSERT_TRUE(contributor.IsConnected()) << handler.Log();
    ASSERT_TRUE(handler.WaitForLog("Client L:", kSoon)) << handler.Log();

    contributor.Send(Body("FS 11 RS GS R1 RS BID US 1.5 FS"));
    EXPECT_EQ(contributor.Replies(1), Replies{"ACK.+"});
    contributor.Send(Body("FS 01 RS GS FS"));
    EXPECT_EQ(contributor.Replies(1), Replies{"ACK.+"});
    contributor.Send(Body("FS 00 RS GS FS"));
    contributor.Send(Body("FS 91 RS GS R1 FS"));
    EXPECT_TRUE(handler.WaitForLog("Received unknown function code 91.", kSoon));
    contributor.Send(Body("FS 11 RS GS NOPE RS BID US 1 FS"));
    // Neither the plain ping nor code 91 was answered: the next reply is the NAK.
    EXPECT_EQ(contributor.Replies(1), Replies{"NAK.+"});
    EXPECT_TRUE(handler.WaitForLog(
        "Unable to process static record insert for record [NOPE] - record set not known", kSoon));

    // A length below 2 and a foreign first byte each close their connection.
    contributor.Send(std::string("\x1D", 1));
    EXPECT_TRUE(contributor.ClosedWithin(5s));
    Contributor alien(port);
    alien.Send("HELLO");
    EXPECT_TRUE(alien.ClosedWithin(5s));
    EXPECT_TRUE(
        handler.WaitForLog("A client attempted to send a message whose signature was "
                           "invalid",
                           kSoon));
    Contributor again(port);
    again.Send(Body("FS 01 RS GS FS"));
    EXPECT_EQ(again.Replies(1), Replies{"ACK.+"});

    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

}  // namespace
