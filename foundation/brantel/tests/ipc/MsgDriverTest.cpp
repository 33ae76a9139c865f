// The plain (older) message driver: fixed 12-byte headers, no signature, no locks.

#include <gtest/gtest.h>

#include "Brantel/BTLIpcMsgDriver.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcMsgDriver;
using namespace drivertest;
using plexaro::testing::FakeIpcChannel;

namespace {

class PlainSink : public btl::IBTLIpcMsgDriverSink {
public:
    void OnIpcDriverReadMsg(BTLIpcMsgDriver* driver, uint32_t msgId, uint32_t bodyLength) override {
        if (msgId == ignoreId) {
            received.push_back({msgId, bodyLength, {}});
            return;
        }
        RawMsg message;
        message.readSize = std::min<size_t>(bodyLength, readPart) + overread;
        driver->ReadMsg(&message);
        received.push_back({msgId, bodyLength, message.body});
    }
    void OnIpcDriverWriteMsg(BTLIpcMsgDriver* driver) override {
        if (onWrite) onWrite(driver);
    }
    void OnIpcDriverClose(BTLIpcMsgDriver*) override { ++closes; }

    std::vector<Received> received;
    int closes = 0;
    uint32_t ignoreId = UINT32_MAX;
    size_t readPart = SIZE_MAX;
    size_t overread = 0;
    std::function<void(BTLIpcMsgDriver*)> onWrite;
};

TEST(MsgDriverTest, FramesHaveTheFixedTwelveByteHeader) {
    FakeIpcChannel channel;
    PlainSink sinkA;
    PlainSink sinkB;
    BTLIpcMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA);
    BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
    a.WriteMsg(RawMsg(7, {}));
    a.WriteMsg(RawMsg(0x01020304, {9, 8, 7}));
    EXPECT_EQ(channel.A().Sent(), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0,  //
                                         1, 0, 0, 0, 3, 0, 0, 0, 4, 3, 2, 1, 9, 8, 7}));
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 2u);
    EXPECT_EQ(sinkB.received[0], (Received{7, 0, {}}));
    EXPECT_EQ(sinkB.received[1], (Received{0x01020304, 3, {9, 8, 7}}));
}

TEST(MsgDriverTest, ReaderIgnoresTheFirstWord) {
    FakeIpcChannel channel;
    PlainSink sinkB;
    BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
    const Bytes wire = {0xEE, 0xEE, 0xEE, 0xEE, 1, 0, 0, 0, 5, 0, 0, 0, 'z'};
    channel.Inject(1, wire.data(), wire.size());
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0], (Received{5, 1, {'z'}}));
}

TEST(MsgDriverTest, MessagesSurviveAMisbehavingChannelAndUnreadBodiesAreSkipped) {
    FakeIpcChannel channel({.maxReadPiece = 11, .maxWritePiece = 700, .randomPieces = true});
    PlainSink sinkA;
    PlainSink sinkB;
    BTLIpcMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA);
    BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
    sinkB.ignoreId = 2;
    sinkB.readPart = 100;
    const size_t sizes[] = {0, 50, 5000, 4096, 20000, 3};
    for (uint32_t i = 0; i < std::size(sizes); ++i) a.WriteMsg(RawMsg(i + 1, Pattern(sizes[i], i)));
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), std::size(sizes));
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        const uint32_t id = i + 1;
        const Bytes full = Pattern(sizes[i], i);
        const Bytes expected =
            id == 2 ? Bytes{} : Bytes(full.begin(), full.begin() + std::min<size_t>(100, sizes[i]));
        EXPECT_EQ(sinkB.received[i], (Received{id, static_cast<uint32_t>(sizes[i]), expected}));
    }
}

TEST(MsgDriverTest, PullModeWaitsForTheLoopOrTheChannel) {
    FakeIpcChannel channel({.capacity = 3000});
    PlainSink sinkA;
    PlainSink sinkB;
    BTLIpcMsgDriver a(&channel.A(), btl::eWritePull, &sinkA);
    BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
    a.WriteMsg(RawMsg(1, Pattern(10)));
    EXPECT_TRUE(channel.A().Sent().empty());  // pull mode only queues

    int next = 2;
    sinkA.onWrite = [&](BTLIpcMsgDriver* driver) {
        if (next <= 20) {
            driver->WriteMsg(RawMsg(next, Pattern(1000, next)));
            ++next;
        }
    };
    a.WriteMsg();
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 20u);
    EXPECT_EQ(sinkB.received[0], (Received{1, 10, Pattern(10)}));
    EXPECT_EQ(sinkB.received[19], (Received{20, 1000, Pattern(1000, 20)}));
}

TEST(MsgDriverTest, OversizeBodyOrUndecodableMessageDropsTheLink) {
    {
        LogCapture log;
        FakeIpcChannel channel;
        PlainSink sinkB;
        BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
        const Bytes wire = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};
        channel.Inject(1, wire.data(), wire.size());
        channel.Pump();
        EXPECT_TRUE(sinkB.received.empty());
        EXPECT_EQ(sinkB.closes, 1);
        EXPECT_FALSE(channel.B().IsOpen());
        EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR).size(), 1u);
    }
    {
        LogCapture log;
        FakeIpcChannel channel;
        PlainSink sinkA;
        PlainSink sinkB;
        BTLIpcMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA);
        BTLIpcMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB);
        sinkB.overread = 1;  // the sink's message reads one byte more than the body
        a.WriteMsg(RawMsg(1, Pattern(10)));
        a.WriteMsg(RawMsg(2, Pattern(10)));
        channel.Pump();
        EXPECT_TRUE(sinkB.received.empty());
        EXPECT_EQ(sinkB.closes, 1);
        EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
                  std::vector<std::string>{"Failed to decode message 1 of 10 bytes from peer "
                                           "(Buffer underrun error during IPC/streaming), "
                                           "disconnecting"});
    }
}

}  // namespace
