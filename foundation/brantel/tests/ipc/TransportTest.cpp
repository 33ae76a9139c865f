// What every stream transport ("lx:" and "tcp:") does the same way, through real sockets: two
// processes exchange framed, typed messages; a killed peer is noticed; the bytes on the wire
// are the handshake, the signature and the frames; data sent before a close arrives before the
// close; full socket buffers push back on the writer.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLKernelObject.h"
#include "Brantel/BTLIpcMsgDriver.h"
#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLIpcStrmDriver.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLLogging.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "TransportTestSupport.h"

using namespace transporttest;
using btl::BTLIpcAddress;
using btl::BTLIpcMsgDriverEx;
using btl::IBTLIpcIO;
using plexaro::testing::ChildProcess;

namespace {

class TransportTest : public ::testing::TestWithParam<std::string>, protected TransportFixture {
protected:
    bool IsLx() const { return GetParam() == "lx"; }

    // Listens on a fresh address of the protocol; returns the address clients use.
    BTLIpcAddress Listen(const std::string& name) {
        acceptor_.reset(btl::BTLIpcFactory::CreateAcceptor(MakeAddress(GetParam(), name), false));
        EXPECT_TRUE(acceptor_->Listen(MakeAddress(GetParam(), name), &accepted_));
        em_.RegisterObject(acceptor_.get(), acceptor_.get());
        return MakeAddress(GetParam(), name, BoundPort(acceptor_.get()));
    }

    // Connects through the factory's connector for `address`; true once connected.
    bool Connect(const BTLIpcAddress& address) {
        connector_.reset(btl::BTLIpcFactory::CreateConnector(address, false));
        return ConnectWith(*connector_, address);
    }

    // Connects to this test's own listener; returns the client's and the server's channel.
    std::pair<IBTLIpcIO*, IBTLIpcIO*> ConnectPair(const std::string& name) {
        const BTLIpcAddress address = Listen(name);
        EXPECT_TRUE(Connect(address));
        EXPECT_TRUE(RunUntil(em_, [&] { return accepted_.ios.size() == 1; }));
        return {connected_.Last(), accepted_.Last()};
    }

    // Starts the echo server in a child process; returns the address to connect to.
    BTLIpcAddress StartEchoChild(const std::string& name, int expected) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const std::string listenText =
            IsLx() ? "lx:localhost:" + name : std::string("tcp:127.0.0.1:0");
        // The child serves on a thread of its own, so that it shares no message queue (and so
        // no wake-up descriptor) with this process's main thread.
        child_ = std::make_unique<ChildProcess>([=] {
            int rc = 1;
            std::thread server([&] { rc = RunEchoServer(listenText, ready[1], expected); });
            server.join();
            return rc;
        });
        close(ready[1]);
        uint16_t port = 0;
        const std::string bytes = RawRead(ready[0], sizeof port, 20s);
        close(ready[0]);
        EXPECT_EQ(bytes.size(), sizeof port)
            << "child ended with " << child_->Wait(5s).value_or(-1);
        if (bytes.size() == sizeof port) std::memcpy(&port, bytes.data(), sizeof port);
        return MakeAddress(GetParam(), name, port);
    }

    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor_;
    std::unique_ptr<btl::IBTLIpcConnector> connector_;
    std::unique_ptr<ChildProcess> child_;
};

TEST_P(TransportTest, TwoProcessesExchangeFramedTypedMessages) {
    constexpr int kQuotes = 300;
    const BTLIpcAddress address = StartEchoChild("echo", kQuotes);
    ASSERT_TRUE(Connect(address));
    IBTLIpcIO* io = connected_.Last();
    QuoteSink sink;
    BTLIpcMsgDriverEx driver(io, btl::eWriteImmediate, &sink, 16);
    em_.RegisterObject(io, io);

    std::vector<QuoteMsg> sent;
    for (int i = 0; i < kQuotes; ++i) {
        QuoteMsg q;
        q.seq = i;
        q.price = 100.25 + i;
        q.stamp = 0x0123456789ABCDEFull + static_cast<uint64_t>(i);
        // Bodies from a few bytes to several queue blocks.
        q.symbol =
            std::string(static_cast<size_t>((i * 97) % 9000), static_cast<char>('A' + i % 26));
        sent.push_back(q);
        driver.WriteMsg(q);
    }
    const bool all =
        RunUntil(em_, [&] { return sink.quotes.size() == sent.size() || sink.closes; });
    btl::BTLIpcMsgDriverExMetrics m{};
    driver.GetMetrics(m);
    ASSERT_TRUE(all) << sink.quotes.size() << " wq " << m.nWriteQueueSize << " rq "
                     << m.nReadQueueSize;
    ASSERT_EQ(sink.quotes.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const QuoteMsg want = EchoOf(sent[i]);
        ASSERT_EQ(sink.quotes[i].seq, want.seq) << i;
        EXPECT_EQ(sink.quotes[i].price, want.price);
        EXPECT_EQ(sink.quotes[i].stamp, want.stamp);
        EXPECT_EQ(sink.quotes[i].symbol, want.symbol);
    }

    // Our close is the child's sign to end; it checks it got every quote.
    em_.UnregisterObject(io);
    io->Close();
    EXPECT_EQ(child_->Wait(20s), std::optional<int>(0));
}

TEST_P(TransportTest, KillingThePeerIsNoticed) {
    const BTLIpcAddress address = StartEchoChild("victim", -1);
    ASSERT_TRUE(Connect(address));
    IBTLIpcIO* io = connected_.Last();
    QuoteSink sink;
    BTLIpcMsgDriverEx driver(io, btl::eWriteImmediate, &sink, 16);
    em_.RegisterObject(io, io);
    QuoteMsg q;
    q.symbol = "ping";
    driver.WriteMsg(q);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink.quotes.size() == 1; }));

    kill(child_->Pid(), SIGKILL);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink.closes > 0; }));
    EXPECT_EQ(sink.closes, 1);
    EXPECT_FALSE(io->IsOpen());
    EXPECT_EQ(child_->Wait(20s), std::optional<int>(128 + SIGKILL));
    if (IsLx()) {
        EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_MESG,
                             "Failed to initiate reading on IPC endpoint for address "
                             "Lx-localhost:victim.Connection failed.(Error:32=Broken pipe)"));
    }
}

// The server's driver greets a raw client; the raw client answers with a frame and a ping.
TEST_P(TransportTest, TheWireCarriesTheHandshakeSignatureAndFramesAsLaidOut) {
    const BTLIpcAddress address = Listen("wire");
    QuoteSink serverSink;
    struct RawSink : btl::IBTLIpcMsgDriverExSink {
        std::vector<std::pair<uint32_t, std::string>> messages;
        void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* d, uint32_t id, uint32_t length) override {
            std::string body(length, '\0');
            struct Bytes : btl::IBTLIpcMsg {
                std::string* body;
                uint32_t GetMsgId() const override { return 0; }
                void Stream(btl::IBTLOutStream&) const override {}
                void Stream(btl::IBTLInStream& in) override {
                    in.ReadBytes(body->data(), body->size());
                }
            } reader;
            reader.body = &body;
            d->ReadMsg(&reader);
            messages.emplace_back(id, body);
        }
        void OnIpcDriverClose(BTLIpcMsgDriverEx*) override {}
    } sink;
    struct Hello : btl::IBTLIpcMsg {
        uint32_t GetMsgId() const override { return 65537; }
        void Stream(btl::IBTLOutStream& out) const override { out.WriteBytes("hello", 5); }
        void Stream(btl::IBTLInStream&) override {}
    };
    std::unique_ptr<BTLIpcMsgDriverEx> driver;
    accepted_.onAccept = [&](IBTLIpcIO* io) {
        driver = std::make_unique<BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, &sink, 16);
        em_.RegisterObject(io, io);
        driver->WriteMsg(Hello());
    };

    std::string greeting;
    std::string pingReply;
    std::atomic<bool> done{false};
    std::thread raw([&] {
        const int fd = RawConnect(address);
        if (fd < 0) {
            done = true;
            return;
        }
        const size_t handshake = IsLx() ? 16 : 0;
        greeting = RawRead(fd, handshake + 29 + 5 + 5);
        const std::string signature = "BTLIpcMsgDriverEx Version 1.0";
        // A message frame of id 300 with the body "ab", then a ping request for 0x01020304.
        RawWrite(fd, signature + std::string("\x03\x82\x02\xAC", 4) + "ab" +
                         std::string("\xFF\x01\x00\x00\x00\x04\x03\x02\x01", 9));
        pingReply = RawRead(fd, 9);
        close(fd);
        done = true;
    });
    const bool finished = RunUntil(em_, [&] { return done.load(); });
    raw.join();
    ASSERT_TRUE(finished);

    std::string expected = std::string("BTLIpcMsgDriverEx Version 1.0") +
                           std::string("\x04\x85\x04\x00\x81", 5) + "hello";
    if (IsLx()) {
        ASSERT_EQ(greeting.size(), 16 + expected.size());
        const auto* lx = dynamic_cast<btl::BTLIpcIOLx*>(accepted_.Last());
        ASSERT_NE(lx, nullptr);
        EXPECT_EQ(greeting.substr(0, 16),
                  std::string(reinterpret_cast<const char*>(lx->GetGuid().data()), 16));
        EXPECT_EQ(static_cast<unsigned char>(greeting[7]) >> 4, 4u);  // a version-4 GUID
        greeting.erase(0, 16);
    }
    EXPECT_EQ(greeting, expected);
    EXPECT_EQ(pingReply, std::string("\xFF\x02\x00\x00\x00\x04\x03\x02\x01", 9));
    ASSERT_TRUE(RunUntil(em_, [&] { return !sink.messages.empty(); }));
    EXPECT_EQ(sink.messages[0], std::make_pair(300u, std::string("ab")));
}

// A peer that announces a body beyond any sane size, or sends a message that does not decode,
// loses its link with an error line; the serving process goes on.
TEST_P(TransportTest, HostileInputDropsTheLinkNotTheProcess) {
    struct HostileCase {
        std::string frame;
        std::string logged;
    };
    std::string quote(4 + 8 + 8, '\0');
    quote += std::string("\xF0\xFF\xFF\xFF", 4);  // a string length far past the body
    const HostileCase cases[] = {
        {std::string("\x06\x0F\x7F\x7F\x7F\xFF\x81", 7),
         "Received message 1 of 4294967295 bytes from peer, more than the limit of 268435456 "
         "bytes, disconnecting"},
        {std::string("\x03\x98\x24\xE7", 4) + quote,
         "Failed to decode message 4711 of 24 bytes from peer (Buffer underrun error during "
         "IPC/streaming), disconnecting"},
    };
    const BTLIpcAddress address = Listen("hostile");
    QuoteSink sink;
    std::vector<std::unique_ptr<BTLIpcMsgDriverEx>> drivers;
    accepted_.onAccept = [&](IBTLIpcIO* io) {
        drivers.push_back(std::make_unique<BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, &sink, 16));
        em_.RegisterObject(io, io);
    };
    int round = 0;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.logged);
        ++round;
        std::string rest = "unread";
        std::atomic<bool> done{false};
        std::thread raw([&] {
            const int fd = RawConnect(address);
            if (fd >= 0) {
                RawRead(fd, IsLx() ? 16 : 0);
                RawWrite(fd, "BTLIpcMsgDriverEx Version 1.0" + c.frame);
                rest = RawRead(fd, 1);  // empty once the server has dropped the link
                close(fd);
            }
            done = true;
        });
        const bool finished = RunUntil(em_, [&] { return done.load() && sink.closes == round; });
        raw.join();
        ASSERT_TRUE(finished);
        EXPECT_EQ(rest, "");
        EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR, c.logged));
        EXPECT_FALSE(accepted_.Last()->IsOpen());
    }
    EXPECT_TRUE(sink.quotes.empty());
}

TEST_P(TransportTest, DataSentBeforeACloseIsReadBeforeTheCloseIsReported) {
    auto [client, server] = ConnectPair("close");
    RecordingIOSink serverSink;
    serverSink.io = server;
    server->SetSink(&serverSink);
    em_.RegisterObject(server, server);

    std::string sent;
    for (int i = 0; i < 3; ++i) sent += std::string(2000, static_cast<char>('a' + i));
    uint64_t count = 0;
    ASSERT_EQ(
        client->Write(reinterpret_cast<const unsigned char*>(sent.data()), sent.size(), count),
        IBTLIpcIO::eIpcIOSuccess);
    ASSERT_EQ(count, sent.size());
    client->Close();
    client->Close();  // a second close does nothing
    EXPECT_FALSE(client->IsOpen());

    ASSERT_TRUE(RunUntil(em_, [&] { return serverSink.closes > 0; }));
    EXPECT_EQ(serverSink.received, sent);
    EXPECT_EQ(serverSink.closes, 1);
    EXPECT_FALSE(server->IsOpen());
    unsigned char byte;
    EXPECT_EQ(server->Read(&byte, 1, count), IBTLIpcIO::eIpcIOClosed);
    EXPECT_EQ(client->Write(&byte, 1, count), IBTLIpcIO::eIpcIOClosed);
}

TEST_P(TransportTest, AFullChannelPushesBackUntilThePeerReads) {
    auto [client, server] = ConnectPair("pressure");
    RecordingIOSink clientSink;
    clientSink.io = client;
    client->SetSink(&clientSink);
    em_.RegisterObject(client, client);
    RecordingIOSink serverSink;
    serverSink.io = server;
    serverSink.readData = false;  // nobody reads yet
    server->SetSink(&serverSink);
    em_.RegisterObject(server, server);

    const std::string chunk(65536, 'x');
    uint64_t written = 0;
    for (int i = 0; i < 10000; ++i) {
        uint64_t count = 0;
        const auto result = client->Write(reinterpret_cast<const unsigned char*>(chunk.data()),
                                          chunk.size(), count);
        if (result == IBTLIpcIO::eIpcIOWouldBlock) break;
        ASSERT_EQ(result, IBTLIpcIO::eIpcIOSuccess);
        written += count;
    }
    ASSERT_GT(written, 0u);
    uint64_t count = 1;
    ASSERT_EQ(client->Write(reinterpret_cast<const unsigned char*>(chunk.data()), 1, count),
              IBTLIpcIO::eIpcIOWouldBlock);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(clientSink.writes, 0);

    serverSink.readData = true;
    ASSERT_TRUE(RunUntil(
        em_, [&] { return clientSink.writes > 0 && serverSink.received.size() == written; }));
    EXPECT_EQ(clientSink.writes, 1);
}

// The server side of the batching tests: on the client's first quote it answers, from inside
// its read callback (so inside one batch), with `count` quotes of mixed sizes, and then closes
// its end when told to.
struct BurstSink : btl::IBTLIpcMsgDriverExSink {
    int count = 0;
    size_t maxSize = 9000;
    bool closeAfter = false;
    IBTLIpcIO* io = nullptr;
    btl::BTLEventManager* em = nullptr;
    size_t queuedAfterFirstWrite = 0;
    int closes = 0;
    void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* driver, uint32_t, uint32_t) override {
        QuoteMsg go;
        driver->ReadMsg(&go);
        for (int i = 0; i < count; ++i) {
            driver->WriteMsg(Burst(i, maxSize));
            if (i == 0) {
                btl::BTLIpcMsgDriverExMetrics m{};
                driver->GetMetrics(m);
                queuedAfterFirstWrite = m.nWriteQueueSize;
            }
        }
        if (closeAfter) {
            em->UnregisterObject(io);
            io->Close();
        }
    }
    void OnIpcDriverClose(BTLIpcMsgDriverEx*) override { ++closes; }

    // Bodies from a few bytes to several queue blocks.
    static QuoteMsg Burst(int i, size_t maxSize) {
        QuoteMsg q;
        q.seq = i;
        q.price = 0.5 * i;
        q.stamp = 0xFEDCBA9876543210ull - static_cast<uint64_t>(i);
        q.symbol = std::string(static_cast<size_t>(i * 7919) % maxSize, static_cast<char>('a' + i % 26));
        return q;
    }
};

// A client that reads slowly: it pauses now and then inside its read callback.
struct SlowQuoteSink : QuoteSink {
    int pauseEvery = 0;
    void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        QuoteSink::OnIpcDriverReadMsg(driver, msgId, bodyLength);
        if (pauseEvery > 0 && quotes.size() % static_cast<size_t>(pauseEvery) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

struct BurstCase {
    const char* name;
    int count;
    size_t maxSize;
    bool closeAfter;
    int pauseEvery;
};

// Messages written inside one callback go out together; whatever their sizes, a close right
// after them, or a reader slower than the writer, every message arrives whole and in order.
TEST_P(TransportTest, BurstsWrittenInOneCallbackArriveWholeAndInOrder) {
    const BurstCase cases[] = {
        {"mixed sizes", 400, 9000, false, 0},
        // A close ends the link at once: what the socket buffers can take is what gets out.
        {"close right after", 100, 1000, true, 0},
        {"slow reader", 2500, 9000, false, 25},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (acceptor_) em_.UnregisterObject(acceptor_.get());
        accepted_.ios.clear();
        connected_.ios.clear();
        connected_.successes = 0;
        auto [client, server] = ConnectPair(std::string("burst") + std::to_string(&c - cases));
        SlowQuoteSink clientSink;
        clientSink.pauseEvery = c.pauseEvery;
        BurstSink serverSink;
        serverSink.count = c.count;
        serverSink.maxSize = c.maxSize;
        serverSink.closeAfter = c.closeAfter;
        serverSink.io = server;
        serverSink.em = &em_;
        auto clientDriver =
            std::make_unique<BTLIpcMsgDriverEx>(client, btl::eWriteImmediate, &clientSink, 16);
        auto serverDriver =
            std::make_unique<BTLIpcMsgDriverEx>(server, btl::eWriteImmediate, &serverSink, 16);
        em_.RegisterObject(client, client);
        em_.RegisterObject(server, server);

        clientDriver->WriteMsg(QuoteMsg());
        const bool done = RunUntil(em_, [&] {
            return clientSink.quotes.size() == static_cast<size_t>(c.count) &&
                   (!c.closeAfter || clientSink.closes > 0);
        });
        EXPECT_TRUE(done) << clientSink.quotes.size();
        // Inside the callback the first message was only queued: it went out with the rest.
        EXPECT_GT(serverSink.queuedAfterFirstWrite, 0u);
        ASSERT_EQ(clientSink.quotes.size(), static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            const QuoteMsg want = BurstSink::Burst(i, c.maxSize);
            ASSERT_EQ(clientSink.quotes[i].seq, want.seq) << i;
            ASSERT_EQ(clientSink.quotes[i].stamp, want.stamp) << i;
            ASSERT_EQ(clientSink.quotes[i].symbol, want.symbol) << i;
        }
        EXPECT_EQ(clientSink.closes, c.closeAfter ? 1 : 0);
        em_.UnregisterObject(client);
        if (!c.closeAfter) em_.UnregisterObject(server);
        clientDriver.reset();
        serverDriver.reset();
        client->Close();
        server->Close();
    }
}

// Reads quotes through the plain driver, pausing now and then; or, as a stream, keeps bytes.
struct OlderReader : btl::IBTLIpcMsgDriverSink, btl::IBTLIpcStrmDriverSink {
    int pauseEvery = 0;
    std::vector<QuoteMsg> quotes;
    std::string bytes;
    int closes = 0;
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriver* driver, uint32_t msgId, uint32_t) override {
        if (msgId != QuoteMsg::kId) return;
        QuoteMsg q;
        driver->ReadMsg(&q);
        quotes.push_back(q);
        if (pauseEvery > 0 && quotes.size() % static_cast<size_t>(pauseEvery) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriver*) override { ++closes; }
    void OnIpcDriverReadStrm(btl::BTLIpcStrmDriver*, const unsigned char* data,
                             size_t count) override {
        bytes.append(reinterpret_cast<const char*>(data), count);
    }
    void OnIpcDriverClose(btl::BTLIpcStrmDriver*) override { ++closes; }
};

struct OlderWriterSink : btl::IBTLIpcMsgDriverSink, btl::IBTLIpcStrmDriverSink {
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriver*, uint32_t, uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriver*) override {}
    void OnIpcDriverReadStrm(btl::BTLIpcStrmDriver*, const unsigned char*, size_t) override {}
    void OnIpcDriverClose(btl::BTLIpcStrmDriver*) override {}
};

enum class AfterBurst { eNothing, eCloseChannel, eDestroyDriver };

struct OlderBurstCase {
    const char* name;
    bool stream;
    int count;
    size_t maxSize;
    AfterBurst after;
    int pauseEvery;
};

// The plain and the stream driver hold what they are given inside a write batch and send it
// together when it ends; mixed sizes, a close or the driver's end right after, or a slow reader:
// every message arrives whole and in order.
TEST_P(TransportTest, OlderDriversSendABatchTogetherAndLoseNothing) {
    const OlderBurstCase cases[] = {
        {"mixed sizes", false, 400, 9000, AfterBurst::eNothing, 0},
        {"close right after", false, 100, 1000, AfterBurst::eCloseChannel, 0},
        {"driver ends right after", false, 100, 1000, AfterBurst::eDestroyDriver, 0},
        {"slow reader", false, 1500, 9000, AfterBurst::eNothing, 25},
        {"stream, close right after", true, 100, 1000, AfterBurst::eCloseChannel, 0},
    };
    for (const OlderBurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (acceptor_) em_.UnregisterObject(acceptor_.get());
        accepted_.ios.clear();
        connected_.ios.clear();
        connected_.successes = 0;
        auto [client, server] = ConnectPair(std::string("older") + std::to_string(&c - cases));
        OlderReader reader;
        reader.pauseEvery = c.pauseEvery;
        OlderWriterSink writerSink;
        std::unique_ptr<btl::BTLIpcMsgDriver> readMsgs, writeMsgs;
        std::unique_ptr<btl::BTLIpcStrmDriver> readStrm, writeStrm;
        if (c.stream) {
            readStrm = std::make_unique<btl::BTLIpcStrmDriver>(
                client, btl::BTLIpcStrmWriteMode::eWriteImmediate, &reader);
            writeStrm = std::make_unique<btl::BTLIpcStrmDriver>(
                server, btl::BTLIpcStrmWriteMode::eWriteImmediate, &writerSink);
        } else {
            readMsgs = std::make_unique<btl::BTLIpcMsgDriver>(client, btl::eWriteImmediate, &reader);
            writeMsgs =
                std::make_unique<btl::BTLIpcMsgDriver>(server, btl::eWriteImmediate, &writerSink);
        }
        em_.RegisterObject(client, client);
        em_.RegisterObject(server, server);

        std::string expectedBytes;
        {
            btl::BTLIpcWriteBatch::Scope batch;
            for (int i = 0; i < c.count; ++i) {
                const QuoteMsg q = BurstSink::Burst(i, c.maxSize);
                if (c.stream) {
                    const std::string piece = std::to_string(q.seq) + ":" + q.symbol + ";";
                    writeStrm->WriteStrm(piece.data(), piece.size());
                    expectedBytes += piece;
                } else {
                    writeMsgs->WriteMsg(q);
                }
            }
            // Held, not sent: nothing has left the queue yet.
            EXPECT_GT(c.stream ? writeStrm->GetWriteChunkCount() : writeMsgs->GetWriteChunkCount(),
                      0u);
            if (c.after == AfterBurst::eCloseChannel) {
                em_.UnregisterObject(server);
                server->Close();
            } else if (c.after == AfterBurst::eDestroyDriver) {
                writeMsgs.reset();
            }
        }
        const bool closing = c.after == AfterBurst::eCloseChannel;
        const bool done = RunUntil(em_, [&] {
            const bool all = c.stream ? reader.bytes.size() >= expectedBytes.size()
                                      : reader.quotes.size() == static_cast<size_t>(c.count);
            return all && (!closing || reader.closes > 0);
        });
        EXPECT_TRUE(done) << reader.quotes.size() << " " << reader.bytes.size();
        if (c.stream) {
            EXPECT_EQ(reader.bytes, expectedBytes);
        } else {
            ASSERT_EQ(reader.quotes.size(), static_cast<size_t>(c.count));
            for (int i = 0; i < c.count; ++i) {
                const QuoteMsg want = BurstSink::Burst(i, c.maxSize);
                ASSERT_EQ(reader.quotes[i].seq, want.seq) << i;
                ASSERT_EQ(reader.quotes[i].stamp, want.stamp) << i;
                ASSERT_EQ(reader.quotes[i].symbol, want.symbol) << i;
            }
        }
        EXPECT_EQ(reader.closes, closing ? 1 : 0);
        em_.UnregisterObject(client);
        if (!closing) em_.UnregisterObject(server);
        readMsgs.reset();
        writeMsgs.reset();
        readStrm.reset();
        writeStrm.reset();
        client->Close();
        server->Close();
    }
}

// A write made on a thread that does not serve the channel goes out at once, even inside a
// batch of that thread's own: the serving thread may delete the driver as soon as the write
// has returned, and no other thread may keep it for later.
TEST_P(TransportTest, AWriteFromAnotherThreadIsNotHeldInThatThreadsBatch) {
    auto [client, server] = ConnectPair("foreign");
    OlderReader reader;
    OlderWriterSink writerSink;
    auto readMsgs = std::make_unique<btl::BTLIpcMsgDriver>(client, btl::eWriteImmediate, &reader);
    auto writeMsgs =
        std::make_unique<btl::BTLIpcMsgDriver>(server, btl::eWriteImmediate, &writerSink);
    em_.RegisterObject(client, client);
    em_.RegisterObject(server, server);

    std::promise<void> written;
    std::promise<void> released;
    std::thread other([&] {
        btl::BTLIpcWriteBatch::Scope batch;
        writeMsgs->WriteMsg(BurstSink::Burst(0, 100));
        written.set_value();
        released.get_future().wait();
    });
    written.get_future().wait();
    // The other thread's batch is still open: the bytes are on their way all the same.
    EXPECT_EQ(btl::WaitForObject(*client, 5000), btl::kWaitObject0);
    writeMsgs.reset();
    released.set_value();
    other.join();
    EXPECT_TRUE(RunUntil(em_, [&] { return reader.quotes.size() == 1; }));

    em_.UnregisterObject(client);
    em_.UnregisterObject(server);
    readMsgs.reset();
    client->Close();
    server->Close();
}

INSTANTIATE_TEST_SUITE_P(Protocols, TransportTest, ::testing::Values("lx", "tcp"),
                         [](const auto& info) { return info.param; });

}  // namespace
