// Each configuration link between two processes: this process plays the Configuration Server's
// side, core_config_peer the Kernel, an editor, the partner server or the System Manager. Both
// sides record every call their sinks receive; the conversations cover every message of each
// link, an unknown message ID, and (on the pair link) a connection from another address.

#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/ConfigLinkRecorders.h>

#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <Brantel/BTLIpcSocket.h>

#include <gtest/gtest.h>

namespace {

using namespace nvlcfg;
using namespace nvlcfg::testing;
using plexaro::testing::ChildProcess;
using plexaro::testing::TempInstallation;

constexpr std::uint32_t c_accept_ms = 20000;
constexpr std::uint32_t c_conversation_ms = 30000;
constexpr auto c_exit = std::chrono::seconds(40);
const std::string c_peer = PLEXARO_CONFIG_PEER;

std::int32_t IdOf(const std::string& line) {
    return std::stoi(line.substr(line.find(' ') + 1));
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// A TCP listener on a port the kernel picks, and its address.
struct TcpListener {
    CTestListener listener{"tcp:127.0.0.1:0"};
    std::string Address() {
        auto& acceptor = static_cast<btl::BTLIpcSocketAcceptor&>(listener.Acceptor());
        return "tcp:127.0.0.1:" + std::to_string(acceptor.GetBoundPort());
    }
};

void BuildSmallXact(CConfigXact& xact) {
    xact.BeginAdd(Handler, "Only");
    xact.EndEdit(Handler);
}

TEST(ConfigLinkProcesses, SubscriptionPublishesImageAndUpdate) {
    TempInstallation install;
    TcpListener tcp;
    ASSERT_TRUE(tcp.listener.IsListening());
    const std::string out = install.Path("consumer.lines").string();
    ChildProcess peer(c_peer, {c_peer, "consumer", tcp.Address(), out});
    std::unique_ptr<btl::IBTLIpcIO> io = tcp.listener.Accept(c_accept_ms);
    ASSERT_TRUE(io);

    CConfigXact image;
    BuildSampleConfigXact(image);
    CConfigXact update;
    update.BeginEdit(Handler, "H1");
    update.EditProperty(17u, std::int32_t{4});
    update.BeginEdit(RecordSet, "RS");
    update.Remove(Field, "BID");
    update.BeginAdd(Field, "MID");
    update.EditProperty(0u, "mid price");
    update.EndEdit(Field);
    update.EndEdit(RecordSet);
    update.EndEdit(Handler);
    CImageNotificationList notes;
    notes.emplace_back("Handlers", 1);
    notes.emplace_back("Records", -2);
    notes.emplace_back("Fields", 3);

    CRecordingProviderSink sink;
    CConfigProviderCodec codec(io.get(), &sink);
    bool unsubscribed = false;
    sink.react = [&](const std::string& line) {
        if (line == "Subscribe 1 Kernel") {
            codec.Publish(PublishImage, image, nullptr);
            // A provider's message sent to the consumer is ignored there.
            codec.GetDriver().WriteMsg(nvldata::testing::CRawBodyMsg(65638, {}));
            codec.Publish(PublishUpdate, update, &notes);
        } else if (StartsWith(line, "Unsubscribe")) {
            unsubscribed = true;
        }
    };
    ASSERT_TRUE(PumpUntil(
        *io, [&] { return unsubscribed; }, c_conversation_ms));
    io->Close();
    ASSERT_EQ(peer.Wait(c_exit), 0);

    EXPECT_EQ((std::vector<std::string>{"Subscribe 1 Kernel", "Unsubscribe 1 Kernel"}), sink.lines);
    EXPECT_EQ((std::vector<std::string>{
                  "Publish 0 " + XactLine(&image) + " notes:",
                  "Publish 1 " + XactLine(&update) + " notes: Handlers=1 Records=-2 Fields=3",
                  "VersionIncorrect 1", "Closed"}),
              ReadLines(out));
}

TEST(ConfigLinkProcesses, EditorConversation) {
    TempInstallation install;
    TcpListener tcp;
    ASSERT_TRUE(tcp.listener.IsListening());
    const std::string out = install.Path("editor.lines").string();
    ChildProcess peer(c_peer, {c_peer, "editor", tcp.Address(), out});
    std::unique_ptr<btl::IBTLIpcIO> io = tcp.listener.Accept(c_accept_ms);
    ASSERT_TRUE(io);

    CConfigXact sample;
    BuildSampleConfigXact(sample);
    CConfigXact small;
    BuildSmallXact(small);
    CArchiveFileList files;
    files.emplace_back("arch1.xml", "Monday");
    files.emplace_back("arch2.xml", "");

    CRecordingServerSink sink;
    CConfigServerCodec codec(io.get(), &sink);
    sink.react = [&](const std::string& line) {
        const auto is = [&](const char* prefix) { return StartsWith(line, prefix); };
        if (is("Closed")) return;
        const std::int32_t id = IdOf(line);
        if (is("GuiLogon")) codec.SendLogonChallenge(id, "alice", "salt", "challenge");
        if (is("LogonResponse")) codec.LogonSuccess(id, "alice");
        if (is("RequestConfiguration ")) codec.ConfigurationDetails(id, "ver7", sample);
        if (is("SubmitConfigChanges")) {
            codec.ConfigUpdateSuccess(id, "ok");
            codec.OtherUserEdit("bob");
        }
        if (is("ReplaceConfiguration")) codec.Failure(id, EditorFailureCode{5}, "locked");
        if (is("ApplyConfiguration")) codec.ApplyConfigSuccess(id);
        if (is("RequestNamedConfiguration")) codec.ConfigurationDetails(id, "ARCHIVED_FILE", small);
        if (is("ReleaseLock")) codec.LockReleased(id);
        if (is("RequestArchiveList")) codec.ArchiveFileList(id, files);
        if (is("CancelScheduled")) codec.ScheduledCancelled(id);
        if (is("RequestFtolSettings"))
            codec.FtolSettings(id, true, false, "alpha", "beta", 30, true);
        if (is("SendFtolSettings")) codec.FtolSettingsUpdated(id);
        if (is("UpdatePassword")) codec.PasswordUpdated(id);
        if (is("UpdateSecuritySettings")) codec.SecuritySettingsUpdated(id);
        if (is("RequestConfigChangeDetails")) codec.ConfigChangeDetails(id, "2 changes", "second");
    };
    ASSERT_TRUE(PumpUntil(
        *io, [&] { return sink.closed; }, c_conversation_ms));
    ASSERT_EQ(peer.Wait(c_exit), 0);

    const std::string s = XactLine(&sample);
    const std::string o = XactLine(&small);
    EXPECT_EQ((std::vector<std::string>{
                  "GuiLogon 1 alice",
                  "LogonResponse 2 1 alice response",
                  "RequestConfiguration 3 true false true",
                  "SubmitConfigChanges 4 v1 " + s + " true 1700000000 changes",
                  "ReplaceConfiguration 5 " + o + " false 9223372036854775807 whole",
                  "ApplyConfiguration 6 1700000100",
                  "RequestNamedConfiguration 7 arch1.xml",
                  "ReleaseLock 8 true",
                  "RequestArchiveList 9",
                  "CancelScheduled 10",
                  "RequestFtolSettings 11",
                  "SendFtolSettings 12 true true alpha beta 30",
                  "UpdatePassword 13 alice c2FsdA== aGFzaA== [] true",
                  "UpdateSecuritySettings 14 <security/>",
                  "RequestConfigChangeDetails 15 " + s,
                  "Closed",
              }),
              sink.lines);
    EXPECT_EQ((std::vector<std::string>{
                  "LogonChallenge 1 alice salt challenge",
                  "LogonSuccess 2 alice",
                  "ConfigurationDetails 3 ver7 " + s,
                  "ConfigUpdateSuccess 4 ok",
                  "OtherUserEdit bob",
                  "Failure 5 5 locked",
                  "ConfigApplySuccess 6",
                  "ConfigurationDetails 7 ARCHIVED_FILE " + o,
                  "LockReleased 8",
                  "ArchiveFileList 9 arch1.xml:Monday arch2.xml:",
                  "ScheduledCancelled 10",
                  "FtolSettings 11 true false alpha beta 30 true",
                  "FtolSettingsUpdated 12",
                  "PasswordUpdated 13",
                  "SecuritySettingsUpdated 14",
                  "ConfigChangeDetails 15 2 changes second",
                  "VersionIncorrect 1",
              }),
              ReadLines(out));
}

TEST(ConfigLinkProcesses, PairLinkAcceptsOnlyThePartner) {
    TempInstallation install;
    TcpListener tcp;
    ASSERT_TRUE(tcp.listener.IsListening());
    const std::string out = install.Path("partner.lines").string();
    ChildProcess peer(c_peer, {c_peer, "partner", tcp.Address(), out});

    CRecordingFtolSink sink;
    std::unique_ptr<btl::IBTLIpcIO> io;
    int refused = 0;
    while (!io) {
        std::unique_ptr<btl::IBTLIpcIO> accepted = tcp.listener.Accept(c_accept_ms);
        ASSERT_TRUE(accepted);
        if (CConfigServerFtolCodec::AcceptFromPartner(*accepted, "127.0.0.1")) {
            io = std::move(accepted);
        } else {
            ++refused;
        }
    }
    EXPECT_EQ(1, refused);

    CConfigXact sample;
    BuildSampleConfigXact(sample);
    CConfigXact small;
    BuildSmallXact(small);
    CConfigServerFtolCodec codec(io.get(), &sink);
    std::int32_t mine = 0;
    sink.react = [&](const std::string& line) {
        if (StartsWith(line, "FtolRequestServerInfo")) codec.FtolSendServerInfo("server A");
        if (StartsWith(line, "ActiveConfiguration")) codec.AckActiveConfiguration(IdOf(line));
        if (StartsWith(line, "ScheduledConfiguration")) {
            codec.NakActiveConfiguration(IdOf(line), "no schedule");
        }
        if (line == "RequestActiveConfig") mine = codec.SendActiveConfiguration(small, "mine");
    };
    ASSERT_TRUE(PumpUntil(
        *io, [&] { return sink.closed; }, c_conversation_ms));
    ASSERT_EQ(peer.Wait(c_exit), 0);

    EXPECT_EQ((std::vector<std::string>{"FtolRequestServerInfo partner B", "FtolAckServerInfo",
                                        "ActiveConfiguration 1 " + XactLine(&sample) + " active",
                                        "ScheduledConfiguration 2 {} 0 none true",
                                        "RequestActiveConfig", "Closed"}),
              sink.lines);
    EXPECT_EQ((std::vector<std::string>{
                  "other address: closed", "FtolServerInfo server A", "AckActiveConfiguration 1",
                  "NakActiveConfiguration 2 no schedule",
                  "ActiveConfiguration " + std::to_string(mine) + " " + XactLine(&small) + " mine",
                  "Closed"}),
              ReadLines(out));
}

TEST(ConfigLinkProcesses, ShellLinkRequestsAndRefusals) {
    TempInstallation install;
    const std::string address = "lx:localhost:cnfshltest";
    CTestListener listener(address);
    ASSERT_TRUE(listener.IsListening());
    const std::string out = install.Path("shell.lines").string();
    ChildProcess peer(c_peer, {c_peer, "shell", address, out});
    std::unique_ptr<btl::IBTLIpcIO> io = listener.Accept(c_accept_ms);
    ASSERT_TRUE(io);

    CRecordingServerShellSink sink;
    CConfigServerShellCodec codec(io.get(), &sink);
    sink.react = [&](const std::string& line) {
        if (StartsWith(line, "FtolStateChange")) codec.NakFtolStateChange(IdOf(line), "busy");
    };
    const std::int32_t restart = codec.RequestKernelRestart("cfg change");
    ASSERT_TRUE(PumpUntil(
        *io, [&] { return sink.closed; }, c_conversation_ms));
    ASSERT_EQ(peer.Wait(c_exit), 0);

    EXPECT_EQ((std::vector<std::string>{"NakKernelRestart " + std::to_string(restart) + " not now",
                                        "FtolStateChange 1 true", "Closed"}),
              sink.lines);
    EXPECT_EQ(
        (std::vector<std::string>{"RequestKernelRestart " + std::to_string(restart) + " cfg change",
                                  "NakFtolStateChange 1 busy", "Closed"}),
        ReadLines(out));
}

TEST(ConfigLinkProcesses, BodiesThatDoNotDecodeDropOnlyTheirLink) {
    TempInstallation install;
    TcpListener tcp;
    ASSERT_TRUE(tcp.listener.IsListening());
    const std::string out = install.Path("hostile.lines").string();
    ChildProcess peer(c_peer, {c_peer, "hostile", tcp.Address(), out});
    std::vector<std::unique_ptr<btl::IBTLIpcIO>> ios;
    for (int k = 0; k < 3; ++k) {
        ios.push_back(tcp.listener.Accept(c_accept_ms));
        ASSERT_TRUE(ios.back());
    }
    CRecordingServerSink sinks[3];
    std::vector<std::unique_ptr<CConfigServerCodec>> codecs;
    for (int k = 0; k < 3; ++k) {
        codecs.push_back(std::make_unique<CConfigServerCodec>(ios[k].get(), &sinks[k]));
    }
    sinks[2].react = [&](const std::string& line) {
        if (StartsWith(line, "GuiLogon"))
            codecs[2]->SendLogonChallenge(IdOf(line), "carol", "s", "c");
    };
    const std::vector<btl::IBTLIpcIO*> all = {ios[0].get(), ios[1].get(), ios[2].get()};
    ASSERT_TRUE(PumpAllUntil(
        all, [&] { return sinks[0].closed && sinks[1].closed && sinks[2].closed; },
        c_conversation_ms));
    ASSERT_EQ(peer.Wait(c_exit), 0);

    EXPECT_EQ(std::vector<std::string>{"Closed"}, sinks[0].lines);
    EXPECT_EQ(std::vector<std::string>{"Closed"}, sinks[1].lines);
    ASSERT_EQ(2u, sinks[2].lines.size());
    EXPECT_TRUE(StartsWith(sinks[2].lines[0], "GuiLogon "));
    EXPECT_EQ((std::vector<std::string>{
                  "truncated closed: true", "absurd closed: true",
                  "LogonChallenge " + std::to_string(IdOf(sinks[2].lines[0])) + " carol s c"}),
              ReadLines(out));
}

}  // namespace
