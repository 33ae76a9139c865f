// The installed handler program "TCPIHand" as a real process, configured by the fake
// Configuration Server with a private configuration that names a port the kernel handed out:
// the golden exchanges of its protocol, and a clean stop.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <gtest/gtest.h>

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
using plexaro::testing::LoopbackTcpClient;
using plexaro::testing::TempInstallation;
using tcpintest::Body;
using tcpintest::Frame;
using tcpintest::TakeFrames;

constexpr auto kSoon = 20s;

// The handler's private configuration text with every default but the port.
std::string PrivateConfigWithPort(int port) {
    CTcpInHandlerConfig config;
    config.port = qz::QZString(std::to_string(port).c_str());
    const qz::QZString text = config.Write();
    CNuvolar3HandlerProps props;
    props.SetConfigString(std::string(text.data(), text.length()));
    return props.toXML();
}

// A contributor: framed messages over a blocking loopback client.
class Contributor {
public:
    // Retries until the handler listens or the time is up.
    explicit Contributor(int port, std::chrono::milliseconds patience = kSoon)
        : m_client(port, patience) {}
    bool IsConnected() const { return m_client.IsConnected(); }

    void Send(const std::string& body) { ASSERT_TRUE(m_client.Send(Frame(body))); }
    // The replies that arrive within `wait` (stops early once `expected` have come).
    std::vector<std::string> Replies(size_t expected, std::chrono::milliseconds wait = 3s) {
        std::vector<std::string> got;
        m_client.ReceiveUntil(
            [&](std::string& stream) {
                for (auto& body : TakeFrames(stream)) got.push_back(std::move(body));
                return got.size() >= expected;
            },
            wait);
        return got;
    }
    // Whether the handler closes the connection within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait) {
        Replies(1000, wait);
        return m_client.Closed();
    }

private:
    LoopbackTcpClient m_client;
};

using Replies = std::vector<std::string>;

TEST(TcpInProcess, AnswersTheGoldenExchangesOnItsConfiguredPort) {
    const int port = plexaro::testing::FreeTcpPort();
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
