// The TCP transport's own rules: address resolution, refused and unresolvable connects,
// listening on a port in use, rebinding after a restart, and the peer's address.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLLogging.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"
#include "TransportTestSupport.h"
#include "platform/SocketAddress.h"

using namespace transporttest;
using btl::BTLIpcAddress;
using btl::BTLIpcSocketAcceptor;
using btl::BTLIpcSocketConnector;
using btl::IBTLIpcIO;

namespace {

struct ResolveCase {
    const char* host;
    const char* port;
    bool ok;
    const char* ip;
    uint16_t portNumber;
};

TEST(SocketAddressTest, HostsAndPortsResolveAsTheTransportReadsThem) {
    const ResolveCase cases[] = {
        {"", "9400", true, "0.0.0.0", 9400},
        {"127.0.0.1", "80", true, "127.0.0.1", 80},
        {"localhost", "0", true, "127.0.0.1", 0},
        {"10.1.2.3", "65535", true, "10.1.2.3", 65535},
        {"127.0.0.1", "65536", false, "", 0},
        {"999.1.1.1", "80", false, "", 0},
        {"1.2.3.x", "80", false, "", 0},
        {"127.0.0.1", "no-such-service-plexaro", false, "", 0},
        {"no-such-host.invalid", "80", false, "", 0},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.host) + ":" + c.port);
        sockaddr_in out{};
        ASSERT_EQ(btl::platform::ResolveIPv4(c.host, c.port, out), c.ok);
        if (!c.ok) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &out.sin_addr, dotted, sizeof dotted);
        EXPECT_EQ(std::string(dotted), c.ip);
        EXPECT_EQ(ntohs(out.sin_port), c.portNumber);
        EXPECT_EQ(out.sin_family, AF_INET);
    }
}

TEST(SocketAddressTest, AServiceNameGivesItsPort) {
    sockaddr_in out{};
    if (!btl::platform::ResolveIPv4("127.0.0.1", "ssh", out)) {
        GTEST_SKIP() << "no services database";
    }
    EXPECT_EQ(ntohs(out.sin_port), 22);
}

class SocketTransportTest : public ::testing::Test, protected TransportFixture {
protected:
    // A port on 127.0.0.1 that nobody listens on (bound for a moment, then given back).
    static uint16_t FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        close(fd);
        return ntohs(a.sin_port);
    }

    static BTLIpcAddress Loopback(uint16_t port) {
        return BTLIpcAddress("tcp:127.0.0.1:" + std::to_string(port));
    }

    // Listens on 127.0.0.1 (an ephemeral port unless given); returns the bound port.
    uint16_t Listen(BTLIpcSocketAcceptor& acceptor, uint16_t port = 0) {
        EXPECT_TRUE(acceptor.Listen(Loopback(port), &accepted_));
        em_.RegisterObject(&acceptor, &acceptor);
        return acceptor.GetBoundPort();
    }

    bool Connect(uint16_t port) {
        connector_ = std::make_unique<BTLIpcSocketConnector>();
        return ConnectWith(*connector_, Loopback(port));
    }

    std::unique_ptr<BTLIpcSocketConnector> connector_;
};

TEST_F(SocketTransportTest, ConnectingWhereNobodyListensReportsOneFailureLater) {
    const uint16_t port = FreePort();
    BTLIpcSocketConnector connector;
    em_.RegisterObject(&connector, &connector);
    ASSERT_TRUE(connector.Connect(Loopback(port), &connected_));
    ASSERT_TRUE(RunUntil(em_, [&] { return connected_.failures > 0; }));
    RunUntil(
        em_, [] { return false; }, 50ms);
    EXPECT_EQ(connected_.failures, 1);
    EXPECT_EQ(connected_.successes, 0);
    EXPECT_EQ(connected_.address, "Sockets-127.0.0.1:" + std::to_string(port));
    // The connector left the event manager by itself.
    EXPECT_TRUE(em_.RegisterObject(&connector, &connector));
    em_.UnregisterObject(&connector);
}

TEST_F(SocketTransportTest, AnAddressThatDoesNotResolveFailsAtOnce) {
    const BTLIpcAddress address("tcp:127.0.0.1:no-such-service-plexaro");
    BTLIpcSocketAcceptor acceptor;
    EXPECT_FALSE(acceptor.Listen(address, &accepted_));
    EXPECT_TRUE(
        log_.Has(btl::LOG_LEVEL_ERROR,
                 "Failed to resolve IP address : Sockets-127.0.0.1:no-such-service-plexaro"));
    EXPECT_EQ(acceptor.GetBoundPort(), 0);
    BTLIpcSocketConnector connector;
    EXPECT_FALSE(connector.Connect(address, &connected_));
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR,
                         "Failed to open socket, cannot resolve address "
                         "Sockets-127.0.0.1:no-such-service-plexaro"));
}

TEST_F(SocketTransportTest, AnEmptyHostListensOnEveryInterface) {
    BTLIpcSocketAcceptor acceptor;
    ASSERT_TRUE(acceptor.Listen(BTLIpcAddress(BTLIpcAddress::eProtocolTcp, "", "0"), &accepted_));
    em_.RegisterObject(&acceptor, &acceptor);
    ASSERT_TRUE(Connect(acceptor.GetBoundPort()));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
    std::string name;
    EXPECT_TRUE(accepted_.Last()->ReadRemoteName(name));
    EXPECT_EQ(name, "127.0.0.1");
    name.clear();
    EXPECT_TRUE(connected_.Last()->ReadRemoteName(name));
    EXPECT_EQ(name, "127.0.0.1");
}

TEST_F(SocketTransportTest, AHeldPortIsRetriedForFiveSecondsThenRefused) {
    BTLIpcSocketAcceptor holder;
    const uint16_t port = Listen(holder);
    BTLIpcSocketAcceptor second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Listen(Loopback(port), &accepted_));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4900ms);
    EXPECT_TRUE(log_.Has(
        btl::LOG_LEVEL_ERROR,
        "Failed to bind TCP listening socket to Sockets-127.0.0.1:" + std::to_string(port) +
            ". Please check that configured port is not already in use. Error : "
            "98 (Address already in use)"));
}

TEST_F(SocketTransportTest, ARestartedServerBindsItsPortAgainAtOnce) {
    auto first = std::make_unique<BTLIpcSocketAcceptor>();
    const uint16_t port = Listen(*first);
    ASSERT_TRUE(Connect(port));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
    // The server ends first, so its side of the connection lingers in TIME_WAIT.
    em_.UnregisterObject(first.get());
    first.reset();
    accepted_.Last()->Close();
    RecordingIOSink clientSink;
    clientSink.io = connected_.Last();
    clientSink.io->SetSink(&clientSink);
    em_.RegisterObject(clientSink.io, clientSink.io);
    ASSERT_TRUE(RunUntil(em_, [&] { return clientSink.closes > 0; }));
    clientSink.io->Close();

    BTLIpcSocketAcceptor restarted;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(restarted.Listen(Loopback(port), &accepted_));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(restarted.GetBoundPort(), port);
}

}  // namespace
