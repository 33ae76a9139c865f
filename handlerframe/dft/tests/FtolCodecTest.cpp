// The data fault-tolerance pipe's messages and codec: golden bodies, every message through a
// channel that splits frames, and bad input from the partner that drops one message only.

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolCodec.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Value.h>
#include <PlexaroTesting/FakeIpcChannel.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plexaro::testing::FakeChannelOptions;
using plexaro::testing::FakeIpcChannel;
using plexaro::testing::LogCapture;

std::vector<unsigned char> Body(const btl::IBTLPersist& msg) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    msg.Stream(out);
    const auto* data = static_cast<const unsigned char*>(bytes.GetData());
    return {data, data + bytes.GetSize()};
}

// A handler's tag: one 32-bit number and a text.
class TestTag : public ovrel::ITagData {
public:
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteInt(number);
        out << text;
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadInt(number);
        in >> text;
    }
    std::int32_t number = 0;
    std::string text;
};

struct RecordingSink : ovrel::IFtolCodecSink {
    void OnWriteReady() override { ++writeReady; }
    void OnClosed() override { ++closed; }
    void CreateUpdateTag(ovrel::TagDataPtr& tag) override {
        if (offerTags) tag = std::make_shared<TestTag>();
    }
    void OnUpdateTag(const std::string& set, const std::string& rec, const ovrel::TagDataPtr& tag,
                     std::int32_t seq) override {
        const auto& t = static_cast<const TestTag&>(*tag);
        events.push_back("tag " + set + "/" + rec + " " + std::to_string(t.number) + " " + t.text +
                         " " + std::to_string(seq));
    }
    void OnFeedbackACK(const std::string& set, const std::string& rec, std::int32_t seq) override {
        events.push_back("ack " + set + "/" + rec + " " + std::to_string(seq));
    }
    void OnFeedbackThrottle(const std::string& set, const std::string& rec,
                            std::int32_t seq) override {
        events.push_back("throttle " + set + "/" + rec + " " + std::to_string(seq));
    }
    void OnFeedbackNAK(const std::string& set, const std::string& rec, std::int32_t seq) override {
        events.push_back("nak " + set + "/" + rec + " " + std::to_string(seq));
    }
    void OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) override {
        events.push_back("data " + std::to_string(type) + " reserved " + std::to_string(reserved));
        lastXact = Body(ovrel::CFtolMsgData(0, &xact, 0));
    }
    void OnImageRequest(const std::string& set, const std::string& rec) override {
        events.push_back("image " + set + "/" + rec);
    }
    void OnImageClearRequest() override { events.push_back("clear"); }

    bool offerTags = true;
    int writeReady = 0;
    int closed = 0;
    std::vector<std::string> events;
    // The received transaction streamed again (in a data body of type 0).
    std::vector<unsigned char> lastXact;
};

// The partner side as raw messages: any ID, any body.
class RawMsg : public btl::IBTLIpcMsg {
public:
    RawMsg(std::uint32_t id, std::vector<unsigned char> body) : m_id(id), m_body(std::move(body)) {}
    std::uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(m_body.data(), m_body.size());
    }
    void Stream(btl::IBTLInStream&) override {}

private:
    std::uint32_t m_id;
    std::vector<unsigned char> m_body;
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

TEST(FtolMsgs, BodiesAreTheWireBytes) {
    const std::vector<unsigned char> recSeq = {2, 0, 0,   0,   'R', 'S', 2, 0,
                                               0, 0, 'R', '1', 7,   0,   0, 0};
    EXPECT_EQ(recSeq, Body(ovrel::CFtolMsgACK("RS", "R1", 7)));
    EXPECT_EQ(recSeq, Body(ovrel::CFtolMsgNAK("RS", "R1", 7)));
    EXPECT_EQ((std::vector<unsigned char>{2, 0, 0, 0, 'R', 'S', 0, 0, 0, 0}),
              Body(ovrel::CFtolMsgImageRequest("RS", "")));
    EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0}),
              Body(ovrel::CFtolMsgControlState(ovrel::CFtolMsgControlState::c_nImageClearRequest)));
    TestTag tag;
    tag.number = 3;
    tag.text = "x";
    EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0, 'S', 1, 0,   0,    0,    'R',  3,   0,
                                          0, 0, 1, 0, 0,   0, 'x', 0xFF, 0xFF, 0xFF, 0xFF}),
              Body(ovrel::CFtolMsgTag("S", "R", &tag, ovrel::c_nNoSequence)));

    EXPECT_EQ(9508u, ovrel::CFtolMsgControlState().GetMsgId());
    EXPECT_EQ(140574u, ovrel::CFtolMsgCancel().GetMsgId());
    EXPECT_EQ(140575u, ovrel::CFtolMsgACK().GetMsgId());
    EXPECT_EQ(140576u, ovrel::CFtolMsgThrottle().GetMsgId());
    EXPECT_EQ(140577u, ovrel::CFtolMsgNAK().GetMsgId());
    EXPECT_EQ(140578u, ovrel::CFtolMsgData(-1, nullptr).GetMsgId());
    EXPECT_EQ(140579u, ovrel::CFtolMsgImageRequest().GetMsgId());
    EXPECT_EQ(-1, ovrel::CFtolMsgACK().m_nSequence);
}

TEST(FtolCodec, EveryMessageReachesThePartnerInOrder) {
    FakeIpcChannel channel(SplitPieces());
    RecordingSink sinkA, sinkB;
    ovrel::CFtolCodec a(&channel.A(), &sinkA);
    ovrel::CFtolCodec b(&channel.B(), &sinkB);

    nvldata::CValue price(12.5);
    nvldata::CDataXact xact;
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "H");
    xact.BeginEdit(nvldata::CDataXact::ent_RecordSet, "RS");
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "R1");
    xact.UpdateField(3, 0, price);
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    xact.EndEdit(nvldata::CDataXact::ent_Handler);
    TestTag tag;
    tag.number = 42;
    tag.text = "order-9";

    a.SendImageClearRequest();
    a.SendUpdateTag("RS", "R1", &tag, 5);
    a.SendData(nvldata::CDataXactInfo::type_DataImage, xact, 0);
    b.SendFeedbackACK("RS", "R1", 5);
    b.SendFeedbackThrottle("RS", "R2", 6);
    b.SendImageRequest("RS", "");
    channel.Pump();

    EXPECT_EQ((std::vector<std::string>{"clear", "tag RS/R1 42 order-9 5", "data 6 reserved 0"}),
              sinkB.events);
    // The receiver holds what a direct read of the sent body holds.
    const std::vector<unsigned char> sent = Body(ovrel::CFtolMsgData(0, &xact, 0));
    btl::BTLBinaryMemoryReader source(sent.data(), sent.size());
    btl::BTLBinaryInStream in(&source);
    nvldata::CDataXact direct;
    ovrel::CFtolMsgData read(-1, &direct);
    read.Stream(in);
    EXPECT_EQ(Body(ovrel::CFtolMsgData(0, &direct, 0)), sinkB.lastXact);
    EXPECT_GT(direct.GetOpsCount(), 3u);
    EXPECT_EQ((std::vector<std::string>{"ack RS/R1 5", "throttle RS/R2 6", "image RS/"}),
              sinkA.events);
    EXPECT_EQ(0, sinkA.closed + sinkB.closed);
    EXPECT_GT(sinkA.writeReady, 0);
}

// What the partner may send although this side never does, and what it ignores.
TEST(FtolCodec, NakCancelOtherStatesAndReservedValues) {
    FakeIpcChannel channel(SplitPieces());
    RecordingSink sink;
    NullDriverSink partnerSink;
    ovrel::CFtolCodec codec(&channel.A(), &sink);
    btl::BTLIpcMsgDriverEx partner(&channel.B(), btl::eWriteImmediate, &partnerSink, 16);

    nvldata::CDataXact xact;
    partner.WriteMsg(ovrel::CFtolMsgCancel("RS", "R1", 3));
    partner.WriteMsg(ovrel::CFtolMsgNAK("RS", "R1", 4));
    partner.WriteMsg(ovrel::CFtolMsgControlState(2));
    partner.WriteMsg(ovrel::CFtolMsgData(nvldata::CDataXactInfo::type_DataUpdate, &xact, 77));
    channel.Pump();
    EXPECT_EQ((std::vector<std::string>{"nak RS/R1 4", "data 5 reserved 77"}), sink.events);
    EXPECT_EQ(0, sink.closed);
}

// Bad input from the partner drops that one message with an error line; the link stays up and
// the next message is read. A tag with no tag class is skipped without a line.
TEST(FtolCodec, BadMessagesAreDroppedAndTheLinkStays) {
    LogCapture log;
    FakeIpcChannel channel(SplitPieces());
    RecordingSink sink;
    sink.offerTags = false;
    NullDriverSink partnerSink;
    ovrel::CFtolCodec codec(&channel.A(), &sink);
    btl::BTLIpcMsgDriverEx partner(&channel.B(), btl::eWriteImmediate, &partnerSink, 16);

    TestTag tag;
    partner.WriteMsg(ovrel::CFtolMsgTag("RS", "R1", &tag, 1));
    // A record name whose length runs past the body.
    partner.WriteMsg(RawMsg(ovrel::c_idFtolACK, {2, 0, 0, 0, 'R', 'S', 0xFF, 0xFF, 0xFF, 0x7F}));
    // Fields missing at the end.
    partner.WriteMsg(RawMsg(ovrel::c_idFtolNAK, {0, 0, 0, 0, 0, 0, 0, 0}));
    partner.WriteMsg(RawMsg(ovrel::c_idFtolControlState, {1, 0}));
    // A transaction with an unknown operation code.
    partner.WriteMsg(RawMsg(ovrel::c_idFtolData, {5, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0}));
    partner.WriteMsg(RawMsg(4242, {1, 2, 3}));
    partner.WriteMsg(ovrel::CFtolMsgACK("RS", "R1", 9));
    channel.Pump();

    EXPECT_EQ(std::vector<std::string>{"ack RS/R1 9"}, sink.events);
    EXPECT_EQ(0, sink.closed);
    EXPECT_FALSE(codec.GetDriver().IsIpcIOClosed());
    EXPECT_EQ(5, log.Count(btl::LOG_LEVEL_ERROR, "OVREL: "));
}

}  // namespace
