// The installed programs "TC2IHand" and "PVQLIHand" as real processes. The fake Configuration
// Server carries each handler's private configuration (a port the kernel handed out), so
// neither program touches its default port: golden exchanges, the negotiation time-out and a
// clean stop.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "TcpiFrames.h"

namespace {

using namespace std::chrono_literals;
using namespace tcpitest;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::LoopbackTcpClient;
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

// A loopback client whose reads wait up to kSoon unless told otherwise.
class Client : public LoopbackTcpClient {
public:
    explicit Client(int port) : LoopbackTcpClient(port, kSoon) {}
    void Send(const std::string& bytes) { ASSERT_TRUE(LoopbackTcpClient::Send(bytes)); }
    std::string Read(size_t n, std::chrono::milliseconds wait = kSoon) {
        return LoopbackTcpClient::Read(n, wait);
    }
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
        port_ = plexaro::testing::FreeTcpPort();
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
