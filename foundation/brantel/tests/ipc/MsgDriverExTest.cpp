// The framed driver over a channel that splits, delays, throttles and closes on purpose.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "Brantel/BTLIpcDataMsgDriver.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcMsgDriverEx;
using namespace drivertest;
using plexaro::testing::FakeChannelOptions;
using plexaro::testing::FakeIpcChannel;

namespace {

const size_t kBodySizes[] = {0, 1, 127, 128, 1000, 4095, 4096, 4097, 8200, 20000, 70000};

std::vector<RawMsg> SampleMessages(unsigned seed) {
    std::vector<RawMsg> messages;
    uint32_t id = seed * 1000;
    for (size_t size : kBodySizes) {
        ++id;
        messages.emplace_back(id * 37, Pattern(size, seed + id));
    }
    return messages;
}

std::vector<Received> Expected(const std::vector<RawMsg>& messages) {
    std::vector<Received> expected;
    for (const RawMsg& m : messages) {
        expected.push_back({m.m_id, static_cast<uint32_t>(m.body.size()), m.body});
    }
    return expected;
}

struct ChannelCase {
    const char* name;
    FakeChannelOptions options;
};

const ChannelCase kChannels[] = {
    {"perfect", {}},
    {"one byte reads", {.maxReadPiece = 1}},
    {"random small pieces", {.maxReadPiece = 7, .maxWritePiece = 13, .randomPieces = true}},
    {"random large pieces",
     {.maxReadPiece = 5000, .maxWritePiece = 3000, .randomPieces = true, .seed = 7}},
    {"small capacity", {.maxReadPiece = 600, .capacity = 1500, .randomPieces = true, .seed = 3}},
    {"spurious would-block", {.maxReadPiece = 300, .spuriousWouldBlockEvery = 3}},
};

template <class Driver>
void ExchangeBothWays(const ChannelCase& c) {
    SCOPED_TRACE(c.name);
    FakeIpcChannel channel(c.options);
    RecordingSink sinkA;
    RecordingSink sinkB;
    Driver a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    Driver b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);

    const auto toB = SampleMessages(1);
    const auto toA = SampleMessages(2);
    for (size_t i = 0; i < toB.size(); ++i) {
        a.WriteMsg(toB[i]);
        b.WriteMsg(toA[i]);
        channel.PumpOnce();
    }
    channel.Pump();
    EXPECT_EQ(sinkB.received, Expected(toB));
    EXPECT_EQ(sinkA.received, Expected(toA));
    EXPECT_EQ(sinkA.closes + sinkB.closes, 0);
    EXPECT_LE(channel.A().LargestWrite(), 2048u);
    EXPECT_LE(channel.B().LargestWrite(), 2048u);
}

TEST(MsgDriverExTest, MessagesArriveWholeAndInOrderOverMisbehavingChannels) {
    for (const ChannelCase& c : kChannels) ExchangeBothWays<BTLIpcMsgDriverEx>(c);
}

TEST(DataMsgDriverTest, MessagesArriveWholeAndInOrderOverMisbehavingChannels) {
    for (const ChannelCase& c : kChannels) ExchangeBothWays<btl::BTLIpcDataMsgDriver>(c);
}

TEST(MsgDriverExTest, ByteByByteDeliveryEqualsDeliveryAtOnce) {
    const auto messages = SampleMessages(3);
    std::vector<Received> results[2];
    for (int run = 0; run < 2; ++run) {
        FakeIpcChannel channel({.holdBytes = true});
        RecordingSink sinkA;
        RecordingSink sinkB;
        BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
        BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
        for (const RawMsg& m : messages) a.WriteMsg(m);
        if (run == 0) {
            channel.DeliverAll();
            channel.Pump();
        } else {
            while (channel.Pending(1) > 0) {
                channel.DeliverSome(1, 1);
                channel.Pump();
            }
        }
        results[run] = sinkB.received;
    }
    EXPECT_EQ(results[0], Expected(messages));
    EXPECT_EQ(results[1], results[0]);
}

// One callback reads 64 KiB pieces while it has taken at most 256 KiB: five pieces at most,
// so one busy link does not hold the loop for long.
TEST(MsgDriverExTest, OneReadCallbackTakesABoundedAmount) {
    FakeIpcChannel channel({.holdBytes = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    a.WriteMsg(RawMsg(1, Pattern(400000)));
    channel.DeliverAll();
    const size_t total = channel.Pending(1);
    channel.B().Sink()->OnIpcIORead();
    EXPECT_EQ(channel.Pending(1), total - 5 * 65536);
    channel.Pump();
    EXPECT_EQ(sinkB.received.size(), 1u);
}

TEST(MsgDriverExTest, SinkThatSkipsOrReadsPartOfABodyLeavesTheNextFrameIntact) {
    FakeIpcChannel channel({.maxReadPiece = 5, .randomPieces = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    sinkB.ignoreId = 99;
    sinkB.readPart = 10;
    a.WriteMsg(RawMsg(99, Pattern(5000)));
    a.WriteMsg(RawMsg(1, Pattern(300, 4)));
    a.WriteMsg(RawMsg(2, Pattern(8, 5)));
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 3u);
    EXPECT_EQ(sinkB.received[0], (Received{99, 5000, {}}));
    const Bytes head = Pattern(300, 4);
    EXPECT_EQ(sinkB.received[1], (Received{1, 300, Bytes(head.begin(), head.begin() + 10)}));
    EXPECT_EQ(sinkB.received[2], (Received{2, 8, Pattern(8, 5)}));
    EXPECT_EQ(sinkB.closes, 0);
}

TEST(MsgDriverExTest, UnknownControlTypeIsIgnored) {
    FakeIpcChannel channel;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    const Bytes wire =
        Concat({Signature(), {0xFF, 0x09, 0, 0, 0, 1, 2, 3, 4}, {0x02, 0x81, 0x85}, {'x'}});
    channel.Inject(1, wire.data(), wire.size());
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0], (Received{5, 1, {'x'}}));
    EXPECT_TRUE(channel.B().Sent().empty());
}

TEST(MsgDriverExTest, PartnerQueueSizeCountsBytesThatFollowedTheRequest) {
    FakeIpcChannel channel({.holdBytes = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    a.GetPartnerQueueSize();
    a.WriteMsg(RawMsg(3, Pattern(10)));  // 1 + 2 header bytes + 10 body bytes
    channel.DeliverAll();
    channel.Pump();
    channel.DeliverAll();
    channel.Pump();
    EXPECT_EQ(sinkA.partnerSizes, (std::vector<uint32_t>{13}));
    EXPECT_EQ(sinkB.received.size(), 1u);
}

TEST(MsgDriverExTest, DataSentBeforeACloseIsDeliveredBeforeTheClose) {
    FakeIpcChannel channel({.maxReadPiece = 100, .holdBytes = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    std::vector<int> order;
    sinkB.onRead = [&](BTLIpcMsgDriverEx* driver, uint32_t id, uint32_t length) {
        RawMsg m;
        m.readSize = length;
        driver->ReadMsg(&m);
        order.push_back(static_cast<int>(id));
    };
    for (uint32_t id = 1; id <= 3; ++id) a.WriteMsg(RawMsg(id, Pattern(5000, id)));
    channel.A().Close();
    channel.DeliverAll();
    channel.Pump();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sinkB.closes, 1);
    EXPECT_TRUE(b.IsIpcIOClosed());
}

TEST(MsgDriverExTest, DriverDrainsTheChannelWhenToldOfTheClose) {
    // A channel that reports its close while bytes are still readable: the driver reads them
    // first.
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    a.WriteMsg(RawMsg(4, Pattern(30000)));
    channel.B().Sink()->OnIpcIOClose();
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0].body, Pattern(30000));
    EXPECT_EQ(sinkB.closes, 1);
}

TEST(MsgDriverExTest, WriteToAClosedChannelReportsTheClose) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    channel.Hangup(1);
    EXPECT_TRUE(a.WriteMsg(RawMsg(1, Pattern(10))));
    EXPECT_EQ(sinkA.closes, 1);
    EXPECT_TRUE(a.IsIpcIOClosed());
}

TEST(MsgDriverExTest, MetricsCountMessagesAndResetOnRead) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 64);
    for (const RawMsg& m : SampleMessages(4)) a.WriteMsg(m);
    channel.Pump();

    btl::BTLIpcMsgDriverExMetrics first{};
    btl::BTLIpcMsgDriverExMetrics second{};
    b.GetMetrics(first);
    b.GetMetrics(second);
    EXPECT_EQ(first.nMsgsRead, std::size(kBodySizes));
    EXPECT_EQ(first.nMaxFreeChunks, 64u);
    EXPECT_EQ(second.nMsgsRead, 0u);
    EXPECT_EQ(second.nReadQueueMaxChunksUsed, first.nReadQueueMaxChunksUsed);
    EXPECT_GE(first.nReadQueueMaxChunksUsed, 70000u / 4096);
    EXPECT_EQ(first.nReadQueueSize, 0u);
    EXPECT_EQ(b.GetReadQueueAge(), 0u);

    a.GetMetrics(first);
    EXPECT_EQ(first.nMsgsWritten, std::size(kBodySizes));
    EXPECT_EQ(first.nWriteQueueSize, 0u);
    a.GetMetrics(second);
    EXPECT_EQ(second.nMsgsWritten, 0u);
    EXPECT_EQ(a.GetWriteChunkCount(), 1u);
}

TEST(MsgDriverExTest, PullModeAsksTheSinkWhenTheQueueDrains) {
    FakeIpcChannel channel({.maxReadPiece = 700, .capacity = 3000, .randomPieces = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWritePull, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    const auto messages = SampleMessages(5);
    size_t next = 0;
    size_t flushesInsidePull = 0;
    sinkA.onWrite = [&](BTLIpcMsgDriverEx* driver) {
        if (next == messages.size()) return;
        const size_t before = channel.A().Sent().size();
        driver->WriteMsg(messages[next++]);
        // Inside the pull a write only queues.
        if (channel.A().Sent().size() != before) ++flushesInsidePull;
    };
    a.WriteMsg();  // starts the pull loop
    for (int turn = 0; turn < 100000 && sinkB.received.size() < messages.size(); ++turn) {
        channel.PumpOnce();
    }
    EXPECT_EQ(sinkB.received, Expected(messages));
    EXPECT_EQ(flushesInsidePull, 0u);
    // Asked again once everything went out, and then had nothing.
    EXPECT_GT(sinkA.writeCalls, static_cast<int>(messages.size()));
}

TEST(MsgDriverExTest, PullLoopDoesNothingWhileBytesAreQueued) {
    FakeIpcChannel channel({.capacity = 10});
    RecordingSink sinkA;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWritePull, &sinkA, 16);
    a.WriteMsg(RawMsg(1, Pattern(100)));  // blocks: more than the channel holds
    const int callsBefore = sinkA.writeCalls;
    a.WriteMsg();
    EXPECT_EQ(sinkA.writeCalls, callsBefore);
}

TEST(MsgDriverExTest, WriteMsgNoLockWaitDoesNotWaitBehindAnotherWriter) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);

    // A message whose streaming waits until the test lets it go, holding the write lock.
    struct SlowMsg : RawMsg {
        std::mutex* m;
        std::condition_variable* cv;
        bool* entered;
        bool* release;
        void Stream(btl::IBTLOutStream& out) const override {
            std::unique_lock<std::mutex> lock(*m);
            *entered = true;
            cv->notify_all();
            cv->wait_for(lock, std::chrono::seconds(30), [&] { return *release; });
            RawMsg::Stream(out);
        }
        using RawMsg::Stream;
    };
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    SlowMsg slow;
    slow.m_id = 1;
    slow.body = Pattern(20);
    slow.m = &m;
    slow.cv = &cv;
    slow.entered = &entered;
    slow.release = &release;

    std::thread writer([&] { a.WriteMsg(slow); });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    bool written = true;
    EXPECT_TRUE(a.WriteMsgNoLockWait(RawMsg(2, Pattern(5)), written));
    EXPECT_FALSE(written);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    writer.join();

    btl::BTLIpcMsgDriverExMetrics metrics{};
    a.GetMetrics(metrics);
    EXPECT_EQ(metrics.nMsgsWritten, 1u);
    EXPECT_EQ(channel.A().Sent(), Concat({Signature(), {0x02, 0x94, 0x81}, Pattern(20)}));
}

TEST(MsgDriverExTest, WritesFromManyThreadsKeepFramesWhole) {
    FakeIpcChannel channel({.maxWritePiece = 100, .randomPieces = true});
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                a.WriteMsg(RawMsg(t * 1000 + i, Pattern(50 + i * 7, t * 1000 + i)));
            }
        });
    }
    for (auto& t : threads) t.join();
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), static_cast<size_t>(kThreads * kEach));
    int nextPerThread[kThreads] = {};
    for (const Received& r : sinkB.received) {
        const int t = static_cast<int>(r.id / 1000);
        const int i = static_cast<int>(r.id % 1000);
        EXPECT_EQ(i, nextPerThread[t]++);
        EXPECT_EQ(r.body, Pattern(50 + i * 7, r.id));
    }
}

TEST(MsgDriverExTest, FailedSecondPassIsTakenBackWhole) {
    FakeIpcChannel channel({.capacity = 1});  // nothing leaves before the test lets it
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    a.WriteMsg(RawMsg(1, Pattern(6000, 1)));

    RawMsg throwing(2, Pattern(9000, 2));
    throwing.throwOnPass = 2;
    EXPECT_THROW(a.WriteMsg(throwing), btl::BTLIPCException);
    RawMsg growing(3, Pattern(100, 3));
    growing.growOnSecondPass = true;
    EXPECT_THROW(a.WriteMsg(growing), btl::BTLIPCException);
    RawMsg throwsMeasuring(4, Pattern(10, 4));
    throwsMeasuring.throwOnPass = 1;
    EXPECT_THROW(a.WriteMsg(throwsMeasuring), btl::BTLIPCException);

    a.WriteMsg(RawMsg(5, Pattern(70, 5)));
    channel.Options().capacity = 0;
    channel.Pump();
    a.WriteMsg(RawMsg(6, {}));  // a later write flushes whatever was left
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 3u);
    EXPECT_EQ(sinkB.received[0], (Received{1, 6000, Pattern(6000, 1)}));
    EXPECT_EQ(sinkB.received[1], (Received{5, 70, Pattern(70, 5)}));
    EXPECT_EQ(sinkB.received[2], (Received{6, 0, {}}));
}

}  // namespace
