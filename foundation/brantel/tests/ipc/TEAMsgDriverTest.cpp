// The enciphered driver, checked against an independent XTEA written from the published
// algorithm, so the bytes on the wire are the cipher's and not only our own round trip.

#include <gtest/gtest.h>

#include "Brantel/BTLIpcTEAMsgDriver.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/FakeIpcChannel.h"

using btl::BTLIpcTEAMsgDriver;
using namespace drivertest;
using plexaro::testing::FakeIpcChannel;

namespace {

// XTEA, 32 cycles, on one block of two 32-bit halves.
void RefDecipher(uint32_t v[2], const uint32_t k[4]) {
    const uint32_t delta = 0x9E3779B9u;
    uint32_t v0 = v[0], v1 = v[1], sum = delta * 32;
    for (int i = 0; i < 32; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
        sum -= delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void RefEncipher(uint32_t v[2], const uint32_t k[4]) {
    const uint32_t delta = 0x9E3779B9u;
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

uint32_t LE32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Bytes RefDecipherBytes(Bytes data, const uint32_t k[4]) {
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        uint32_t v[2] = {LE32(&data[i]), LE32(&data[i + 4])};
        RefDecipher(v, k);
        for (int b = 0; b < 4; ++b) {
            data[i + b] = static_cast<unsigned char>(v[0] >> (8 * b));
            data[i + 4 + b] = static_cast<unsigned char>(v[1] >> (8 * b));
        }
    }
    return data;
}

const uint32_t kKey[4] = {0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu};
const uint32_t kOtherKey[4] = {0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Eu};

class TEASink : public btl::IBTLIpcTEAMsgDriverSink {
public:
    void OnIpcDriverReadMsg(BTLIpcTEAMsgDriver* driver, uint32_t msgId,
                            uint32_t cipherLength) override {
        lengths.push_back(cipherLength);
        if (msgId == ignoreId) return;
        RawMsg message(0, {0xAA});
        message.readSize = expectSize;
        if (driver->ReadMsg(&message)) {
            received.push_back({msgId, static_cast<uint32_t>(message.body.size()), message.body});
        } else {
            refusedUnchanged = refusedUnchanged && message.body == Bytes{0xAA};
            ++refused;
        }
        if (readTwice) {
            EXPECT_THROW(driver->ReadMsg(&message), btl::BTLBufferUnderrunException);
        }
    }
    void OnIpcDriverClose() override { ++closes; }

    std::vector<Received> received;
    std::vector<uint32_t> lengths;
    size_t expectSize = 0;
    uint32_t ignoreId = UINT32_MAX;
    bool readTwice = false;
    bool refusedUnchanged = true;
    int refused = 0;
    int closes = 0;
};

TEST(TEAMsgDriverTest, ReferenceCipherMatchesThePublishedVector) {
    uint32_t v[2] = {0x41424344u, 0x45464748u};
    RefEncipher(v, kKey);
    EXPECT_EQ(v[0], 0x497DF3D0u);
    EXPECT_EQ(v[1], 0x72612CB5u);
    RefDecipher(v, kKey);
    EXPECT_EQ(v[0], 0x41424344u);
}

TEST(TEAMsgDriverTest, ElfHashOfKnownTexts) {
    const auto hash = [](const std::string& text) {
        return BTLIpcTEAMsgDriver::ElfHash(reinterpret_cast<const unsigned char*>(text.data()),
                                           text.size());
    };
    EXPECT_EQ(hash(""), 0u);
    EXPECT_EQ(hash("hello"), 0x006EC32Fu);
    // Long enough for the top bits to fold back in; bytes above 0x7F are taken unsigned.
    const Bytes high(40, 0xFF);
    uint32_t h = 0;
    for (unsigned char c : high) {
        h = (h << 4) + c;
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    EXPECT_EQ(BTLIpcTEAMsgDriver::ElfHash(high.data(), high.size()), h);
    EXPECT_LT(h, 0x10000000u);
}

struct SizeCase {
    size_t plain;
    uint32_t cipher;
};

TEST(TEAMsgDriverTest, WireBodyDeciphersToMarkerLengthHashAndPaddedPlaintext) {
    const SizeCase cases[] = {{0, 16}, {4, 16}, {5, 24}, {12, 24}, {13, 32}, {5000, 5016}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.plain);
        FakeIpcChannel channel;
        TEASink sink;
        BTLIpcTEAMsgDriver a(&channel.A(), btl::eWriteImmediate, &sink, kKey);
        const Bytes plain = Pattern(c.plain, 3);
        a.WriteMsg(RawMsg(0x01020304, plain));

        const Bytes& wire = channel.A().Sent();
        ASSERT_EQ(wire.size(), 12u + c.cipher);
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 12),
                  (Bytes{1, 0, 0, 0, static_cast<unsigned char>(c.cipher),
                         static_cast<unsigned char>(c.cipher >> 8), 0, 0, 4, 3, 2, 1}));
        const Bytes body = RefDecipherBytes(Bytes(wire.begin() + 12, wire.end()), kKey);
        EXPECT_EQ(LE32(&body[0]), BTLIpcTEAMsgDriver::c_nMarker);
        EXPECT_EQ(LE32(&body[4]), c.plain);
        EXPECT_EQ(LE32(&body[8]), BTLIpcTEAMsgDriver::ElfHash(plain.data(), plain.size()));
        EXPECT_EQ(Bytes(body.begin() + 12, body.begin() + 12 + c.plain), plain);
        EXPECT_EQ(Bytes(body.begin() + 12 + c.plain, body.end()),
                  Bytes(c.cipher - 12 - c.plain, 0));
    }
}

TEST(TEAMsgDriverTest, RoundTripOverAMisbehavingChannel) {
    FakeIpcChannel channel({.maxReadPiece = 9, .maxWritePiece = 500, .randomPieces = true});
    TEASink sinkA;
    TEASink sinkB;
    BTLIpcTEAMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA, kKey);
    BTLIpcTEAMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, kKey);
    const size_t size = 6000;  // more than the stack buffer
    sinkB.expectSize = size;
    for (uint32_t id = 1; id <= 3; ++id) a.WriteMsg(RawMsg(id, Pattern(size, id)));
    channel.Pump();
    ASSERT_EQ(sinkB.received.size(), 3u);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(sinkB.received[id - 1], (Received{id, size, Pattern(size, id)}));
    }
    EXPECT_EQ(sinkB.closes, 0);
}

TEST(TEAMsgDriverTest, AnotherKeyOrAWrongLengthIsRefused) {
    {
        LogCapture log;
        FakeIpcChannel channel;
        TEASink sinkA;
        TEASink sinkB;
        BTLIpcTEAMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA, kKey);
        BTLIpcTEAMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, kOtherKey);
        sinkB.expectSize = 4;
        a.WriteMsg(RawMsg(1, Pattern(4)));
        channel.Pump();
        EXPECT_TRUE(sinkB.received.empty());
        EXPECT_EQ(sinkB.refused, 1);
        EXPECT_TRUE(sinkB.refusedUnchanged);
        EXPECT_EQ(sinkB.closes, 1);
        EXPECT_EQ(
            log.At(btl::LOG_LEVEL_DEBUG),
            std::vector<std::string>{"BTLIpcTEAMsgDriver closed - unable to decipher message"});
        EXPECT_TRUE(channel.B().IsOpen());  // closing is left to the owner
    }
    {
        FakeIpcChannel channel;
        TEASink sinkB;
        BTLIpcTEAMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, kKey);
        const Bytes wire = Concat({{1, 0, 0, 0, 20, 0, 0, 0, 9, 0, 0, 0}, Pattern(20)});
        channel.Inject(1, wire.data(), wire.size());
        channel.Pump();
        EXPECT_EQ(sinkB.refused, 1);
        EXPECT_EQ(sinkB.closes, 1);
    }
}

TEST(TEAMsgDriverTest, FrameTheSinkDoesNotReadIsSkippedAndAFrameIsReadOnce) {
    FakeIpcChannel channel;
    TEASink sinkA;
    TEASink sinkB;
    BTLIpcTEAMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA, kKey);
    BTLIpcTEAMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, kKey);
    sinkB.ignoreId = 1;
    sinkB.readTwice = true;
    sinkB.expectSize = 7;
    a.WriteMsg(RawMsg(1, Pattern(100)));
    a.WriteMsg(RawMsg(2, Pattern(7, 2)));
    channel.Pump();
    EXPECT_EQ(sinkB.lengths, (std::vector<uint32_t>{112, 24}));
    ASSERT_EQ(sinkB.received.size(), 1u);
    EXPECT_EQ(sinkB.received[0], (Received{2, 7, Pattern(7, 2)}));
}

TEST(TEAMsgDriverTest, MessageReadingBeyondItsPlaintextThrowsUnderrun) {
    FakeIpcChannel channel;
    TEASink sinkA;
    BTLIpcTEAMsgDriver a(&channel.A(), btl::eWriteImmediate, &sinkA, kKey);
    struct Sink : btl::IBTLIpcTEAMsgDriverSink {
        int underruns = 0;
        int closes = 0;
        void OnIpcDriverReadMsg(BTLIpcTEAMsgDriver* driver, uint32_t, uint32_t) override {
            RawMsg m;
            m.readSize = 5;  // the plaintext holds 4, the padding must not be read
            try {
                driver->ReadMsg(&m);
            } catch (const btl::BTLBufferUnderrunException&) {
                ++underruns;
            }
        }
        void OnIpcDriverClose() override { ++closes; }
    } sinkB;
    BTLIpcTEAMsgDriver b(&channel.B(), btl::eWriteImmediate, &sinkB, kKey);
    a.WriteMsg(RawMsg(1, Pattern(4)));
    channel.Pump();
    EXPECT_EQ(sinkB.underruns, 1);
    EXPECT_EQ(sinkB.closes, 0);
}

}  // namespace
