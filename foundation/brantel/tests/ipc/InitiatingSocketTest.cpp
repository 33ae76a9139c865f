// The reconnecting raw client against a loopback listener that goes away and comes back: data
// both ways, the owner's answers deciding whether attempts go on, Close and Reconnect, and an
// address without a connector.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Brantel/BTLInitiatingSocket.h"
#include "Brantel/BTLLogging.h"
#include "ConnectorTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace connectortest;
using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using btl::CInitiatingSocket;
using transporttest::RunUntil;

namespace {

// An owner that records what it is told and answers with its retry and reconnect settings.
struct Owner : CInitiatingSocket::ISink {
    bool retry = true;
    bool reconnect = true;
    int connected = 0;
    int failed = 0;
    int createFailed = 0;
    int closed = 0;
    std::string received;
    std::string address;
    std::function<void(CInitiatingSocket*)> onRead;

    void OnSocketRead(CInitiatingSocket* socket, const unsigned char* data, size_t count) override {
        received.append(reinterpret_cast<const char*>(data), count);
        if (onRead) onRead(socket);
    }
    void OnSocketConnected(const BTLIpcAddress& a, CInitiatingSocket* socket) override {
        address = a.ToString();
        ++connected;
    }
    void OnSocketConnectFailed(const BTLIpcAddress&, CInitiatingSocket*, bool& r) override {
        EXPECT_FALSE(r) << "false on entry";
        ++failed;
        r = retry;
    }
    void OnConnectorCreateFailed(const BTLIpcAddress& a, CInitiatingSocket*) override {
        address = a.ToString();
        ++createFailed;
    }
    void OnSocketClosed(const BTLIpcAddress&, CInitiatingSocket*, bool& r) override {
        EXPECT_FALSE(r) << "false on entry";
        ++closed;
        r = reconnect;
    }
};

bool Write(CInitiatingSocket& socket, const std::string& text) {
    return socket.Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class InitiatingSocketTest : public ::testing::TestWithParam<std::string> {
protected:
    InitiatingSocketTest() : server_(em_) {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        address_ = StableAddress(GetParam(), "front-end");
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    RawServer server_;
    BTLIpcAddress address_;
    Owner owner_;
};

TEST_P(InitiatingSocketTest, KeepsItselfAliveWhileTheListenerGoesAwayAndComesBack) {
    ASSERT_TRUE(server_.Listen(address_));
    CInitiatingSocket socket(&owner_, &em_, address_, true);
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eConnecting);
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.connected == 1 && server_.Accepted() == 1; }));
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eConnected);
    EXPECT_EQ(owner_.address, address_.ToString());
    ASSERT_TRUE(Write(socket, "8=FIX.4.4|35=A|"));
    ASSERT_TRUE(server_.WriteLast("8=FIX.4.4|35=0|"));
    ASSERT_TRUE(RunUntil(em_, [&] {
        return server_.Last().received == "8=FIX.4.4|35=A|" && owner_.received == "8=FIX.4.4|35=0|";
    }));

    // The listener goes away: the loss is reported, and each tick makes one attempt.
    server_.Stop();
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.closed == 1; }));
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eIdle);
    EXPECT_FALSE(Write(socket, "lost"));
    Ticker ownerTimer(em_, 20, [&] { socket.OnTimer(); });
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.failed >= 2; }));

    // It comes back: the next tick connects again.
    ASSERT_TRUE(server_.Listen(address_));
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.connected == 2 && server_.Accepted() == 1; }));
    ASSERT_TRUE(Write(socket, "again"));
    ASSERT_TRUE(server_.WriteLast("back"));
    ASSERT_TRUE(RunUntil(em_, [&] {
        return server_.Last().received == "again" && owner_.received == "8=FIX.4.4|35=0|back";
    }));
    EXPECT_EQ(owner_.closed, 1);
}

TEST_P(InitiatingSocketTest, TheOwnersAnswersDecideWhetherAttemptsGoOn) {
    // Retry: one new attempt per OnTimer.
    CInitiatingSocket socket(&owner_, &em_, address_, true);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(RunUntil(em_, [&] { return owner_.failed == attempt; })) << attempt;
        EXPECT_EQ(socket.GetState(), CInitiatingSocket::eIdle);
        socket.OnTimer();
    }
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.failed == 4; }));

    // No retry: stopped, and OnTimer does nothing until Reconnect.
    owner_.retry = false;
    socket.OnTimer();
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.failed == 5; }));
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eStopped);
    socket.OnTimer();
    socket.OnTimer();
    Settle(em_);
    EXPECT_EQ(owner_.failed, 5);

    socket.Reconnect(false);
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eIdle);
    Settle(em_, 50ms);
    EXPECT_EQ(owner_.failed, 5) << "Reconnect(false) makes no attempt";
    ASSERT_TRUE(server_.Listen(address_));
    socket.OnTimer();
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.connected == 1; }));

    // A live connection ignores Reconnect and OnTimer.
    socket.Reconnect(true);
    socket.OnTimer();
    Settle(em_, 50ms);
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eConnected);
    EXPECT_EQ(owner_.connected, 1);
    EXPECT_EQ(server_.Accepted(), 1u);

    // A loss that the owner does not want reconnected stops the object.
    owner_.reconnect = false;
    server_.Stop();
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.closed == 1; }));
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eStopped);
}

TEST_P(InitiatingSocketTest, CloseEndsTheConnectionWithoutTellingTheOwner) {
    ASSERT_TRUE(server_.Listen(address_));
    CInitiatingSocket socket(&owner_, &em_, address_, true);
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.connected == 1 && server_.Accepted() == 1; }));
    socket.Close();
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eStopped);
    EXPECT_FALSE(Write(socket, "after close"));
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.Last().closes == 1; }));
    EXPECT_EQ(owner_.closed, 0);

    // Closing from inside the owner's own read callback is just as quiet.
    socket.Reconnect(true);
    ASSERT_TRUE(RunUntil(em_, [&] { return owner_.connected == 2 && server_.Accepted() == 2; }));
    owner_.onRead = [](CInitiatingSocket* s) { s->Close(); };
    ASSERT_TRUE(server_.WriteLast("bye"));
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.Last().closes == 1; }));
    EXPECT_EQ(owner_.received, "bye");
    EXPECT_EQ(owner_.closed, 0);
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eStopped);
}

INSTANTIATE_TEST_SUITE_P(Transports, InitiatingSocketTest, ::testing::Values("lx", "shmem", "tcp"));

TEST(InitiatingSocketWithoutConnectorTest, StopsAndLogsTheAddress) {
    eventlooptest::LogCapture log;
    btl::BTLEventManager em;
    Owner owner;
    const BTLIpcAddress address;  // invalid: no protocol
    CInitiatingSocket socket(&owner, &em, address, false);
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eIdle);
    socket.OnTimer();
    EXPECT_EQ(owner.createFailed, 1);
    EXPECT_EQ(owner.address, address.ToString());
    EXPECT_EQ(socket.GetState(), CInitiatingSocket::eStopped);
    EXPECT_TRUE(log.Has(btl::LOG_LEVEL_ERROR,
                        "Failed to create connector for address [" + address.ToString() + "]"));
    socket.OnTimer();
    EXPECT_EQ(owner.createFailed, 1);
}

}  // namespace
