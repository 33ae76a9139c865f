// The shared-memory transport between real processes: a framed link to a child process, the
// death of either side, and what a dead process leaves (nothing that blocks the next start).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "DriverTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "ShmTestSupport.h"

using btl::BTLIpcAddress;
using btl::BTLIpcMsgDriverEx;
using btl::IBTLIpcIO;
using namespace shmtest;

namespace {

// One end of a framed link; the server's ends echo every message.
class Endpoint : public FramedEnd {
public:
    Endpoint(TestLoop& loop, IBTLIpcIO* io, bool echo) : FramedEnd(loop, io), m_echo(echo) {}

    void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        drivertest::RawMsg message;
        message.readSize = bodyLength;
        driver->ReadMsg(&message);
        message.m_id = msgId;
        if (m_echo) driver->WriteMsg(message);
        received.push_back({msgId, bodyLength, message.body});
    }
    void OnIpcDriverClose(BTLIpcMsgDriverEx*) override { closed = true; }

    std::vector<drivertest::Received> received;
    bool closed = false;

private:
    bool m_echo;
};

// An acceptor whose accepted links echo.
class EchoServer : public btl::IBTLIpcAcceptorSink {
public:
    explicit EchoServer(TestLoop& loop) : m_loop(loop) {}
    ~EchoServer() { Close(); }
    void Close() {
        ends.clear();
        if (m_acceptor) m_loop.Manager().UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }
    bool Listen(const BTLIpcAddress& address) {
        m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(address, false));
        if (!m_acceptor) return false;
        return m_acceptor->Listen(address, this) &&
               m_loop.Manager().RegisterObject(m_acceptor.get(), m_acceptor.get());
    }
    void OnIpcAccept(IBTLIpcIO* io) override {
        ends.push_back(std::make_unique<Endpoint>(m_loop, io, true));
    }

    std::vector<std::unique_ptr<Endpoint>> ends;

private:
    TestLoop& m_loop;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
};

// Runs a forked child's body on a thread of its own: the thread that forked may own a message
// queue whose descriptors the child shares with the parent, and must not wait on them.
int OnFreshThread(const std::function<int()>& body) {
    int result = 99;
    std::thread([&] { result = body(); }).join();
    return result;
}

std::unique_ptr<Endpoint> ConnectTo(TestLoop& loop, const BTLIpcAddress& address) {
    return ConnectEnd<Endpoint>(loop, address, false);
}

// A child process that serves an echo acceptor until its link closes.
int ServeEchoOnce(const BTLIpcAddress& address, Baton& baton) {
    TestLoop loop;
    EchoServer server(loop);
    if (!server.Listen(address)) return 1;
    baton.TellParent();
    if (!loop.RunUntil([&] { return !server.ends.empty() && server.ends.front()->closed; }, 30s)) {
        return 2;
    }
    return 0;
}

class IpcSharedMemProcess : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation m_install;
    std::string m_port = UniquePort();
    // Chosen by its text alone, through the transport factory.
    BTLIpcAddress m_address{"shmem:localhost:" + m_port};
};

TEST_F(IpcSharedMemProcess, FramedLinkToAChildAndACleanClose) {
    Baton baton;
    plexaro::testing::ChildProcess child(
        [&] { return OnFreshThread([&] { return ServeEchoOnce(m_address, baton); }); });
    ASSERT_TRUE(baton.AwaitChild());
    {
        TestLoop loop;
        std::unique_ptr<Endpoint> client = ConnectTo(loop, m_address);
        ASSERT_TRUE(client);
        std::vector<drivertest::Received> sent;
        for (uint32_t i = 0; i < 2000; ++i) {
            drivertest::RawMsg message(i + 1, drivertest::Pattern((i * 131) % 9000, i));
            client->Driver().WriteMsg(message);
            sent.push_back(
                {message.m_id, static_cast<uint32_t>(message.body.size()), message.body});
        }
        ASSERT_TRUE(loop.RunUntil([&] { return client->received.size() == sent.size(); }));
        EXPECT_TRUE(client->received == sent);
    }
    EXPECT_EQ(child.Wait(10s), 0);
    EXPECT_TRUE(NamesLeft(m_port).empty()) << NamesLeft(m_port).front();
}

TEST_F(IpcSharedMemProcess, KilledServerIsNoticedAndDoesNotBlockTheNextStart) {
    SKIP_UNDER_TSAN();  // the dead peer's mutexes are abandoned
    Baton baton;
    plexaro::testing::ChildProcess child(
        [&] { return OnFreshThread([&] { return ServeEchoOnce(m_address, baton); }); });
    ASSERT_TRUE(baton.AwaitChild());
    TestLoop loop;
    {
        std::unique_ptr<Endpoint> client = ConnectTo(loop, m_address);
        ASSERT_TRUE(client);
        client->Driver().WriteMsg(drivertest::RawMsg(1, drivertest::Pattern(10)));
        ASSERT_TRUE(loop.RunUntil([&] { return client->received.size() == 1; }));
        kill(child.Pid(), SIGKILL);
        EXPECT_TRUE(loop.RunUntil([&] { return client->closed; }, 5s));
    }
    EXPECT_EQ(child.Wait(10s), 128 + SIGKILL);
    // Only the dead listener's names remain; a new server takes the address over.
    EchoServer server(loop);
    ASSERT_TRUE(server.Listen(m_address));
    std::unique_ptr<Endpoint> client = ConnectTo(loop, m_address);
    ASSERT_TRUE(client);
    client.reset();
    ASSERT_TRUE(loop.RunUntil([&] { return !server.ends.empty() && server.ends[0]->closed; }));
    server.Close();
    EXPECT_TRUE(NamesLeft(m_port).empty()) << NamesLeft(m_port).front();
}

TEST_F(IpcSharedMemProcess, KilledClientIsNoticedAndItsNamesRemoved) {
    SKIP_UNDER_TSAN();  // the dead peer's mutexes are abandoned
    Baton baton;
    const BTLIpcAddress address = m_address;
    plexaro::testing::ChildProcess child([&] {
        return OnFreshThread([&] {
            baton.AwaitParent();  // the server listens
            TestLoop loop;
            std::unique_ptr<Endpoint> client = ConnectTo(loop, address);
            if (!client) return 1;
            client->Driver().WriteMsg(drivertest::RawMsg(7, drivertest::Pattern(100)));
            if (!loop.RunUntil([&] { return client->received.size() == 1; })) return 2;
            baton.TellParent();
            pause();  // until killed
            return 3;
        });
    });
    TestLoop loop;
    EchoServer server(loop);
    ASSERT_TRUE(server.Listen(m_address));
    ASSERT_TRUE(baton.TellChild());
    // The loop serves the child while the test waits for its word.
    ASSERT_TRUE(
        loop.RunUntil([&] { return !server.ends.empty() && !server.ends[0]->received.empty(); }));
    ASSERT_TRUE(baton.AwaitChild());
    kill(child.Pid(), SIGKILL);
    EXPECT_TRUE(loop.RunUntil([&] { return server.ends[0]->closed; }, 5s));
    EXPECT_EQ(child.Wait(10s), 128 + SIGKILL);
    server.ends.clear();
    // The connection's names, made by the dead client, went with the server's end.
    for (const std::string& name : NamesLeft(m_port)) {
        EXPECT_EQ(name.find(m_port + "."), std::string::npos) << name;
    }
}

}  // namespace
