// What the framed driver does with a peer that sends what it should not: the link is dropped,
// the owner is told, and nothing is buffered or delivered beyond the bad frame.

#include <gtest/gtest.h>

#include "Brantel/BTLIpcDataMsgDriver.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcMsgDriverEx;
using namespace drivertest;
using plexaro::testing::FakeIpcChannel;

namespace {

struct BadCase {
    const char* name;
    Bytes wire;              // what the peer sends
    size_t deliveredBefore;  // good messages that precede the bad part
    const char* errorStart;  // the error line begins so
};

const char kBadSignatureLine[] = "Received invalid message signature from peer, disconnecting";
const char kBadHeaderLine[] = "Received malformed message header from peer, disconnecting";

const Bytes kGoodFrame = {0x02, 0x82, 0x81, 'o', 'k'};

const BadCase kBadCases[] = {
    {"wrong signature", Concat({Bytes(29, 'X'), kGoodFrame}), 0, kBadSignatureLine},
    {"signature of another version",
     Concat({Bytes{'B', 'T', 'L', 'I', 'p', 'c', 'M', 's', 'g', 'D', 'r', 'i', 'v', 'e', 'r',
                   'E', 'x', ' ', 'V', 'e', 'r', 's', 'i', 'o', 'n', ' ', '2', '.', '0'},
             kGoodFrame}),
     0, kBadSignatureLine},
    {"header length 0", Concat({Signature(), kGoodFrame, {0x00}, kGoodFrame}), 1, kBadHeaderLine},
    {"header length 1", Concat({Signature(), {0x01, 0x80}, kGoodFrame}), 0, kBadHeaderLine},
    {"header length 11", Concat({Signature(), {11}, Bytes(11, 0x80), kGoodFrame}), 0,
     kBadHeaderLine},
    {"value runs past the header", Concat({Signature(), {0x02, 0x01, 0x02, 0x81}}), 0,
     kBadHeaderLine},
    {"header longer than its values", Concat({Signature(), {0x03, 0x80, 0x81, 0x80}}), 0,
     kBadHeaderLine},
    {"value beyond 32 bits", Concat({Signature(), {0x06, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0x81}}), 0,
     kBadHeaderLine},
    {"body above the limit",
     Concat({Signature(), kGoodFrame, {0x06, 0x0F, 0x7F, 0x7F, 0x7F, 0xFF, 0x81}, Pattern(9000)}),
     1,
     "Received message 1 of 4294967295 bytes from peer, more than the limit of 268435456 bytes, "
     "disconnecting"},
};

TEST(MsgDriverExBadInputTest, BadFramingDropsTheLinkAndTellsTheOwner) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FakeIpcChannel channel;
        RecordingSink sinkB;
        BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
        channel.Inject(1, c.wire.data(), c.wire.size());
        channel.Pump();
        EXPECT_EQ(sinkB.received.size(), c.deliveredBefore);
        EXPECT_EQ(sinkB.closes, 1);
        EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR), std::vector<std::string>{c.errorStart});
        EXPECT_TRUE(b.IsIpcIOClosed());
        EXPECT_FALSE(channel.B().IsOpen());  // the driver closed its channel
        btl::BTLIpcMsgDriverExMetrics metrics{};
        b.GetMetrics(metrics);
        EXPECT_LE(metrics.nReadQueueChunksInUse, 3u);  // nothing of a huge body was buffered
        // Nothing more is read, whatever follows.
        const Bytes more = Concat({kGoodFrame, kGoodFrame});
        channel.Inject(1, more.data(), more.size());
        channel.B().Sink()->OnIpcIORead();
        EXPECT_EQ(sinkB.received.size(), c.deliveredBefore);
    }
}

TEST(DataMsgDriverTest, BodyAboveTheLimitDropsTheLink) {
    FakeIpcChannel channel;
    RecordingSink sinkB;
    btl::BTLIpcDataMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    const Bytes wire = Concat({Signature(), {0x01, 0x00, 0x00, 0x10, 0x07, 0, 0, 0}, Pattern(100)});
    channel.Inject(1, wire.data(), wire.size());
    channel.Pump();
    EXPECT_TRUE(sinkB.received.empty());
    EXPECT_EQ(sinkB.closes, 1);
    EXPECT_FALSE(channel.B().IsOpen());
}

TEST(MsgDriverExBadInputTest, MessageThatReadsBeyondItsBodyCannotEatTheNextFrame) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    int underruns = 0;
    sinkB.onRead = [&](BTLIpcMsgDriverEx* driver, uint32_t id, uint32_t length) {
        RawMsg m;
        m.readSize = id == 1 ? length + 3 : length;  // message 1 thinks it is longer
        try {
            driver->ReadMsg(&m);
        } catch (const btl::BTLBufferUnderrunException&) {
            ++underruns;
            return;
        }
        sinkB.received.push_back({id, length, m.body});
    };
    a.WriteMsg(RawMsg(1, Pattern(10)));
    a.WriteMsg(RawMsg(2, Pattern(10, 2)));
    channel.Pump();
    EXPECT_EQ(underruns, 1);
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0], (Received{2, 10, Pattern(10, 2)}));
    EXPECT_EQ(sinkB.closes, 0);
    btl::BTLIpcMsgDriverExMetrics metrics{};
    b.GetMetrics(metrics);
    EXPECT_EQ(metrics.nMsgsRead, 1u);  // the failed read is not counted
}

TEST(MsgDriverExBadInputTest, UndecodableMessageDropsTheLinkNotTheProcess) {
    LogCapture log;
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    sinkB.onRead = [&](BTLIpcMsgDriverEx* driver, uint32_t id, uint32_t length) {
        // A decoder that checks a length it read from the body against what the body holds.
        struct Counted : btl::IBTLIpcMsg {
            uint32_t GetMsgId() const override { return 0; }
            void Stream(btl::IBTLOutStream&) const override {}
            void Stream(btl::IBTLInStream& in) override {
                uint32_t count = 0;
                in.ReadUInt(count);
                btl::CheckRemaining(in, count);
                items.resize(count);
                in.ReadBytes(items.data(), count);
            }
            Bytes items;
        } greedy;
        driver->ReadMsg(&greedy);
        sinkB.received.push_back({id, length, {}});
    };
    a.WriteMsg(RawMsg(1, {0xFF, 0xFF, 0xFF, 0x7F, 'a'}));  // announces 2 GB of items
    a.WriteMsg(RawMsg(2, Pattern(4)));
    channel.Pump();
    EXPECT_TRUE(sinkB.received.empty());
    EXPECT_EQ(sinkB.closes, 1);
    EXPECT_TRUE(b.IsIpcIOClosed());
    EXPECT_EQ(sinkA.closes, 1);  // the peer sees the link go
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Failed to decode message 1 of 5 bytes from peer (Buffer "
                                       "underrun error during IPC/streaming), disconnecting"});
}

}  // namespace
