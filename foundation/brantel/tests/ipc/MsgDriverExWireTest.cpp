// The framed driver's bytes on the wire, checked byte for byte.

#include <gtest/gtest.h>

#include "Brantel/BTLIpcDataMsgDriver.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcMsgDriverEx;
using namespace drivertest;
using plexaro::testing::FakeIpcChannel;

namespace {

struct PackCase {
    uint32_t value;
    Bytes packed;
};

const PackCase kPackCases[] = {
    {0, {0x80}},
    {5, {0x85}},
    {127, {0xFF}},
    {128, {0x01, 0x80}},
    {300, {0x02, 0xAC}},
    {16383, {0x7F, 0xFF}},
    {16384, {0x01, 0x00, 0x80}},
    {65537, {0x04, 0x00, 0x81}},
    {2097151, {0x7F, 0x7F, 0xFF}},
    {2097152, {0x01, 0x00, 0x00, 0x80}},
    {268435455, {0x7F, 0x7F, 0x7F, 0xFF}},
    {268435456, {0x01, 0x00, 0x00, 0x00, 0x80}},
    {4294967295u, {0x0F, 0x7F, 0x7F, 0x7F, 0xFF}},
};

TEST(MsgDriverExWireTest, PackedValuesMatchTheirBytesAndDecodeBack) {
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.value);
        unsigned char buffer[8] = {};
        unsigned char* out = buffer;
        ASSERT_EQ(BTLIpcMsgDriverEx::PackHeaderValue(c.value, out), c.packed.size());
        EXPECT_EQ(Bytes(buffer, out), c.packed);

        const unsigned char* in = c.packed.data();
        uint32_t decoded = 0;
        ASSERT_TRUE(
            BTLIpcMsgDriverEx::UnpackHeaderValue(in, c.packed.data() + c.packed.size(), decoded));
        EXPECT_EQ(decoded, c.value);
        EXPECT_EQ(in, c.packed.data() + c.packed.size());
    }
}

TEST(MsgDriverExWireTest, UnpackRefusesUnterminatedAndOversizedValues) {
    const Bytes cases[] = {
        {},                                    // nothing
        {0x01, 0x02},                          // no end byte within the bytes
        {0x01, 0x01, 0x01, 0x01, 0x01, 0x81},  // more than five bytes
        {0x10, 0x00, 0x00, 0x00, 0x80},        // more than 32 bits
    };
    for (const Bytes& bytes : cases) {
        const unsigned char* in = bytes.data();
        uint32_t value = 0;
        EXPECT_FALSE(BTLIpcMsgDriverEx::UnpackHeaderValue(in, bytes.data() + bytes.size(), value));
    }
}

TEST(MsgDriverExWireTest, TwoFiveByteValuesMakeATenByteHeader) {
    unsigned char buffer[16];
    unsigned char* out = buffer;
    size_t bytes = BTLIpcMsgDriverEx::PackHeaderValue(268435456u, out);
    bytes += BTLIpcMsgDriverEx::PackHeaderValue(4294967295u, out);
    EXPECT_EQ(bytes, 10u);
}

TEST(MsgDriverExWireTest, FirstFrameCarriesTheSignatureThenPackedHeaderAndBody) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);

    const Bytes body = {0x10, 0x20, 0x30, 0x40, 0x50};
    a.WriteMsg(RawMsg(65537, body));
    a.WriteMsg(RawMsg(7, {}));
    EXPECT_EQ(channel.A().Sent(),
              Concat({Signature(), {0x04, 0x85, 0x04, 0x00, 0x81}, body, {0x02, 0x80, 0x87}}));

    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 2u);
    EXPECT_EQ(sinkB.received[0], (Received{65537, 5, body}));
    EXPECT_EQ(sinkB.received[1], (Received{7, 0, {}}));
    // A side that only receives never sends the signature.
    EXPECT_TRUE(channel.B().Sent().empty());
}

TEST(MsgDriverExWireTest, PingAsFirstFrameFollowsTheSignatureAndIsEchoed) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);

    a.Ping(0xA1B2C3D4u);
    EXPECT_EQ(channel.A().Sent(),
              Concat({Signature(), {0xFF, 0x01, 0x00, 0x00, 0x00, 0xD4, 0xC3, 0xB2, 0xA1}}));
    channel.Pump();
    EXPECT_EQ(channel.B().Sent(),
              Concat({Signature(), {0xFF, 0x02, 0x00, 0x00, 0x00, 0xD4, 0xC3, 0xB2, 0xA1}}));
    EXPECT_EQ(sinkA.pings, (std::vector<uint32_t>{0xA1B2C3D4u}));
    EXPECT_TRUE(sinkB.pings.empty());
    EXPECT_TRUE(sinkB.received.empty());

    // Control frames are not messages.
    btl::BTLIpcMsgDriverExMetrics metrics{};
    a.GetMetrics(metrics);
    EXPECT_EQ(metrics.nMsgsWritten, 0u);
}

TEST(MsgDriverExWireTest, ReaderAcceptsTenByteHeadersWithNonMinimalValues) {
    FakeIpcChannel channel;
    RecordingSink sinkB;
    BTLIpcMsgDriverEx b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);
    const Bytes frame = {10,   0x00, 0x00, 0x00, 0x00, 0x83,  // body length 3 in five bytes
                         0x0F, 0x7F, 0x7F, 0x7F, 0xFF,        // id 0xFFFFFFFF
                         'a',  'b',  'c'};
    const Bytes wire = Concat({Signature(), frame});
    channel.Inject(1, wire.data(), wire.size());
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0], (Received{0xFFFFFFFFu, 3, {'a', 'b', 'c'}}));
    EXPECT_EQ(sinkB.closes, 0);
}

TEST(DataMsgDriverWireTest, FixedHeaderAfterTheSignature) {
    FakeIpcChannel channel;
    RecordingSink sinkA;
    RecordingSink sinkB;
    btl::BTLIpcDataMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA, 16);
    btl::BTLIpcDataMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, 16);

    a.WriteMsg(RawMsg(131089, {1, 2, 3}));
    bool written = false;
    a.WriteMsgNoLockWait(RawMsg(9, {}), written);
    EXPECT_TRUE(written);
    EXPECT_EQ(channel.A().Sent(), Concat({Signature(),
                                          {0x03, 0x00, 0x00, 0x00, 0x11, 0x00, 0x02, 0x00, 1, 2, 3},
                                          {0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}}));
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 2u);
    EXPECT_EQ(sinkB.received[0], (Received{131089, 3, {1, 2, 3}}));
    EXPECT_EQ(sinkB.received[1], (Received{9, 0, {}}));

    // Control frames have no place in this framing: refused, nothing sent.
    const size_t before = channel.A().Sent().size();
    static_cast<BTLIpcMsgDriverEx&>(a).Ping(1);
    static_cast<BTLIpcMsgDriverEx&>(a).GetPartnerQueueSize();
    EXPECT_EQ(channel.A().Sent().size(), before);
}

}  // namespace
