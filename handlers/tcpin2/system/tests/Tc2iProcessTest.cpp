// The installed programs "TC2IHand" and "PVQLIHand" as real processes. The fake Configuration
// Server carries each handler's private configuration (a port the kernel handed out), so
// neither program touches its default port: golden exchanges, the negotiation time-out and a
// clean stop.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "TcpiFrames.h"

namespace {

using namespace std::chrono_literals;
using namespace tcpitest;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;

std::string Hex(uint64_t value, int bytes) {
    std::string out;
    char digits[3];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        out += digits;
    }
    return out;
}
std::string S(const std::string& text) {
    std::string out = Hex(text.size(), 8);
    for (unsigned char c : text) out += Hex(c, 1);
    return out;
}
// Version 1 of both handler formats: port, activity logging, log size, clearing.
std::string Settings(int port) {
    return Hex(1, 1) + S(std::to_string(port)) + Hex(0, 4) + Hex(100, 4) + Hex(0, 4);
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    close(fd);
    return ntohs(local.sin_port);
}

// A blocking client on 127.0.0.1 with a receive time-out.
class Client {
public:
    explicit Client(int port) {
        const auto deadline = std::chrono::steady_clock::now() + kSoon;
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
    ~Client() {
        if (m_fd >= 0) close(m_fd);
    }
    bool IsConnected() const { return m_fd >= 0; }
    void Send(const std::string& bytes) {
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // `n` bytes, or what came before the time-out or the close.
    std::string Read(size_t n, std::chrono::milliseconds wait = kSoon) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (m_buffer.size() < n && !m_closed && std::chrono::steady_clock::now() < deadline) {
            char chunk[4096];
            const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<size_t>(got));
            } else if (got == 0) {
                m_closed = true;
            }
        }
        std::string out = m_buffer.substr(0, n);
        m_buffer.erase(0, std::min(n, m_buffer.size()));
        return out;
    }
    bool ClosedWithin(std::chrono::milliseconds wait) {
        Read(1 << 20, wait);
        return m_closed;
    }

private:
    int m_fd = -1;
    std::string m_buffer;
    bool m_closed = false;
};

// The reply without its state byte, which follows the handler's activation.
std::string Stateless(std::string frame) {
    if (frame.size() > 7) frame[7] = 'S';
    return frame;
}

class Tc2iProcess : public ::testing::Test {
protected:
    // Starts `program` as handler 7 named `name`, configured to listen on a fresh port.
    std::unique_ptr<HandlerProcess> Start(const std::string& program, const std::string& name) {
        port_ = FreePort();
        plexaro::testing::SetConfigServerAddress(server_.Address());
        plexaro::testing::SetHandlerLogLevel(name, 5);
        server_.SetHandlers({FakeHandler{name, 7, 1, {{"PRICES", {"BID", "ASK"}, {"ABC"}}}}});
        CNuvolar3HandlerProps handlerProps;
        handlerProps.SetConfigString(Settings(port_));
        CRecordsetProps recordSetProps;
        server_.Publish([&](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, name);
            xact.EditProperty(nvlcfg::CHandler::PrivCfg, handlerProps.toXML());
            xact.BeginEdit(nvlcfg::RecordSet, "PRICES");
            xact.EditProperty(nvlcfg::CRecordSet::PrivCfg, recordSetProps.toXML());
            xact.EndEdit(nvlcfg::RecordSet);
            xact.EndEdit(nvlcfg::Handler);
        });
        auto handler = std::make_unique<HandlerProcess>(program, 7, name);
        EXPECT_TRUE(handler->WaitForLog("Handler ID [7] confirmed.", kSoon)) << handler->Log();
        EXPECT_TRUE(handler->WaitForLog(
            "Listening for connections on port [" + std::to_string(port_) + "].", kSoon))
            << handler->Log();
        return handler;
    }

    TempInstallation installation_;
    FakeConfigServer server_;
    plexaro::testing::FakeKernel kernel_{7};
    int port_ = 0;
};

TEST_F(Tc2iProcess, TcpIn2AnswersTheGoldenExchanges) {
    auto handler = Start("TC2IHand", "TC2I1");
    Client client(port_);
    ASSERT_TRUE(client.IsConnected());
    client.Send(Negotiate("TC2Ipc000000Rev1.00a"));  // not registered
    EXPECT_EQ(client.Read(8), kProtocolNak);
    client.Send(Negotiate("TC2Ipc000000Rev2.00a"));
    EXPECT_EQ(client.Read(8), kProtocolAck);
    client.Send(Connect(1, "01", "30"));
    EXPECT_EQ(Stateless(client.Read(13)), Stateless(Ack(1)));
    EXPECT_EQ(client.Read(7), kHeartbeat);  // at the next timer tick
    client.Send(Command('F', 2, Body("|PRICES/ABC^BID=1.5$")));
    EXPECT_EQ(Stateless(client.Read(13)), Stateless(Ack(2)));
    const std::string reason = "Field update for unknown field [LAST] in record set [PRICES].";
    client.Send(Command('F', 3, Body("|PRICES/ABC^LAST=1$")));
    EXPECT_EQ(Stateless(client.Read(13 + reason.size())), Stateless(Nak(3, reason)));

    // A Ping before Connect ends the connection; silence ends it after 10 s.
    Client early(port_);
    early.Send(Negotiate("TC2Ipc000000Rev2.00a"));
    EXPECT_EQ(early.Read(8), kProtocolAck);
    early.Send(Command('P', 1, ""));
    EXPECT_TRUE(early.ClosedWithin(kSoon));
    Client silent(port_);
    EXPECT_FALSE(silent.ClosedWithin(8s));
    EXPECT_TRUE(silent.ClosedWithin(kSoon));
    EXPECT_TRUE(handler->WaitForLog("Client has been disconnected as it has not sent the protocol "
                                    "negotiate message in an acceptable timeframe.",
                                    kSoon));
    ASSERT_TRUE(handler->SendStop(5000));
    EXPECT_EQ(0, handler->Wait(kSoon));
}

TEST_F(Tc2iProcess, PvqlInServesTheSameProtocol) {
    auto handler = Start("PVQLIHand", "PVQLI1");
    Client client(port_);
    ASSERT_TRUE(client.IsConnected());
    client.Send(Negotiate("TC2I00000000Rev1.00a"));
    EXPECT_EQ(client.Read(8), kProtocolAck);
    client.Send(Connect(1));
    EXPECT_EQ(Stateless(client.Read(13)), Stateless(Ack(1)));
    client.Send(Command('F', 2, Body("|PRICES/ABC^BID=#N.A$")));
    EXPECT_EQ(Stateless(client.Read(13)), Stateless(Ack(2)));
    ASSERT_TRUE(handler->SendStop(5000));
    EXPECT_EQ(0, handler->Wait(kSoon));
}

}  // namespace
