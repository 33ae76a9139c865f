// A client connector against a listening process that is killed and started again: the loss
// is reported, no attempt is made before the retry period has passed, and once it has the
// connector reconnects to the new process and a fresh endpoint carries the link.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Brantel/BTLLogging.h"
#include "ConnectorTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace connectortest;
using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using plexaro::testing::ChildProcess;
using transporttest::RunUntil;

namespace {

// The body of a listening process: a single-client acceptor whose endpoints echo quotes,
// listening again from a 20 ms timer. Tells the parent on `readyFd` (the bound TCP port, 0 for
// other protocols) and serves until it is killed (at most a minute).
int RunListener(const std::string& addressText, int readyFd) {
    btl::BTLEventManager em;
    LinkRecord record;
    record.echo = true;
    using Acceptor = TSingleClientAcceptor<QuoteEndpoint>;
    Acceptor acceptor("Listener", &em, BTLIpcAddress(addressText), &record);
    if (acceptor.GetState() != Acceptor::eListening) return 3;
    const uint16_t port = transporttest::BoundPort(acceptor.GetIpcAcceptor());
    if (write(readyFd, &port, sizeof port) != sizeof port) return 4;
    Ticker ticker(em, 20, [&] { acceptor.Listen(); });
    Settle(em, 60s);
    return 0;
}

class ClientConnectorProcessTest : public ::testing::TestWithParam<std::string> {
protected:
    ClientConnectorProcessTest() {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        TestClock().SetTick(1000000);
    }

    // Starts a listening process on `listenText`; returns the port it bound (0 for "lx").
    uint16_t StartListener(const std::string& listenText) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        // The child serves on a thread of its own, so that it shares no message queue (and so
        // no wake-up descriptor) with this process's main thread.
        child_ = std::make_unique<ChildProcess>([=] {
            int rc = 1;
            std::thread server([&] { rc = RunListener(listenText, ready[1]); });
            server.join();
            return rc;
        });
        close(ready[1]);
        uint16_t port = 0;
        const std::string bytes = transporttest::RawRead(ready[0], sizeof port, 20s);
        close(ready[0]);
        EXPECT_EQ(bytes.size(), sizeof port)
            << "listener ended with " << child_->Wait(5s).value_or(-1);
        if (bytes.size() == sizeof port) std::memcpy(&port, bytes.data(), sizeof port);
        return port;
    }

    void KillListener() {
        kill(child_->Pid(), SIGKILL);
        EXPECT_EQ(child_->Wait(20s), std::optional<int>(128 + SIGKILL));
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    LinkRecord client_;
    StatusSink<Connector> sink_;
    std::unique_ptr<ChildProcess> child_;
};

TEST_P(ClientConnectorProcessTest, ReconnectsOnItsRetryPeriodAfterTheListenerIsRestarted) {
    const bool lx = GetParam() == "lx";
    const uint16_t port = StartListener(lx ? "lx:localhost:kdep7" : "tcp:127.0.0.1:0");
    const BTLIpcAddress address(lx ? std::string("lx:localhost:kdep7")
                                   : "tcp:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(lx || port != 0);

    Connector connector("Kernel-Handler", &em_, address, &client_, &sink_, 10000, TestClock());
    Ticker ownerTimer(em_, 10, [&] { connector.Connect(false); });
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1; }));
    connector.Endpoint()->Send(1, "before");
    ASSERT_TRUE(RunUntil(em_, [&] { return client_.QuoteCount() == 1; }));

    KillListener();
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.downs == 1; }));
    EXPECT_EQ(connector.GetState(), Connector::eIdle);

    // The owner's timer keeps calling Connect, but the retry period has not passed.
    Settle(em_, 300ms);
    EXPECT_EQ(sink_.failures, 0);
    EXPECT_EQ(connector.GetState(), Connector::eIdle);

    // Due now: one attempt, against nobody.
    TestClock().Advance_ms(10001);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.failures == 1; }));
    Settle(em_);
    EXPECT_EQ(sink_.failures, 1) << "one attempt per retry period";

    // The listener comes back on the same address; the next due attempt reconnects.
    StartListener(lx ? "lx:localhost:kdep7" : "tcp:127.0.0.1:" + std::to_string(port));
    TestClock().Advance_ms(10001);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 2; }));
    connector.Endpoint()->Send(2, "after");
    ASSERT_TRUE(RunUntil(em_, [&] { return client_.QuoteCount() == 2; }));
    EXPECT_EQ(client_.Quote(1).first, 2) << "a fresh endpoint serves the new link";
    EXPECT_EQ(client_.Quote(1).second.symbol, "after/echo");
    EXPECT_EQ(client_.destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, ClientConnectorProcessTest, ::testing::Values("lx", "tcp"));

}  // namespace
