// The fault-tolerance pipe's codec over a channel that splits frames: the test message in both
// directions, other message IDs skipped, an empty text, a length that overruns the body, and
// the listening side's partner check.

#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroTesting/FakeIpcChannel.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FtolEndpoint.h"

namespace {

using looptest::CTestCodec;
using looptest::CTestFtolMsg;
using plexaro::testing::FakeChannelOptions;
using plexaro::testing::FakeIpcChannel;

struct RecordingSink : looptest::ITestCodecSink {
    void OnClosed() override { ++closed; }
    void OnTestMsg(const std::string& text) override { texts.push_back(text); }
    int closed = 0;
    std::vector<std::string> texts;
};

// A message of any ID with raw body bytes.
class RawMsg : public btl::IBTLIpcMsg {
public:
    RawMsg(std::uint32_t id, std::string body) : m_id(id), m_body(std::move(body)) {}
    std::uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(m_body.data(), m_body.size());
    }
    void Stream(btl::IBTLInStream&) override {}

private:
    std::uint32_t m_id;
    std::string m_body;
};

struct NullDriverSink : btl::IBTLIpcMsgDriverExSink {
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
};

FakeChannelOptions SplitPieces() {
    FakeChannelOptions options;
    options.maxReadPiece = 3;
    options.randomPieces = true;
    return options;
}

TEST(FtolCodec, TextsTravelBothWaysAndOtherIdsAreSkipped) {
    FakeIpcChannel channel(SplitPieces());
    RecordingSink sinkA, sinkB;
    CTestCodec a(&channel.A(), &sinkA);
    CTestCodec b(&channel.B(), &sinkB);
    a.Write(CTestFtolMsg("Message from primary at 10:11:12"));
    a.Write(CTestFtolMsg(""));
    b.Write(CTestFtolMsg("Message from secondary at 10:11:13"));
    channel.Pump();
    EXPECT_EQ((std::vector<std::string>{"Message from primary at 10:11:12", ""}), sinkB.texts);
    EXPECT_EQ(std::vector<std::string>{"Message from secondary at 10:11:13"}, sinkA.texts);
    EXPECT_EQ(0, sinkA.closed + sinkB.closed);
}

TEST(FtolCodec, WireFormIsALengthAndTheBytes) {
    FakeIpcChannel channel;
    RecordingSink sinkA, sinkB;
    CTestCodec a(&channel.A(), &sinkA);
    a.Write(CTestFtolMsg("hi"));
    const std::vector<unsigned char>& sent = channel.A().Sent();
    const std::string signature = btl::BTLIpcMsgDriverEx::c_szSignature;
    // Signature; header length 3: body length 6 (0x86) and ID 7777 (0x3C 0xE1) packed; the body.
    const std::vector<unsigned char> frame = {3, 0x86, 0x3C, 0xE1, 2, 0, 0, 0, 'h', 'i'};
    ASSERT_EQ(signature.size() + frame.size(), sent.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), sent.begin() + signature.size()));
}

TEST(FtolCodec, AForeignFrameIsSkippedAndALengthBeyondTheBodyDropsTheLink) {
    plexaro::testing::LogCapture log;
    FakeIpcChannel channel(SplitPieces());
    RecordingSink sink;
    NullDriverSink rawSink;
    btl::BTLIpcMsgDriverEx raw(&channel.A(), btl::eWriteImmediate, &rawSink, 16);
    CTestCodec codec(&channel.B(), &sink);

    raw.WriteMsg(RawMsg(42, std::string("\x05\x00\x00\x00hello", 9)));
    raw.WriteMsg(RawMsg(CTestFtolMsg::c_msgId, std::string("\x02\x00\x00\x00ok", 6)));
    channel.Pump();
    EXPECT_EQ(std::vector<std::string>{"ok"}, sink.texts);
    EXPECT_EQ(0, sink.closed);

    // Claims 4 GB of text in a 6-byte body: refused before anything is allocated.
    raw.WriteMsg(RawMsg(CTestFtolMsg::c_msgId, std::string("\xff\xff\xff\xffok", 6)));
    channel.Pump();
    EXPECT_EQ(1u, sink.texts.size());
    EXPECT_EQ(1, sink.closed);
    EXPECT_FALSE(log.Errors().empty());
}

TEST(FtolCodec, OnlyThePartnersAddressIsAccepted) {
    using looptest::CFtolEndpoint;
    const std::vector<std::string> partners = looptest::ResolveIPv4("127.0.0.1");
    ASSERT_EQ(std::vector<std::string>{"127.0.0.1"}, partners);
    EXPECT_TRUE(CFtolEndpoint::IsPartner("127.0.0.1", partners));
    EXPECT_FALSE(CFtolEndpoint::IsPartner("127.0.0.2", partners));
    EXPECT_FALSE(CFtolEndpoint::IsPartner("", partners));
    EXPECT_FALSE(CFtolEndpoint::IsPartner("127.0.0.1", {}));
    EXPECT_TRUE(looptest::ResolveIPv4("").empty());
}

}  // namespace
