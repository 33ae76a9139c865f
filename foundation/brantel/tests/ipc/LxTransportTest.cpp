// The local channel's own rules: socket files in the private run folder, stale files, the
// GUID handshake, who may connect, and the callbacks around a close.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLLogging.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "TransportTestSupport.h"
#include "platform/LocalChannelPath.h"

using namespace transporttest;
using btl::BTLIpcAddress;
using btl::BTLIpcLxAcceptor;
using btl::BTLIpcLxConnector;
using btl::IBTLIpcIO;
using plexaro::testing::ChildProcess;

namespace {

class LxTransportTest : public ::testing::Test, protected TransportFixture {
protected:
    std::string SocketPath(const std::string& port) const {
        return btl::platform::LxRunFolder() + "/" + btl::platform::LxSocketName("localhost", port);
    }

    bool Listen(BTLIpcLxAcceptor& acceptor, const std::string& port) {
        if (!acceptor.Listen(BTLIpcAddress("lx:localhost:" + port), &accepted_)) return false;
        return em_.RegisterObject(&acceptor, &acceptor);
    }

    // Connects to `port`; true once the connection is made.
    bool Connect(const std::string& port) {
        connector_ = std::make_unique<BTLIpcLxConnector>();
        return ConnectWith(*connector_, BTLIpcAddress("lx:localhost:" + port));
    }

    // A raw listening socket on the address of `port`, as a server that does not speak the
    // handshake would have.
    int RawListen(const std::string& port) {
        const std::string folder = btl::platform::LxRunFolder();
        EXPECT_TRUE(btl::platform::EnsureLxRunFolder(folder));
        const btl::platform::UnixSocketAddress address(
            folder, btl::platform::LxSocketName("localhost", port));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(fd, address.Get(), address.Length()), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }

    std::unique_ptr<BTLIpcLxConnector> connector_;
};

TEST_F(LxTransportTest, ConnectingWithNobodyListeningFailsAtOnce) {
    BTLIpcLxConnector connector;
    em_.RegisterObject(&connector, &connector);
    EXPECT_FALSE(connector.Connect(BTLIpcAddress("lx:localhost:nobody"), &connected_));
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_MESG,
                         "Failed to find IPC server endpoint for address "
                         "Lx-localhost:nobody.(Error:2=No such file or directory)"));
    // An address that differs only in case names another socket file.
    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "kdep5"));
    EXPECT_FALSE(connector.Connect(BTLIpcAddress("lx:LOCALHOST:kdep5"), &connected_));
    EXPECT_EQ(connected_.successes + connected_.failures, 0);
}

TEST_F(LxTransportTest, TheRunFolderIsCreatedPrivate) {
    ASSERT_FALSE(std::filesystem::exists(install_.RunDir()));
    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "private"));
    struct stat st {};
    ASSERT_EQ(stat(install_.RunDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(acceptor.GetSocketPath(), SocketPath("private"));
    ASSERT_EQ(lstat(SocketPath("private").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LxTransportTest, ARunFolderThatCannotBeMadeFailsTheListener) {
    const std::string blocker = install_.Path("not-a-folder").string();
    std::ofstream(blocker) << "x";
    setenv("PLEXARO_RUN", blocker.c_str(), 1);
    BTLIpcLxAcceptor acceptor;
    EXPECT_FALSE(acceptor.Listen(BTLIpcAddress("lx:localhost:kdep1"), &accepted_));
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR,
                         "Failed to create IPC server endpoint for address "
                         "Lx-localhost:kdep1.(Error:20=Not a directory)"));
    EXPECT_TRUE(acceptor.GetSocketPath().empty());
}

TEST_F(LxTransportTest, AStaleSocketFileDoesNotBlockTheNextListener) {
    // A listener that dies without closing leaves its socket file behind.
    ChildProcess dead([] {
        btl::BTLEventManager em;
        BTLIpcLxAcceptor acceptor;
        RecordingAcceptorSink sink;
        if (!acceptor.Listen(BTLIpcAddress("lx:localhost:kdep7"), &sink)) return 1;
        raise(SIGKILL);
        return 2;
    });
    ASSERT_EQ(dead.Wait(20s), std::optional<int>(128 + SIGKILL));
    ASSERT_TRUE(std::filesystem::exists(SocketPath("kdep7")));

    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "kdep7"));
    EXPECT_TRUE(log_.Mentions("Removing stale IPC server endpoint"));
    EXPECT_TRUE(Connect("kdep7"));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));

    // A live listener keeps its name.
    BTLIpcLxAcceptor second;
    EXPECT_FALSE(second.Listen(BTLIpcAddress("lx:localhost:kdep7"), &accepted_));
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR,
                         "Failed to create IPC server endpoint for address "
                         "Lx-localhost:kdep7.(Error:98=Address already in use)"));
    // The first listener still answers (the GUID arrives from it). It also saw the probe that
    // found it alive, as a client that left at once.
    connected_ = RecordingConnectorSink();
    EXPECT_TRUE(Connect("kdep7"));
}

TEST_F(LxTransportTest, TheGuidMayArriveInPiecesAndWhatFollowsItStaysForTheChannel) {
    const int listener = RawListen("pieces");
    BTLIpcLxConnector connector;
    em_.RegisterObject(&connector, &connector);
    ASSERT_TRUE(connector.Connect(BTLIpcAddress("lx:localhost:pieces"), &connected_));
    const int server = accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);

    const std::string guid = "0123456789abcdef";
    ASSERT_TRUE(RawWrite(server, guid.substr(0, 10)));
    // Give the connector a turn with the first piece only.
    RunUntil(
        em_, [] { return false; }, 50ms);
    EXPECT_EQ(connected_.successes + connected_.failures, 0);
    ASSERT_TRUE(RawWrite(server, guid.substr(10) + "payload"));
    ASSERT_TRUE(RunUntil(em_, [&] { return connected_.successes == 1; }));

    auto* io = dynamic_cast<btl::BTLIpcIOLx*>(connected_.Last());
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(io->GetGuid().data()), 16), guid);
    std::string name = "unchanged";
    EXPECT_FALSE(io->ReadRemoteName(name));
    EXPECT_EQ(name, "unchanged");
    RecordingIOSink sink;
    sink.io = io;
    io->SetSink(&sink);
    em_.RegisterObject(io, io);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink.received == "payload"; }));
    close(server);
    close(listener);
}

TEST_F(LxTransportTest, AServerThatClosesBeforeTheGuidFailsTheAttempt) {
    const int listener = RawListen("mute");
    BTLIpcLxConnector connector;
    em_.RegisterObject(&connector, &connector);
    ASSERT_TRUE(connector.Connect(BTLIpcAddress("lx:localhost:mute"), &connected_));
    close(accept(listener, nullptr, nullptr));
    ASSERT_TRUE(RunUntil(em_, [&] { return connected_.failures > 0; }));
    EXPECT_EQ(connected_.failures, 1);
    EXPECT_EQ(connected_.successes, 0);
    EXPECT_EQ(connected_.address, "Lx-localhost:mute");
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_MESG,
                         "Failed to read from IPC server endpoint for address Lx-localhost:mute."
                         "Connection setup failed. (Error:32=Broken pipe)"));
    // The connector left the event manager by itself.
    EXPECT_TRUE(em_.RegisterObject(&connector, &connector));
    em_.UnregisterObject(&connector);
    close(listener);
}

TEST_F(LxTransportTest, ARunFolderTooLongForASocketAddressStillWorks) {
    const std::string deep = (install_.Root() / std::string(120, 'r')).string();
    setenv("PLEXARO_RUN", deep.c_str(), 1);
    ASSERT_GT(SocketPath("deep").size(), sizeof(sockaddr_un::sun_path));
    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "deep"));
    EXPECT_TRUE(std::filesystem::exists(SocketPath("deep")));
    EXPECT_TRUE(Connect("deep"));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
    acceptor.Close();
    EXPECT_FALSE(std::filesystem::exists(SocketPath("deep")));
}

TEST_F(LxTransportTest, ClosingTheAcceptorInsideOnIpcAcceptRemovesItsNameAndKeepsTheChannel) {
    BTLIpcLxAcceptor acceptor;
    accepted_.onAccept = [&](IBTLIpcIO*) { acceptor.Close(); };
    ASSERT_TRUE(Listen(acceptor, "once"));
    ASSERT_TRUE(Connect("once"));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(SocketPath("once")));
    BTLIpcLxConnector late;
    EXPECT_FALSE(late.Connect(BTLIpcAddress("lx:localhost:once"), &connected_));

    IBTLIpcIO* server = accepted_.Last();
    RecordingIOSink sink;
    sink.io = server;
    server->SetSink(&sink);
    em_.RegisterObject(server, server);
    uint64_t count = 0;
    ASSERT_EQ(connected_.Last()->Write(reinterpret_cast<const unsigned char*>("still"), 5, count),
              IBTLIpcIO::eIpcIOSuccess);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink.received == "still"; }));
}

TEST_F(LxTransportTest, ASinkThatClosesInsideItsReadCallbackHearsOfTheCloseRightAfter) {
    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "selfclose"));
    ASSERT_TRUE(Connect("selfclose"));
    ASSERT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
    IBTLIpcIO* server = accepted_.Last();
    RecordingIOSink sink;
    sink.io = server;
    sink.readData = false;
    sink.onRead = [&] { server->Close(); };
    server->SetSink(&sink);
    em_.RegisterObject(server, server);
    uint64_t count = 0;
    connected_.Last()->Write(reinterpret_cast<const unsigned char*>("x"), 1, count);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink.closes > 0; }));
    EXPECT_EQ(sink.reads, 1);
    EXPECT_EQ(sink.closes, 1);
    // The channel left the event manager.
    EXPECT_TRUE(em_.RegisterObject(server, server));
    em_.UnregisterObject(server);
}

// Needs root: the test process must be able to run a child under another user.
TEST_F(LxTransportTest, AProcessOfAnotherUserIsRefusedBothWays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    constexpr uid_t kNobody = 65534;
    BTLIpcLxAcceptor acceptor;
    ASSERT_TRUE(Listen(acceptor, "guarded"));
    // Open the way by hand: only the user check stands between the other user and the link.
    chmod(install_.Root().c_str(), 0755);
    chmod(install_.RunDir().c_str(), 0755);
    chmod(SocketPath("guarded").c_str(), 0666);

    ChildProcess other([&] {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 10;
        // Our connector refuses a server of another user...
        BTLIpcLxConnector connector;
        RecordingConnectorSink sink;
        if (connector.Connect(BTLIpcAddress("lx:localhost:guarded"), &sink)) return 11;
        // ...and the server refuses us: the connection ends before any handshake byte.
        const int fd = RawConnect(BTLIpcAddress("lx:localhost:guarded"));
        if (fd < 0) return 12;
        const std::string got = RawRead(fd, 16, 20s);
        close(fd);
        return got.empty() ? 0 : 13;
    });
    ASSERT_TRUE(RunUntil(em_, [&] { return other.Wait(0ms).has_value(); }));
    EXPECT_EQ(other.Wait(0ms), std::optional<int>(0));
    EXPECT_TRUE(accepted_.ios.empty());
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR,
                         "Refused IPC client of user 65534 on endpoint for address "
                         "Lx-localhost:guarded: only user 0 may connect"));
}

}  // namespace
