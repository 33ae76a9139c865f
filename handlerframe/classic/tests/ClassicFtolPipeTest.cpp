// The classic fault-tolerance pipe over loopback TCP: a listening and a connecting end
// exchange payloads in both directions (body as laid out: 64-bit length, then the bytes), a
// connection from an address other than the partner's is refused, and a declared payload
// length beyond its frame drops the link before anything is allocated for it.

#include "ClassicFtolPipe.h"

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcSocket.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include "PlexaroTesting/RunUntil.h"

namespace {

using namespace nvlclassic::impl;
using namespace std::chrono_literals;

struct RecordingSink : IClassicFtolPipeSink {
    int connected = 0;
    int disconnected = 0;
    std::vector<std::string> payloads;
    void OnFtolPipeConnected() override { ++connected; }
    void OnFtolPipeDisconnected() override { ++disconnected; }
    void OnFtolPipeData(qz::GAIpcStreamBuf* payload) override {
        std::string bytes(payload->out_waiting(), '\0');
        if (!bytes.empty()) payload->Read(bytes.data(), bytes.size());
        payloads.push_back(bytes);
    }
};

std::uint16_t BoundPort(CClassicFtolPipe& pipe) {
    auto* acceptor =
        dynamic_cast<btl::BTLIpcSocketAcceptor*>(pipe.End().GetAcceptor()->GetIpcAcceptor());
    return acceptor != nullptr ? acceptor->GetBoundPort() : 0;
}

btl::BTLIpcAddress Loopback(std::uint16_t port) {
    return btl::BTLIpcAddress("tcp:127.0.0.1:" + std::to_string(port));
}

class ClassicFtolPipe : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    btl::BTLEventManager em;
};

TEST(ClassicFtolMsg, BodyIsTheLengthThenThePayload) {
    for (const std::string& payload : {std::string(), std::string("ab\0cd", 5)}) {
        qz::GAIpcStreamBuf buffer;
        if (!payload.empty()) buffer.Write(payload.data(), payload.size());
        CClassicFtolMsg message(&buffer);
        btl::BTLBinaryMeasureStream measure;
        message.Stream(measure);
        EXPECT_EQ(8 + payload.size(), measure.GetCount());
        EXPECT_EQ(payload.size(), buffer.out_waiting()) << "measuring consumes nothing";

        qz::GAIpcStreamBuf body;
        btl::BTLBinaryOutStream out(&body);
        message.Stream(out);
        EXPECT_EQ(0u, buffer.out_waiting()) << "writing consumes the payload";
        std::string expected(8, '\0');
        expected[0] = static_cast<char>(payload.size());
        EXPECT_EQ(expected + payload,
                  std::string(body.str() ? body.str() : "", body.out_waiting()));
        EXPECT_EQ(0xC1A551CFu, message.GetMsgId());
    }
}

TEST_F(ClassicFtolPipe, PartnersExchangePayloadsBothWays) {
    RecordingSink listener;
    RecordingSink connector;
    auto accepting = std::make_unique<CClassicFtolPipe>(em, Loopback(0), true, listener,
                                                        CPartnerAddresses{"127.0.0.1"});
    const std::uint16_t port = BoundPort(*accepting);
    ASSERT_NE(0, port);
    auto connecting = std::make_unique<CClassicFtolPipe>(em, Loopback(port), false, connector,
                                                         CPartnerAddresses{});
    ASSERT_TRUE(RunUntil(em, [&] { return listener.connected == 1 && connector.connected == 1; }));

    qz::GAIpcStreamBuf hello;
    hello.Write("hello", 5);
    connecting->Send(hello);
    EXPECT_EQ(0u, hello.out_waiting());
    qz::GAIpcStreamBuf empty;
    accepting->Send(empty);
    ASSERT_TRUE(
        RunUntil(em, [&] { return !listener.payloads.empty() && !connector.payloads.empty(); }));
    EXPECT_EQ(listener.payloads, std::vector<std::string>{"hello"});
    EXPECT_EQ(connector.payloads, std::vector<std::string>{""});

    // The listening side keeps the old endpoint until the partner comes back.
    connecting.reset();
    EXPECT_EQ(1, connector.disconnected) << "shutdown while connected tells the handler once";
    ASSERT_TRUE(
        RunUntil(em, [&] { return log.Count(btl::LOG_LEVEL_WARN, "has been closed") > 0; }));
    accepting->OnTimer();
    EXPECT_EQ(0, listener.disconnected);
    RecordingSink second;
    // Listening again on port 0 takes a new port.
    connecting = std::make_unique<CClassicFtolPipe>(em, Loopback(BoundPort(*accepting)), false,
                                                    second, CPartnerAddresses{});
    ASSERT_TRUE(RunUntil(em, [&] { return listener.connected == 2; }));
    EXPECT_EQ(1, listener.disconnected);
}

TEST_F(ClassicFtolPipe, AConnectionFromAnotherAddressIsRefused) {
    RecordingSink listener;
    RecordingSink connector;
    CClassicFtolPipe accepting(em, Loopback(0), true, listener, CPartnerAddresses{"192.0.2.7"});
    CClassicFtolPipe connecting(em, Loopback(BoundPort(accepting)), false, connector,
                                CPartnerAddresses{});
    ASSERT_TRUE(RunUntil(em, [&] {
        return log.Count(btl::LOG_LEVEL_ERROR, "refused a connection from [127.0.0.1]") > 0;
    }));
    RunUntil(
        em, [] { return false; }, 300ms);
    EXPECT_EQ(0, listener.connected);
    qz::GAIpcStreamBuf data;
    data.Write("x", 1);
    accepting.Send(data);  // nobody connected: dropped without a word
    EXPECT_EQ(1u, data.out_waiting());
}

// Packs a header value as the framed driver does: 7-bit groups, the last with its top bit set.
std::string Packed(std::uint32_t value) {
    std::string groups;
    do {
        groups.insert(groups.begin(), static_cast<char>(value & 0x7F));
        value >>= 7;
    } while (value != 0);
    groups.back() = static_cast<char>(groups.back() | 0x80);
    return groups;
}

TEST_F(ClassicFtolPipe, AnOversizedLengthClosesTheLink) {
    RecordingSink listener;
    CClassicFtolPipe accepting(em, Loopback(0), true, listener, CPartnerAddresses{"127.0.0.1"});
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(BoundPort(accepting));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));

    std::string body(8, '\0');
    body[5] = 0x10;  // N = 2^44 in a 12-byte body
    body += "four";
    const std::string header = Packed(static_cast<std::uint32_t>(body.size())) + Packed(0xC1A551CF);
    std::string frame = std::string(btl::BTLIpcMsgDriverEx::c_szSignature) +
                        static_cast<char>(header.size()) + header + body;
    ASSERT_EQ(static_cast<ssize_t>(frame.size()), ::send(fd, frame.data(), frame.size(), 0));
    ASSERT_TRUE(
        RunUntil(em, [&] { return log.Count(btl::LOG_LEVEL_WARN, "has been closed") > 0; }));
    EXPECT_EQ(1, listener.connected);
    EXPECT_TRUE(listener.payloads.empty());
    EXPECT_GT(log.Count(btl::LOG_LEVEL_ERROR, "payload length 17592186044416 exceeds"), 0);
    char byte = 0;
    EXPECT_EQ(0, ::recv(fd, &byte, 1, 0)) << "the link was closed";
    ::close(fd);
}

}  // namespace
