// The connector thread: its link, endpoint and sink calls run on a thread of its own; requests
// notified from other threads reach the endpoint once the link is up; the delayed call fires
// only while the link is up; the thread stops promptly however early it is destroyed.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Brantel/BTLLogging.h"
#include "ConnectorTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace connectortest;
using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using transporttest::RunUntil;

namespace {

using ConnectorThread = TClientConnectorThread<RequestEndpoint>;
using ThreadSink = StatusSink<ConnectorThread::Connector>;

// Waits, without an event loop, until `done()` holds or `timeout` has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class ClientConnectorThreadTest : public ::testing::Test {
protected:
    ClientConnectorThreadTest() {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        TestClock().SetTick(1000000);
        server_.echo = true;
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    LinkRecord client_;
    LinkRecord server_;
    ThreadSink sink_;
};

TEST_F(ClientConnectorThreadTest, RunsItsConnectionOnAThreadOfItsOwn) {
    const BTLIpcAddress address("lx:localhost:kernel-data");
    TSingleClientAcceptorDR<QuoteEndpoint> server("Server", &em_, address, &server_);
    auto thread =
        std::make_unique<ConnectorThread>("Kernel-Data Connection", address, &client_, &sink_,
                                          TestClock());
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1 && server_.inits == 1; }));
    const uint32_t connectorThread = thread->GetThreadId();
    EXPECT_NE(connectorThread, btl::GetCurrentThreadId());
    EXPECT_EQ(sink_.thread, connectorThread);
    EXPECT_EQ(client_.initThread, connectorThread);
    std::string name;
    EXPECT_EQ(thread->GetThreadName(name), "Kernel-Data Connection");

    // Requests from this thread are served on the connector thread.
    IProcessRequestNotifier& notifier = *thread;
    notifier.NotifyRequest();
    ASSERT_TRUE(WaitFor([&] { return client_.requests == 1; }));
    notifier.NotifyAfter(5);
    ASSERT_TRUE(WaitFor([&] { return client_.delayed == 1; }));
    notifier.NotifyAfter(60000);
    notifier.CancelNotify();

    // The endpoint's ticks come from the thread's own 2 000 ms timer.
    ASSERT_TRUE(WaitFor([&] { return client_.ticks >= 1; }, 10s));

    // Destroying the thread object ends the link.
    thread.reset();
    EXPECT_EQ(client_.destroyed, 1);
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.closes == 1; }));
    EXPECT_EQ(client_.delayed, 1);
}

TEST_F(ClientConnectorThreadTest, RequestsNotifiedWhileDownAreServedOnceTheLinkIsUp) {
    const BTLIpcAddress address("lx:localhost:kernel-status");
    ConnectorThread thread("Kernel-Status Connection", address, &client_, &sink_, TestClock());
    ASSERT_TRUE(WaitFor([&] { return sink_.failures == 1; }));
    thread.NotifyRequest();
    thread.NotifyAfter(1);  // fires while down: reset, nothing called
    // Give the connector thread the moment it needs to see both while the link is down.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(client_.requests, 0);

    TSingleClientAcceptorDR<QuoteEndpoint> server("Server", &em_, address, &server_);
    TestClock().Advance_ms(ConnectorThread::kTickPeriodMs + 1);
    // The next tick reconnects, the one after serves the pending request.
    ASSERT_TRUE(RunUntil(
        em_, [&] { return client_.requests == 1; }, 20s));
    EXPECT_EQ(sink_.ups, 1);
    EXPECT_EQ(client_.delayed, 0);
}

TEST_F(ClientConnectorThreadTest, StopsPromptlyHoweverEarlyItIsDestroyed) {
    const BTLIpcAddress address("lx:localhost:nobody");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        ConnectorThread thread("StatusServer-Status Connection", address, &client_, nullptr,
                               TestClock());
        if (i % 2 == 1) std::this_thread::sleep_for(1ms);
    }
    // Far below the 30 000 ms that a lost stop request would cost each time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(log_.Mentions("Failed to stop thread"));
}

}  // namespace
