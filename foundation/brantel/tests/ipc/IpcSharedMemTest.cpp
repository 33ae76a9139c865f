// The shared-memory transport within one process: listening, connecting, the rings and their
// notifications, closing, the framed driver on top, and the names it leaves behind (none).

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <thread>

#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLLogging.h"
#include "DriverTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "ShmTestSupport.h"

using btl::BTLIpcAddress;
using btl::BTLIpcSharedMemAcceptor;
using btl::BTLIpcSharedMemConnector;
using btl::IBTLIpcIO;
using namespace shmtest;

namespace {

size_t ThreadCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

std::string Text(size_t count, char seed) {
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>(seed + i % 23);
    return text;
}

uint64_t WriteText(IBTLIpcIO* io, const std::string& text, IBTLIpcIO::IpcIOResult expected) {
    uint64_t count = 0;
    EXPECT_EQ(io->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size(), count),
              expected);
    return count;
}

class IpcSharedMem : public ::testing::Test {
protected:
    void CarryEverySizeThenClose();

    IpcSharedMem() {
        m_level = btl::GetLoggingLevel();
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
    }
    ~IpcSharedMem() override {
        Drop();
        btl::SetLoggingLevel(m_level);
    }

    bool Listen() {
        m_acceptor = std::make_unique<BTLIpcSharedMemAcceptor>();
        if (!m_acceptor->Listen(m_address, &m_links)) return false;
        return m_loop.Manager().RegisterObject(m_acceptor.get(), m_acceptor.get());
    }

    // Connects one more client; true once the client's channel arrived.
    bool Connect() {
        auto connector = std::make_unique<BTLIpcSharedMemConnector>();
        if (!connector->Connect(m_address, &m_links)) return false;
        m_loop.Manager().RegisterObject(connector.get(), connector.get());
        const size_t before = m_links.connected.size();
        const bool done = m_loop.RunUntil([&] { return m_links.connected.size() > before; });
        m_connectors.push_back(std::move(connector));
        return done;
    }

    // Registers a channel with a recorder of its own.
    IoRecorder& Watch(IBTLIpcIO* io) {
        m_recorders.push_back(std::make_unique<IoRecorder>(io));
        io->SetSink(m_recorders.back().get());
        EXPECT_TRUE(m_loop.Manager().RegisterObject(io, io));
        return *m_recorders.back();
    }

    // Listens, connects one client and waits until the server side arrived.
    bool Link() {
        if (!Listen() || !Connect()) return false;
        return m_loop.RunUntil([&] { return !m_links.accepted.empty(); });
    }
    IBTLIpcIO* Client(size_t i = 0) { return m_links.connected.at(i).get(); }
    IBTLIpcIO* Server(size_t i = 0) { return m_links.accepted.at(i).get(); }

    // Closes and deletes everything made, on this thread.
    void Drop() {
        for (auto* list : {&m_links.connected, &m_links.accepted}) {
            for (auto& io : *list) {
                m_loop.Manager().UnregisterObject(io.get());
                io->Close();
            }
            list->clear();
        }
        m_recorders.clear();
        for (auto& connector : m_connectors) m_loop.Manager().UnregisterObject(connector.get());
        m_connectors.clear();
        if (m_acceptor) m_loop.Manager().UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }

    eventlooptest::LogCapture m_log;
    TestLoop m_loop;
    std::string m_port = UniquePort();
    BTLIpcAddress m_address{BTLIpcAddress::eProtocolShmem, "localhost", m_port};
    LinkSink m_links;
    std::unique_ptr<BTLIpcSharedMemAcceptor> m_acceptor;
    std::vector<std::unique_ptr<BTLIpcSharedMemConnector>> m_connectors;
    std::vector<std::unique_ptr<IoRecorder>> m_recorders;
    int m_level;
};

TEST_F(IpcSharedMem, ConnectWithoutListenerFailsQuietly) {
    BTLIpcSharedMemConnector connector;
    EXPECT_FALSE(connector.Connect(m_address, &m_links));
    EXPECT_TRUE(m_log.Has(btl::LOG_LEVEL_DEBUG,
                          "Failed to open event - No such file or directory (Error 00000002) "
                          "[BTL-SHEMIPC-EVT:localhost." +
                              m_port + "]"));
    EXPECT_FALSE(m_log.Mentions("Unable to establish"));
    EXPECT_TRUE(NamesLeft(m_port).empty());
}

TEST_F(IpcSharedMem, SecondListenOnTheSameAddressFails) {
    ASSERT_TRUE(Listen());
    BTLIpcSharedMemAcceptor second;
    EXPECT_FALSE(second.Listen(m_address, &m_links));
    EXPECT_TRUE(m_log.Has(btl::LOG_LEVEL_ERROR,
                          "Failed to allocate shared memory resource for IPC. Unable to listen. "
                          "[Address: Shared memory-localhost:" +
                              m_port +
                              ", Failed to create file mapping - File exists (Error 00000011)]"));
    // The first acceptor still serves.
    EXPECT_TRUE(Connect());
}

TEST_F(IpcSharedMem, EachSideIsToldOfReadThenWriteWhenAttached) {
    ASSERT_TRUE(Link());
    IoRecorder& client = Watch(Client());
    IoRecorder& server = Watch(Server());
    ASSERT_TRUE(
        m_loop.RunUntil([&] { return client.calls.size() >= 2 && server.calls.size() >= 2; }));
    EXPECT_EQ(client.calls, "RW");
    EXPECT_EQ(server.calls, "RW");
    EXPECT_EQ(client.lastRead, IBTLIpcIO::eIpcIOWouldBlock);
    EXPECT_EQ(server.lastRead, IBTLIpcIO::eIpcIOWouldBlock);
    std::string name;
    EXPECT_FALSE(Client()->ReadRemoteName(name));
    EXPECT_TRUE(Client()->IsOpen());
}

TEST_F(IpcSharedMem, SignalsAreTakenSoAnIdleLinkCostsNoTurns) {
    ASSERT_TRUE(Link());
    // Counts the turns that reach the channel and the acceptor, passing them on.
    struct Counting : btl::IBTLEventManagerSink {
        btl::IBTLEventManagerSink* target;
        int turns = 0;
        bool OnObjectSignalled(const btl::IBTLKernelObject* object) override {
            ++turns;
            return target->OnObjectSignalled(object);
        }
    } channelTurns, acceptorTurns;
    IoRecorder recorder(Client());
    Client()->SetSink(&recorder);
    channelTurns.target = Client();
    acceptorTurns.target = m_acceptor.get();
    m_loop.Manager().UnregisterObject(m_acceptor.get());
    ASSERT_TRUE(m_loop.Manager().RegisterObject(m_acceptor.get(), &acceptorTurns));
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Client(), &channelTurns));
    m_loop.RunFor(100ms);
    EXPECT_EQ(recorder.calls, "RW");
    EXPECT_EQ(channelTurns.turns, 1);
    EXPECT_EQ(acceptorTurns.turns, 0);
    m_loop.Manager().UnregisterObject(Client());
}

TEST_F(IpcSharedMem, FullRingBlocksTheWriterUntilThePeerReads) {
    ASSERT_TRUE(Link());
    IoRecorder& client = Watch(Client());
    IoRecorder& server = Watch(Server());
    server.autoRead = false;
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RW" && server.calls == "RW"; }));

    const std::string big = Text(5000, 'a');
    EXPECT_EQ(WriteText(Client(), big, IBTLIpcIO::eIpcIOSuccess), 4072u);
    EXPECT_EQ(WriteText(Client(), big, IBTLIpcIO::eIpcIOWouldBlock), 0u);
    // Told of the bytes, and told again on every turn while it leaves them unread.
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.calls.size() >= 4; }));
    EXPECT_EQ(server.calls.substr(0, 4), "RWRR");
    EXPECT_EQ(server.Drain(), IBTLIpcIO::eIpcIOWouldBlock);
    EXPECT_EQ(server.received, big.substr(0, 4072));
    // The blocked writer hears of the room.
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RWW"; }));

    // Bytes that wrap around the end of the ring come in two reads.
    server.received.clear();
    EXPECT_EQ(WriteText(Client(), Text(3000, 'b'), IBTLIpcIO::eIpcIOSuccess), 3000u);
    unsigned char buffer[8192];
    uint64_t count = 0;
    ASSERT_EQ(Server()->Read(buffer, sizeof buffer, count), IBTLIpcIO::eIpcIOSuccess);
    EXPECT_EQ(count, 3000u);
    const std::string wrapped = Text(2000, 'c');
    EXPECT_EQ(WriteText(Client(), wrapped, IBTLIpcIO::eIpcIOSuccess), 2000u);
    ASSERT_EQ(Server()->Read(buffer, sizeof buffer, count), IBTLIpcIO::eIpcIOSuccess);
    EXPECT_EQ(count, 1072u);
    std::string got(reinterpret_cast<char*>(buffer), 1072);
    ASSERT_EQ(Server()->Read(buffer, sizeof buffer, count), IBTLIpcIO::eIpcIOSuccess);
    EXPECT_EQ(count, 928u);
    got.append(reinterpret_cast<char*>(buffer), 928);
    EXPECT_EQ(got, wrapped);
    EXPECT_EQ(Server()->Read(buffer, sizeof buffer, count), IBTLIpcIO::eIpcIOWouldBlock);
}

// Counts the turns that reach a channel, passing them on.
// A reader that takes 100 bytes per callback.
class Nibbler : public btl::IBTLIpcIOSink {
public:
    explicit Nibbler(IBTLIpcIO* io) : io(io) {}
    void OnIpcIORead() override {
        ++calls;
        unsigned char buffer[100];
        uint64_t count = 0;
        if (io->Read(buffer, sizeof buffer, count) == IBTLIpcIO::eIpcIOSuccess) {
            got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
        }
    }
    void OnIpcIOWrite() override {}
    void OnIpcIOClose() override {}
    IBTLIpcIO* io;
    size_t calls = 0;
    std::string got;
};

struct CountingSink : btl::IBTLEventManagerSink {
    explicit CountingSink(btl::IBTLEventManagerSink* target) : target(target) {}
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override {
        ++turns;
        return target->OnObjectSignalled(object);
    }
    btl::IBTLEventManagerSink* target;
    int turns = 0;
};

TEST_F(IpcSharedMem, AWaitingWriterHearsOfRoomOnceTheReaderMadeMuchOfIt) {
    ASSERT_TRUE(Link());
    IoRecorder& client = Watch(Client());
    IoRecorder& server = Watch(Server());
    server.autoRead = false;
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RW" && server.calls == "RW"; }));
    const std::string big = Text(4072, 'a');
    EXPECT_EQ(WriteText(Client(), big, IBTLIpcIO::eIpcIOSuccess), 4072u);
    EXPECT_EQ(WriteText(Client(), "more", IBTLIpcIO::eIpcIOWouldBlock), 0u);
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.calls.size() >= 3; }));

    // A little room is not worth a wake-up: the writer would find the ring full again.
    unsigned char buffer[4072];
    uint64_t count = 0;
    ASSERT_EQ(Server()->Read(buffer, 1000, count), IBTLIpcIO::eIpcIOSuccess);
    m_loop.RunFor(20ms);
    EXPECT_EQ(client.calls, "RW");
    // Half the ring is.
    ASSERT_EQ(Server()->Read(buffer, 1100, count), IBTLIpcIO::eIpcIOSuccess);
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RWW"; }));
    EXPECT_EQ(WriteText(Client(), Text(2100, 'b'), IBTLIpcIO::eIpcIOSuccess), 2100u);
}

TEST_F(IpcSharedMem, AWaitingWriterHearsOfRoomLeftByAReaderThatTakesLittlePerTurn) {
    ASSERT_TRUE(Link());
    IoRecorder& client = Watch(Client());
    IoRecorder& server = Watch(Server());
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RW" && server.calls == "RW"; }));
    // The reader takes 100 bytes per callback; the writer has more than the ring holds.
    Nibbler nibbler(Server());
    Server()->SetSink(&nibbler);
    const std::string text = Text(9000, 'k');
    // The writer writes what fits until the ring is full, and again each time it hears of room.
    size_t sent = 0;
    auto writeWhatFits = [&] {
        for (;;) {
            uint64_t count = 0;
            const auto result =
                Client()->Write(reinterpret_cast<const unsigned char*>(text.data()) + sent,
                                text.size() - sent, count);
            if (result != IBTLIpcIO::eIpcIOSuccess) return result;
            sent += static_cast<size_t>(count);
        }
    };
    ASSERT_EQ(writeWhatFits(), IBTLIpcIO::eIpcIOWouldBlock);
    ASSERT_EQ(sent, 4072u);
    client.calls.clear();
    int wakes = 0;
    ASSERT_TRUE(m_loop.RunUntil([&] {
        if (!client.calls.empty() && sent < text.size()) {
            client.calls.clear();
            ++wakes;
            writeWhatFits();
        }
        return nibbler.got.size() == text.size();
    }));
    EXPECT_EQ(nibbler.got, text);
    // Woken for room in large steps only: 4928 bytes after the first ringful.
    EXPECT_GE(wakes, 2);
    EXPECT_LE(wakes, 3);
    Server()->SetSink(&server);
}

TEST_F(IpcSharedMem, BytesWrittenWhileTheReaderReadsComeInTheSameTurn) {
    ASSERT_TRUE(Link());
    Watch(Client());
    IoRecorder& server = Watch(Server());
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.calls == "RW"; }));
    CountingSink turns(Server());
    m_loop.Manager().UnregisterObject(Server());
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Server(), &turns));
    // The writer adds bytes while the reader is in its callback (as a writer on another
    // processor would): the reader is awake, so they need no signal and no turn of their own.
    class WriteDuringRead : public btl::IBTLIpcIOSink {
    public:
        WriteDuringRead(IoRecorder& inner, IBTLIpcIO* writer) : inner(inner), writer(writer) {}
        void OnIpcIORead() override {
            inner.OnIpcIORead();
            if (!wrote) {
                wrote = true;
                WriteText(writer, "second", IBTLIpcIO::eIpcIOSuccess);
            }
        }
        void OnIpcIOWrite() override {}
        void OnIpcIOClose() override {}
        IoRecorder& inner;
        IBTLIpcIO* writer;
        bool wrote = false;
    } sink(server, Client());
    Server()->SetSink(&sink);
    WriteText(Client(), "first", IBTLIpcIO::eIpcIOSuccess);
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.received == "firstsecond"; }));
    m_loop.RunFor(20ms);
    EXPECT_EQ(turns.turns, 1);
    m_loop.Manager().UnregisterObject(Server());
    Server()->SetSink(&server);
}

TEST_F(IpcSharedMem, CloseRightAfterAHeldBurstSendsTheBurstFirst) {
    ASSERT_TRUE(Link());
    drivertest::RecordingSink clientSink, serverSink;
    btl::BTLIpcMsgDriverEx clientDriver(Client(), btl::eWriteImmediate, &clientSink, 16);
    btl::BTLIpcMsgDriverEx serverDriver(Server(), btl::eWriteImmediate, &serverSink, 16);
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Client(), Client()));
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Server(), Server()));
    std::vector<drivertest::Received> sent;
    {
        // As inside a callback of the loop: the writes are held for the end of the batch.
        btl::BTLIpcWriteBatch::Scope batch;
        for (uint32_t id = 1; id <= 40; ++id) {
            drivertest::RawMsg message(id, drivertest::Pattern((id * 37) % 150, id));
            clientDriver.WriteMsg(message);
            sent.push_back({id, static_cast<uint32_t>(message.body.size()), message.body});
        }
        Client()->Close();
    }
    ASSERT_TRUE(m_loop.RunUntil([&] { return serverSink.closes == 1; }));
    EXPECT_TRUE(serverSink.received == sent);
    m_loop.Manager().UnregisterObject(Client());
    m_loop.Manager().UnregisterObject(Server());
}

TEST_F(IpcSharedMem, AReaderThatStopsEarlyIsCalledAgain) {
    ASSERT_TRUE(Link());
    Watch(Client());
    IoRecorder& server = Watch(Server());
    server.autoRead = false;
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.calls == "RW"; }));
    WriteText(Client(), Text(300, 'q'), IBTLIpcIO::eIpcIOSuccess);
    // Take 100 bytes per callback: the channel keeps calling until the ring is empty.
    Nibbler nibbler(Server());
    Server()->SetSink(&nibbler);
    ASSERT_TRUE(m_loop.RunUntil([&] { return nibbler.got.size() == 300; }));
    EXPECT_EQ(nibbler.calls, 3u);
    Server()->SetSink(&server);
}

TEST_F(IpcSharedMem, ConnectionsWaitingTogetherAreAcceptedInListOrder) {
    ASSERT_TRUE(Listen());
    // Both connect and write before the acceptor's loop turns once.
    std::vector<std::unique_ptr<BTLIpcSharedMemConnector>> connectors;
    for (int i = 0; i < 2; ++i) {
        connectors.push_back(std::make_unique<BTLIpcSharedMemConnector>());
        ASSERT_TRUE(connectors.back()->Connect(m_address, &m_links));
        ASSERT_TRUE(connectors.back()->OnObjectSignalled(nullptr) == false);
        WriteText(m_links.connected.back().get(), i == 0 ? "first" : "second",
                  IBTLIpcIO::eIpcIOSuccess);
    }
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_links.accepted.size() == 2; }));
    IoRecorder& first = Watch(Server(0));
    IoRecorder& second = Watch(Server(1));
    ASSERT_TRUE(
        m_loop.RunUntil([&] { return !first.received.empty() && !second.received.empty(); }));
    EXPECT_EQ(first.received, "first");
    EXPECT_EQ(second.received, "second");
}

TEST_F(IpcSharedMem, ConnectsFromOneThreadWithinOneMillisecondAllSucceed) {
    ASSERT_TRUE(Listen());
    constexpr size_t kClients = 8;
    std::vector<std::unique_ptr<BTLIpcSharedMemConnector>> connectors;
    for (size_t i = 0; i < kClients; ++i) {
        connectors.push_back(std::make_unique<BTLIpcSharedMemConnector>());
        ASSERT_TRUE(connectors.back()->Connect(m_address, &m_links)) << i;
    }
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_links.accepted.size() == kClients; }));
}

TEST_F(IpcSharedMem, CloseReachesBothSidesAfterTheLastBytes) {
    ASSERT_TRUE(Link());
    IoRecorder& client = Watch(Client());
    IoRecorder& server = Watch(Server());
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.calls == "RW" && server.calls == "RW"; }));
    WriteText(Client(), "last words", IBTLIpcIO::eIpcIOSuccess);
    Client()->Close();
    uint64_t count = 0;
    EXPECT_EQ(Client()->Write(reinterpret_cast<const unsigned char*>("x"), 1, count),
              IBTLIpcIO::eIpcIOClosed);
    ASSERT_TRUE(m_loop.RunUntil([&] { return client.closed && server.closed; }));
    EXPECT_EQ(server.received, "last words");
    EXPECT_EQ(server.lastRead, IBTLIpcIO::eIpcIOClosed);
    EXPECT_EQ(WriteText(Server(), "too late", IBTLIpcIO::eIpcIOClosed), 0u);
    EXPECT_TRUE(Client()->IsOpen());  // mapped until destroyed
}

TEST_F(IpcSharedMem, DestroyingOneEndClosesTheOther) {
    ASSERT_TRUE(Link());
    IoRecorder& server = Watch(Server());
    m_links.connected.clear();  // destroyed without Close
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.closed; }));
}

// Messages of every size both ways, then a close.
void IpcSharedMem::CarryEverySizeThenClose() {
    ASSERT_TRUE(Link());
    drivertest::RecordingSink clientSink, serverSink;
    btl::BTLIpcMsgDriverEx clientDriver(Client(), btl::eWriteImmediate, &clientSink, 16);
    btl::BTLIpcMsgDriverEx serverDriver(Server(), btl::eWriteImmediate, &serverSink, 16);
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Client(), Client()));
    ASSERT_TRUE(m_loop.Manager().RegisterObject(Server(), Server()));
    std::vector<drivertest::Received> expectedAtServer, expectedAtClient;
    const size_t sizes[] = {0, 1, 100, 4071, 4072, 4073, 10000, 70000};
    uint32_t id = 1;
    for (size_t size : sizes) {
        drivertest::RawMsg up(id, drivertest::Pattern(size, id));
        drivertest::RawMsg down(id + 1000, drivertest::Pattern(size, id + 1000));
        clientDriver.WriteMsg(up);
        serverDriver.WriteMsg(down);
        expectedAtServer.push_back({up.m_id, static_cast<uint32_t>(size), up.body});
        expectedAtClient.push_back({down.m_id, static_cast<uint32_t>(size), down.body});
        ++id;
    }
    ASSERT_TRUE(m_loop.RunUntil([&] {
        return serverSink.received.size() == expectedAtServer.size() &&
               clientSink.received.size() == expectedAtClient.size();
    }));
    EXPECT_TRUE(serverSink.received == expectedAtServer);
    EXPECT_TRUE(clientSink.received == expectedAtClient);

    Client()->Close();
    ASSERT_TRUE(m_loop.RunUntil([&] { return serverSink.closes == 1; }));
    m_loop.Manager().UnregisterObject(Client());
    m_loop.Manager().UnregisterObject(Server());
}

TEST_F(IpcSharedMem, FramedDriverCarriesMessagesOfEverySize) {
    CarryEverySizeThenClose();
}

// Without the spin every wake-up goes through the events: nothing may be lost either way.
TEST_F(IpcSharedMem, FramedDriverCarriesMessagesOfEverySizeWithoutSpinning) {
    const uint32_t spin = btl::BTLIpcIOSharedMem::GetSpinMicroseconds();
    btl::BTLIpcIOSharedMem::SetSpinMicroseconds(0);
    CarryEverySizeThenClose();
    btl::BTLIpcIOSharedMem::SetSpinMicroseconds(spin);
}

TEST_F(IpcSharedMem, CleanCloseLeavesNoNamesAndStopsTheMonitor) {
    ASSERT_TRUE(Link());
    const size_t threadsLinked = ThreadCount();  // the monitor among them
    EXPECT_FALSE(NamesLeft(m_port).empty());
    Drop();
    EXPECT_TRUE(NamesLeft(m_port).empty()) << NamesLeft(m_port).front();
    EXPECT_EQ(ThreadCount(), threadsLinked - 1);
    // The next channel brings a new monitor.
    ASSERT_TRUE(Link());
    EXPECT_EQ(ThreadCount(), threadsLinked);
}

TEST_F(IpcSharedMem, ListenerLeftByADeadProcessIsReplaced) {
    {
        plexaro::testing::ChildProcess child([&] {
            BTLIpcSharedMemAcceptor acceptor;
            if (!acceptor.Listen(m_address, &m_links)) return 1;
            _exit(0);  // dies listening
            return 0;
        });
        ASSERT_EQ(child.Wait(10s), 0);
    }
    ASSERT_FALSE(NamesLeft(m_port).empty());
    BTLIpcSharedMemConnector connector;
    EXPECT_FALSE(connector.Connect(m_address, &m_links));  // nobody listens there
    EXPECT_TRUE(m_log.Mentions("Connection refused"));
    EXPECT_FALSE(m_log.Mentions("Unable to establish"));
    ASSERT_TRUE(Link());
    Drop();
    EXPECT_TRUE(NamesLeft(m_port).empty());
}

TEST_F(IpcSharedMem, PeerThreadThatEndsClosesTheLink) {
    SKIP_UNDER_TSAN();
    ASSERT_TRUE(Listen());
    // The client's channel is made on a thread that then ends without destroying it.
    BTLIpcSharedMemConnector connector;
    std::thread([&] { ASSERT_TRUE(connector.Connect(m_address, &m_links)); }).join();
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_links.accepted.empty(); }));
    IoRecorder& server = Watch(Server());
    EXPECT_TRUE(m_loop.RunUntil([&] { return server.closed; }, 5s));
}

}  // namespace
