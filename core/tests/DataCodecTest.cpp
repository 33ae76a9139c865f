// The handler and status data codecs over misbehaving in-memory channels: message bodies
// against golden bytes, the version answer to unknown IDs, the Kernel's notices, every status
// message end to end through the test router, and peers that send what does not decode.

#include <PlexaroCore/HandlerDataCodec.h>
#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusDataCodecs.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "DataModelTestSupport.h"

namespace {

using nvldata::CDataXact;
using nvldata::CDataXactInfo;
using nvldata::CRecipients;
using nvldata::testing::Bytes;
using nvldata::testing::Channels;
using nvldata::testing::Hex;
using nvldata::testing::LogCapture;
using nvldata::testing::RawPeer;

// A codec on side A of a channel, a raw peer (playing the Kernel) on side B.
template <class Codec, class Sink>
struct CodecAndPeer {
    CodecAndPeer() : codec(&channel.A(), &sink), peer(&channel.B()) {}
    void Pump() { channel.Pump(); }
    // The bodies the peer received (the codec's messages as they leave for the Kernel).
    const RawPeer::Message& Last() { return peer.received.back(); }

    plexaro::testing::FakeIpcChannel channel{{.maxReadPiece = 3, .maxWritePiece = 5}};
    Sink sink;
    Codec codec;
    RawPeer peer;
};

using HandlerLink =
    CodecAndPeer<nvldata::CHandlerDataCodec, nvldata::testing::RecordingHandlerSink>;
using ConsumerLink =
    CodecAndPeer<nvldata::CStatusConsumerDataCodec, nvldata::testing::RecordingConsumerSink>;
using ProviderLink =
    CodecAndPeer<nvldata::CStatusProviderDataCodec, nvldata::testing::RecordingProviderSink>;

TEST(DataCodec, HandlerReadyOnTheWayToTheKernelAndBack) {
    HandlerLink link;
    link.codec.HandlerReady(5, true);
    link.Pump();
    ASSERT_EQ(link.peer.received.size(), 1u);
    EXPECT_EQ(link.Last().id, 131088u);
    EXPECT_EQ(Hex(link.Last().body), "81 85 01 80");

    link.peer.Send(131088, {0x83, 0x01});
    link.Pump();
    EXPECT_EQ(link.sink.calls, std::vector<std::string>{"HandlerReady 3 true"});
}

TEST(DataCodec, SendWithoutRecipientsAndWithAnEmptyTransaction) {
    HandlerLink link;
    CDataXact xact;
    link.codec.Send(CRecipients{}, CDataXactInfo::type_DataUpdate, xact, 0x01020304);
    link.Pump();
    ASSERT_EQ(link.peer.received.size(), 1u);
    EXPECT_EQ(link.Last().id, 131089u);
    EXPECT_EQ(Hex(link.Last().body), "80 05 00 00 00 12 00 00 00 04 03 02 01 80");
}

TEST(DataCodec, UnknownIdsAreAnsweredWithTheLocalVersion) {
    LogCapture log;
    ConsumerLink link;
    // A handler data message reaches a status consumer.
    link.peer.Send(131089, {0x83, 0x05, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00});
    link.Pump();
    EXPECT_TRUE(link.sink.calls.empty());
    ASSERT_EQ(link.peer.received.size(), 1u);
    EXPECT_EQ(link.Last().id, 0u);
    EXPECT_EQ(Hex(link.Last().body), "81 83 02 00 80");
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN),
              std::vector<std::string>{"Received incorrect Data message ID/version from peer [id: "
                                       "20011]"});
    EXPECT_FALSE(link.peer.closed);
}

TEST(DataCodec, IncorrectVersionNoticeIsLoggedOnly) {
    LogCapture log;
    HandlerLink link;
    link.peer.Send(0, {0x8A, 0x03, 0x00});
    link.Pump();
    EXPECT_TRUE(link.sink.calls.empty());
    EXPECT_TRUE(link.peer.received.empty());
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Received notification of incorrect Data message "
                                       "id/version from peer [id: a], remote version [3], local "
                                       "version [2]"});
}

TEST(DataCodec, PeerDisconnectedNotice) {
    ProviderLink link;
    link.peer.Send(1, {0x8A});
    link.Pump();
    EXPECT_EQ(link.sink.calls, std::vector<std::string>{"PeerDisconnected 10"});
}

TEST(DataCodec, ChallengeNumbersCountUpAcrossDestinations) {
    ProviderLink link;
    const std::int32_t first = link.codec.LogonChallenge(4, "alice", "salt", "challenge");
    const std::int32_t second = link.codec.LogonChallenge(9, "bob", "salt2", "challenge2");
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
}

TEST(DataCodec, EmptyDetailsListIsEightZeroBytes) {
    ProviderLink link;
    link.codec.RecordSourceResponse(5, "H", "RS", "R", {});
    link.Pump();
    ASSERT_EQ(link.peer.received.size(), 1u);
    EXPECT_EQ(link.Last().id, 131125u);
    EXPECT_EQ(Hex(link.Last().body),
              "81 85 01 00 00 00 48 02 00 00 00 52 53 01 00 00 00 52 "
              "00 00 00 00 00 00 00 00 80");
}

// A transaction message as the Kernel delivers it from `sender`.
Bytes DeliveredSend(std::int32_t sender, std::int32_t type, const CDataXact& xact) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        nvlipcrt::CRoutingInfo(sender).Stream(out);
        nvlipcrt::CRoutingFrame frame;
        out.WriteInt(type);
        xact.Stream(out, frame);
        out.WriteUInt(0);
    });
}

TEST(DataCodec, TheReadingTransactionIsReusedByTheNextMessage) {
    HandlerLink link;
    CDataXact two;
    two.BeginEdit(CDataXact::ent_Handler, "A");
    two.EndEdit(CDataXact::ent_Handler);
    CDataXact one;
    one.BeginEdit(CDataXact::ent_Handler, "B");
    link.peer.Send(131089, DeliveredSend(3, 5, two));
    link.Pump();
    ASSERT_NE(link.sink.lastXact, nullptr);
    const CDataXact* first = link.sink.lastXact;
    EXPECT_EQ(first->GetOpsCount(), 2u);
    link.peer.Send(131089, DeliveredSend(4, 6, one));
    link.Pump();
    EXPECT_EQ(link.sink.lastXact, first);
    EXPECT_EQ(first->GetOpsCount(), 1u);
}

TEST(DataCodec, MessagesThatDoNotDecodeDropTheLinkNotTheProcess) {
    struct Case {
        const char* name;
        std::uint32_t id;
        Bytes body;
    };
    const Case cases[] = {
        {"flag missing", 131088, {0x83}},
        {"sender never ends", 131088, {0x03, 0x03, 0x03, 0x03, 0x03, 0x03}},
        {"unknown operation", 131089, {0x83, 0x05, 0, 0, 0, 0x63, 0, 0, 0, 0x12, 0, 0, 0}},
        {"huge value group", 131089, {0x83, 0x05, 0, 0, 0, 0x0F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"string longer than the body", 131106, {0x83, 0xFF, 0xFF, 0xFF, 0x0F, 0x41}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        HandlerLink handler;
        ProviderLink provider;
        auto& link = c.id == 131106 ? provider.peer : handler.peer;
        link.Send(c.id, c.body);
        handler.Pump();
        provider.Pump();
        const bool closed = c.id == 131106
                                ? provider.sink.calls == std::vector<std::string>{"Closed"}
                                : handler.sink.calls == std::vector<std::string>{"Closed"};
        EXPECT_TRUE(closed) << c.name;
        EXPECT_FALSE(log.At(btl::LOG_LEVEL_ERROR).empty()) << c.name;
    }
}

// Status consumer 20 and provider 5, through the test router.
struct StatusPair {
    StatusPair()
        : consumerChannel(channels.Add()),
          providerChannel(channels.Add()),
          consumer(&consumerChannel.A(), &consumerSink),
          provider(&providerChannel.A(), &providerSink) {
        router.AddLink(&consumerChannel.B(), 20);
        router.AddLink(&providerChannel.B(), 5);
    }
    Channels channels;
    plexaro::testing::FakeIpcChannel& consumerChannel;
    plexaro::testing::FakeIpcChannel& providerChannel;
    nvldata::testing::RecordingConsumerSink consumerSink;
    nvldata::testing::RecordingProviderSink providerSink;
    nvldata::CStatusConsumerDataCodec consumer;
    nvldata::CStatusProviderDataCodec provider;
    nvldata::testing::CTestKernelRouter router;
};

TEST(DataCodec, EveryStatusMessageEndToEnd) {
    StatusPair pair;
    pair.consumer.StatusReady(5, true);
    pair.consumer.Logon(5, "alice");
    pair.consumer.SendChallengeResponse(5, 17, "alice", "resp");
    pair.consumer.SubscribeRecord(5, "H", "RS", "R", true);
    pair.consumer.SubscribeRecord(5, "H", "RS", "R", false);
    pair.consumer.RecordSourceRequest(5, "H", "RS", "R1");
    pair.consumer.RecordDestinationRequest(5, "H", "RS", "R2");
    pair.channels.Pump();
    EXPECT_EQ(
        pair.providerSink.calls,
        (std::vector<std::string>{
            "StatusReady 20 true", "StatusLogon 20 alice", "ResponseToChallenge 20 17 alice resp",
            "SubscribeRecord 20 H/RS/R true", "SubscribeRecord 20 H/RS/R false",
            "RecordSourceRequest 20 H/RS/R1", "RecordDestinationRequest 20 H/RS/R2"}));

    const std::int32_t consumers[] = {20};
    nvldata::CRecordSourceMappingDetails details;
    details.emplace_back("SH", "SRS", "SR", "SF", "DF");
    details.emplace_back("a", "b", "c", "d", "e");
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.EndEdit(CDataXact::ent_Handler);
    pair.provider.HandlerReady(20, true);
    const std::int32_t number = pair.provider.LogonChallenge(20, "alice", "pepper", "nonce");
    pair.provider.LogonFail(20);
    pair.provider.SubscriptionResponse(20, "H", "RS", "R", true, false, "no such record");
    pair.provider.RecordSourceResponse(20, "H", "RS", "R", details);
    pair.provider.RecordDestinationResponse(20, "H", "RS", "R", {});
    pair.provider.Send(CRecipients{consumers, 1}, true, xact);
    pair.channels.Pump();
    EXPECT_EQ(pair.consumerSink.calls,
              (std::vector<std::string>{
                  "HandlerReady 5 true",
                  "LogonChallenge 5 " + std::to_string(number) + " alice pepper nonce",
                  "LogonFail 5", "SubscriptionResponse 5 H/RS/R true false no such record",
                  "RecordSourceResponse 5 H/RS/R { src_hand [SH], src_rs [SRS], src_rec [SR], "
                  "src_fld [SF], dest_fld [DF] } { src_hand [a], src_rs [b], src_rec [c], "
                  "src_fld [d], dest_fld [e] }",
                  "RecordDestinationResponse 5 H/RS/R ",
                  "Send 5 true [2 entries]\r\n<Edit Handler H></Handler>"}));
}

TEST(DataCodec, TransactionsReachEachRecipientWithItsOwnChunks) {
    Channels channels;
    nvldata::testing::CTestKernelRouter router;
    struct End {
        End(Channels& channels, nvldata::testing::CTestKernelRouter& router, std::int32_t id)
            : channel(channels.Add()), codec(&channel.A(), &sink) {
            router.AddLink(&channel.B(), id);
        }
        plexaro::testing::FakeIpcChannel& channel;
        nvldata::testing::RecordingHandlerSink sink;
        nvldata::CHandlerDataCodec codec;
    };
    End source(channels, router, 3);
    End nine(channels, router, 9);
    End twelve(channels, router, 12);

    const nvldata::CValue open(1);
    const nvldata::CValue secret(2);
    const std::int32_t only9[] = {9};
    const std::int32_t both[] = {9, 12};
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, 1);
    xact.BeginEdit(CDataXact::ent_Record, "R");
    xact.UpdateField(0, 0, open);
    xact.BeginChunk(only9, only9 + 1);
    xact.UpdateField(1, 0, secret);
    xact.EndChunk();
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
    source.codec.Send(CRecipients{both, 2}, CDataXactInfo::type_DataImage, xact, 77);
    channels.Pump();

    const std::string head =
        "Send 3 type_DataImage 77 [%s entries]\r\n<Edit Handler H>\r\n    <Edit RecordSet 1>\r\n"
        "        <Edit Record R> fid 0 lid 0 = \"1\"";
    const std::string tail = "</Record></RecordSet></Handler>";
    auto expect = [&](const char* count, const std::string& middle) {
        std::string text = head;
        text.replace(text.find("%s"), 2, count);
        return std::vector<std::string>{text + middle + tail};
    };
    EXPECT_EQ(nine.sink.calls, expect("8", " fid 1 lid 0 = \"2\""));
    EXPECT_EQ(twelve.sink.calls, expect("7", ""));
    EXPECT_EQ(router.GetRoutedCount(), 2u);
}

}  // namespace

namespace {

TEST(DataCodecTrace, NothingIsTracedWithoutTheCoreSwitch) {
    // The core data switch stays off in this process (no registry value); protocol logging on.
    plexaro::testing::TempInstallation install;
    const std::string folder = install.Path("logs").string();
    btl::InitializeLoggingDir("Trace", false, folder.c_str(), true, false);
    btl::SetProtoLogging(true);
    {
        HandlerLink link;
        link.codec.HandlerReady(5, true);
        link.peer.Send(131088, {0x83, 0x01});
        link.Pump();
        EXPECT_EQ(link.sink.calls.size(), 1u);
    }
    btl::LogProto("probe line");
    btl::SetProtoLogging(false);
    btl::ShutdownLogging();
    const std::string log = plexaro::testing::ReadFile(install.Path("logs/Trace_Current.log"));
    EXPECT_NE(log.find("probe line"), std::string::npos);
    EXPECT_EQ(log.find("SEND  "), std::string::npos);
    EXPECT_EQ(log.find("RECV  "), std::string::npos);
}

}  // namespace
