// The configuration link messages and codecs over in-memory channels: golden bodies, the
// answer to unknown message IDs on each link, bodies that do not decode, and the hand-over of
// received transactions and lists.

#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCoreTesting/ConfigLinkRecorders.h>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "DataModelTestSupport.h"

namespace {

using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::LogCapture;
using nvldata::testing::RawPeer;
using nvldata::testing::Written;
using plexaro::testing::FakeIpcChannel;
namespace cfg = nvlcfg;
namespace tst = nvlcfg::testing;

TEST(ConfigMsgs, GoldenBodies) {
    cfgmsg::CConfigUpdateSuccessMsg success;
    success.requestId = 7;
    success.text = "ok";
    cfgmsg::CReleaseLockMsg release;
    release.requestId = 3;
    release.takeOwnership = true;
    cfgmsg::CFtolStateChangeMsg state;
    state.requestId = 9;
    state.newState = true;
    cfgmsg::CSubscribeMsg subscribe;
    subscribe.subscrType = 1;
    subscribe.name = "Kernel";
    cfgmsg::COtherUserEditMsg other;
    other.text = "bob";
    cfgmsg::CScheduledConfigurationMsg none;
    none.requestId = 2;
    none.noScheduled = true;
    cfgmsg::CPublishMsg publish;
    publish.publishType = 1;
    cfg::CConfigXact empty;
    publish.xact.Borrow(&empty);

    struct Case {
        const btl::IBTLIpcMsg& message;
        std::uint32_t id;
        const char* hex;
    };
    const Case cases[] = {
        {success, 65537, "07 00 00 00 02 00 00 00 6F 6B"},
        {release, 65548, "03 00 00 00 01"},
        {state, 65840, "09 00 00 00 01"},
        {subscribe, 65638, "01 00 00 00 06 00 00 00 4B 65 72 6E 65 6C"},
        {cfgmsg::CFtolRequestActiveConfigMsg(), 65737, "00 00 00 00"},
        {cfgmsg::CFtolAckServerInfoMsg(), 65747, "00 00 00 00"},
        {other, 65565, "03 00 00 00 62 6F 62"},
        {cfgmsg::CIncorrectVersionMsg(), 0, "01 00"},
        {none, 65741, "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
        {publish, 65637, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, c.message.GetMsgId());
        EXPECT_EQ(c.hex, Hex(BodyOf(c.message))) << c.id;
    }
    EXPECT_NE(cfgmsg::CNakFtolStateChange::c_msgId, cfgmsg::CNakKernelRestartMsg::c_msgId);

    // A nonzero value where zero is always written is ignored.
    cfgmsg::CFtolRequestActiveConfigMsg request;
    nvldata::testing::ReadFrom(Bytes{5, 0, 0, 0}, request);
}

TEST(ConfigMsgs, PublishCarriesNotificationsInOrder) {
    cfg::CConfigXact xact;
    tst::BuildSampleConfigXact(xact);
    cfg::CImageNotificationList notes;
    notes.emplace_back("Handlers", 1);
    notes.emplace_back("Records", -2);
    notes.emplace_back("", 3);
    cfgmsg::CPublishMsg sent;
    sent.publishType = cfg::PublishUpdate;
    sent.xact.Borrow(&xact);
    sent.notifications.Borrow(&notes);
    cfgmsg::CPublishMsg read{cfgmsg::ForReading{}};
    nvldata::testing::ReadFrom(BodyOf(sent), read);
    EXPECT_EQ(cfg::PublishUpdate, read.publishType);
    EXPECT_EQ(notes, *read.notifications.Get());
    EXPECT_EQ(tst::XactLine(&xact), tst::XactLine(read.xact.Get()));
}

// One codec of each kind on side A of its own channel, a raw peer on side B.
struct CodecUnderTest {
    FakeIpcChannel channel;
    RawPeer peer{&channel.B()};
    tst::CRecordingServerSink serverSink;
    tst::CRecordingEditorSink editorSink;
    tst::CRecordingProviderSink providerSink;
    tst::CRecordingConsumerSink consumerSink;
    tst::CRecordingFtolSink ftolSink;
    tst::CRecordingServerShellSink serverShellSink;
    tst::CRecordingShellSink shellSink;
    std::unique_ptr<cfg::CConfigCodecBase> codec;
    tst::CLineLog* sink = nullptr;

    explicit CodecUnderTest(const std::string& kind) {
        btl::IBTLIpcIO* io = &channel.A();
        if (kind == "server") {
            codec = std::make_unique<cfg::CConfigServerCodec>(io, &serverSink), sink = &serverSink;
        } else if (kind == "editor") {
            codec = std::make_unique<cfg::CConfigEditorCodec>(io, &editorSink), sink = &editorSink;
        } else if (kind == "provider") {
            codec = std::make_unique<cfg::CConfigProviderCodec>(io, &providerSink);
            sink = &providerSink;
        } else if (kind == "consumer") {
            codec = std::make_unique<cfg::CConfigConsumerCodec>(io, &consumerSink);
            sink = &consumerSink;
        } else if (kind == "ftol") {
            codec = std::make_unique<cfg::CConfigServerFtolCodec>(io, &ftolSink), sink = &ftolSink;
        } else if (kind == "servershell") {
            codec = std::make_unique<cfg::CConfigServerShellCodec>(io, &serverShellSink);
            sink = &serverShellSink;
        } else {
            codec = std::make_unique<cfg::CShellConfigServerCodec>(io, &shellSink);
            sink = &shellSink;
        }
    }
};

TEST(ConfigCodecs, UnknownMessageIds) {
    struct Case {
        const char* kind;
        std::uint32_t id;
        bool answered;  // with the incorrect-version message, link open
        bool closed;
        const char* logLine;
        int level;
    };
    const Case cases[] = {
        {"server", 65547, true, false,
         "Received incorrect message version from Config Editor [1000b]", btl::LOG_LEVEL_WARN},
        {"editor", 65539, false, false, nullptr, 0},
        {"provider", 65637, true, false,
         "Received incorrect message version from Config Provider Client [10065]",
         btl::LOG_LEVEL_WARN},
        {"consumer", 65638, false, false, nullptr, 0},
        {"ftol", 65540, false, true,
         "Unexpected message ID [65540] in CConfigServerFtolCodec::OnIpcDriverReadMsg().",
         btl::LOG_LEVEL_ERROR},
        {"servershell", 65837, false, true,
         "Unexpected message ID [65837] in CConfigServerShellCodec::OnIpcDriverReadMsg().",
         btl::LOG_LEVEL_ERROR},
        {"shell", 65840, false, true,
         "Unexpected message type [65840] in CShellConfigServerCodec::OnIpcDriverReadMsg().",
         btl::LOG_LEVEL_ERROR},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CodecUnderTest t(c.kind);
        t.peer.Send(c.id, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        t.channel.Pump();
        if (c.answered) {
            ASSERT_EQ(1u, t.peer.received.size()) << c.kind;
            EXPECT_EQ(0u, t.peer.received[0].id);
            EXPECT_EQ("01 00", Hex(t.peer.received[0].body));
        } else {
            EXPECT_TRUE(t.peer.received.empty()) << c.kind;
        }
        EXPECT_EQ(c.closed, t.sink->closed) << c.kind;
        EXPECT_EQ(c.closed, t.peer.closed) << c.kind;
        const std::vector<std::string> lines = t.sink->lines;
        EXPECT_EQ(c.closed ? std::vector<std::string>{"Closed"} : std::vector<std::string>{}, lines)
            << c.kind;
        if (c.logLine != nullptr) {
            EXPECT_EQ(std::vector<std::string>{c.logLine}, log.At(c.level)) << c.kind;
        }
    }
}

TEST(ConfigCodecs, PairPingReachesNoSink) {
    CodecUnderTest t("ftol");
    static_cast<cfg::CConfigServerFtolCodec&>(*t.codec).SendPing();
    t.channel.Pump();
    EXPECT_TRUE(t.peer.received.empty());
    EXPECT_TRUE(t.sink->lines.empty());
    EXPECT_FALSE(t.sink->closed);
}

TEST(ConfigCodecs, BodiesThatDoNotDecodeDropOnlyTheirLink) {
    const Bytes absurdXact = Written([](btl::IBTLOutStream& out) {
        out.WriteInt(4);
        out.WriteUInt64(~0ull);
    });
    const Bytes absurdList = Written([](btl::IBTLOutStream& out) {
        out.WriteInt(4);
        out.WriteUInt64(1ull << 62);
    });
    struct Case {
        const char* kind;
        std::uint32_t id;
        Bytes body;
    };
    const Case cases[] = {
        {"server", 65546, Bytes{1, 0, 0}},
        {"server", 65542, absurdXact},
        {"server", 65541, Bytes{1, 0, 0, 0, 200, 0, 0, 0, 'v'}},
        {"editor", 65550, absurdList},
        {"editor", 65540, Bytes{1, 0, 0, 0, 0, 0, 0, 0}},
        {"consumer", 65637, Written([](btl::IBTLOutStream& out) {
             out.WriteInt(0);
             out.WriteUInt64(0);
             out.WriteUInt64(1ull << 40);
         })},
        {"provider", 65638, Bytes{1, 0}},
        {"ftol", 65738, absurdXact},
        {"servershell", 65840, Bytes{1, 0, 0, 0}},
        {"shell", 65837, Bytes{1, 0, 0, 0, 9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CodecUnderTest bad(c.kind);
        CodecUnderTest good(c.kind);
        bad.peer.Send(c.id, c.body);
        bad.channel.Pump();
        good.channel.Pump();
        EXPECT_TRUE(bad.sink->closed) << c.kind << " " << c.id;
        EXPECT_EQ(std::vector<std::string>{"Closed"}, bad.sink->lines) << c.kind << " " << c.id;
        EXPECT_FALSE(good.sink->closed);
        EXPECT_FALSE(log.At(btl::LOG_LEVEL_ERROR).empty());
    }
}

TEST(ConfigCodecs, ReceivedTransactionsAreHandedOver) {
    FakeIpcChannel channel;
    tst::CRecordingEditorSink editorSink;
    tst::CRecordingServerSink serverSink;
    cfg::CConfigEditorCodec editor(&channel.A(), &editorSink);
    cfg::CConfigServerCodec server(&channel.B(), &serverSink);
    cfg::CConfigXact xact;
    tst::BuildSampleConfigXact(xact);
    const std::string before = tst::XactLine(&xact);

    serverSink.keepXacts = true;
    const std::int32_t submit = editor.SubmitConfigChanges("v3", xact, true, -1, "desc");
    const std::int32_t details = editor.RequestConfigChangeDetails(xact);
    channel.Pump();
    serverSink.keepXacts = false;
    editor.ReplaceConfiguration(xact, false, INT64_MAX, "");
    channel.Pump();
    EXPECT_EQ(details, submit + 1);
    ASSERT_EQ(2u, serverSink.kept.size());
    EXPECT_EQ(before, tst::XactLine(serverSink.kept[0].get()));
    EXPECT_EQ(before, tst::XactLine(serverSink.kept[1].get()));
    EXPECT_EQ(before, tst::XactLine(&xact));
    ASSERT_EQ(3u, serverSink.lines.size());
    EXPECT_EQ("SubmitConfigChanges " + std::to_string(submit) + " v3 " + before + " true -1 desc",
              serverSink.lines[0]);

    cfg::CArchiveFileList files;
    files.emplace_back("a.xml", "first");
    editorSink.keepFiles = true;
    server.ArchiveFileList(4, files);
    editor.SendFtolSettings(true, false, "alpha", "beta", 30);
    channel.Pump();
    ASSERT_TRUE(editorSink.files);
    EXPECT_EQ(files, *editorSink.files);
    EXPECT_EQ("SendFtolSettings " + std::to_string(details + 2) + " true false alpha beta 30",
              serverSink.lines.back());
}

}  // namespace
