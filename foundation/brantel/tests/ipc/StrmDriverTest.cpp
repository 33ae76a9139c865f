// The stream driver: raw bytes both ways, its three write modes, and a close after data.

#include <gtest/gtest.h>

#include "Brantel/BTLIpcStrmDriver.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcStrmDriver;
using btl::BTLIpcStrmWriteMode;
using namespace drivertest;
using plexaro::testing::FakeIpcChannel;

namespace {

class StrmSink : public btl::IBTLIpcStrmDriverSink {
public:
    void OnIpcDriverReadStrm(BTLIpcStrmDriver*, const unsigned char* data, size_t count) override {
        received.insert(received.end(), data, data + count);
        pieces.push_back(count);
        if (closes > 0) readAfterClose = true;
    }
    void OnIpcDriverWriteStrm(BTLIpcStrmDriver* driver) override {
        ++pulls;
        if (onWrite) onWrite(driver);
    }
    void OnIpcDriverClose(BTLIpcStrmDriver*) override { ++closes; }

    Bytes received;
    std::vector<size_t> pieces;
    int pulls = 0;
    int closes = 0;
    bool readAfterClose = false;
    std::function<void(BTLIpcStrmDriver*)> onWrite;
};

TEST(StrmDriverTest, DeferredModeSendsOnlyWhenTheChannelHasRoomOrOnFlush) {
    FakeIpcChannel channel;
    StrmSink sink;
    BTLIpcStrmDriver a(&channel.A(), BTLIpcStrmWriteMode::eWriteDeferred, &sink);
    const Bytes first = Pattern(3000, 1);
    EXPECT_TRUE(a.WriteStrm(first.data(), first.size()));
    EXPECT_TRUE(channel.A().Sent().empty());
    channel.A().Sink()->OnIpcIOWrite();
    EXPECT_EQ(channel.A().Sent(), first);

    const Bytes second = Pattern(5000, 2);
    a.WriteStrm(second.data(), second.size());
    EXPECT_EQ(channel.A().Sent().size(), first.size());
    EXPECT_TRUE(a.Flush());
    EXPECT_EQ(channel.A().Sent(), Concat({first, second}));
    EXPECT_LE(channel.A().LargestWrite(), 2048u);
}

TEST(StrmDriverTest, ImmediateModeSendsAtOnceAndFlushReportsBackPressure) {
    FakeIpcChannel channel({.capacity = 4000});
    StrmSink sinkA;
    StrmSink sinkB;
    BTLIpcStrmDriver a(&channel.A(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkA);
    BTLIpcStrmDriver b(&channel.B(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkB);
    const Bytes data = Pattern(10000);
    a.WriteStrm(data.data(), data.size());
    EXPECT_EQ(channel.A().Sent().size(), 4000u);
    EXPECT_FALSE(a.Flush());
    EXPECT_EQ(a.GetWriteChunkCount(), 3u);  // 10000 bytes, the first block partly sent
    channel.Pump();
    EXPECT_EQ(sinkB.received, data);
}

TEST(StrmDriverTest, ReadCallbackTakesAtMostTwoPiecesOf4096) {
    FakeIpcChannel channel;
    StrmSink sinkB;
    BTLIpcStrmDriver b(&channel.B(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkB);
    const Bytes data = Pattern(10000);
    channel.Inject(1, data.data(), data.size());
    channel.B().Sink()->OnIpcIORead();
    EXPECT_EQ(sinkB.pieces, (std::vector<size_t>{4096, 4096}));
    channel.Pump();
    EXPECT_EQ(sinkB.pieces, (std::vector<size_t>{4096, 4096, 1808}));
    EXPECT_EQ(sinkB.received, data);
}

TEST(StrmDriverTest, PullModeAsksForMoreWhenDrained) {
    FakeIpcChannel channel({.maxReadPiece = 900, .capacity = 2500, .randomPieces = true});
    StrmSink sinkA;
    StrmSink sinkB;
    BTLIpcStrmDriver a(&channel.A(), BTLIpcStrmWriteMode::eWritePull, &sinkA);
    BTLIpcStrmDriver b(&channel.B(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkB);
    const Bytes data = Pattern(50000, 9);
    size_t offset = 0;
    sinkA.onWrite = [&](BTLIpcStrmDriver* driver) {
        if (offset == data.size()) return;
        const size_t n = std::min<size_t>(1234, data.size() - offset);
        driver->WriteStrm(data.data() + offset, n);
        offset += n;
    };
    // A write outside the loop only queues in pull mode; the loop sends it first.
    const Bytes greeting = {'h', 'i'};
    a.WriteStrm(greeting.data(), greeting.size());
    EXPECT_TRUE(channel.A().Sent().empty());
    a.WriteStrm();
    channel.Pump();
    EXPECT_EQ(sinkB.received, Concat({greeting, data}));
}

TEST(StrmDriverTest, BytesBeforeACloseReachTheSinkBeforeTheClose) {
    FakeIpcChannel channel({.maxReadPiece = 333, .holdBytes = true});
    StrmSink sinkA;
    StrmSink sinkB;
    BTLIpcStrmDriver a(&channel.A(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkA);
    BTLIpcStrmDriver b(&channel.B(), BTLIpcStrmWriteMode::eWriteImmediate, &sinkB);
    const Bytes data = Pattern(20000, 4);
    a.WriteStrm(data.data(), data.size());
    channel.A().Close();
    channel.DeliverAll();
    channel.Pump();
    EXPECT_EQ(sinkB.received, data);
    EXPECT_EQ(sinkB.closes, 1);
    EXPECT_FALSE(sinkB.readAfterClose);

    // Writing to the closed channel reports the close to the writer once.
    a.WriteStrm(data.data(), 10);
    a.WriteStrm(data.data(), 10);
    EXPECT_EQ(sinkA.closes, 1);
}

}  // namespace
