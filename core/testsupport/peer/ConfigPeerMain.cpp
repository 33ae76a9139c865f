// The other process of the configuration link tests. Each role connects to the test's address,
// runs its side of a fixed conversation through the real codec, records every call its sink
// receives as one line, and writes the lines to <out> when the conversation ends.
//
//   core_config_peer consumer <address> <out>   the Kernel's side of the subscription link
//   core_config_peer editor   <address> <out>   a configuration editor
//   core_config_peer partner  <address> <out>   the connecting partner Configuration Server;
//                                               first tries from 127.0.0.2 and records whether
//                                               that connection was closed on it
//   core_config_peer shell    <address> <out>   the System Manager's side of the shell link
//   core_config_peer hostile  <address> <out>   three editor connections: a truncated logon,
//                                               a transaction with an absurd operation count,
//                                               and a well-formed logon
//
// Exit codes: 0 done, 2 no connection, 4 the conversation did not end in time, 1 bad arguments.

#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/ConfigLinkRecorders.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using namespace nvlcfg;
using namespace nvlcfg::testing;

constexpr std::uint32_t c_connect_ms = 20000;
constexpr std::uint32_t c_conversation_ms = 30000;

void SendRaw(CConfigCodecBase& codec, std::uint32_t id) {
    codec.GetDriver().WriteMsg(nvldata::testing::CRawBodyMsg(id, {}));
}

int Finish(btl::IBTLIpcIO& io, CLineLog& log, const std::string& out, bool ended) {
    WriteLines(out, log.lines);
    io.Close();
    return ended ? 0 : 4;
}

int RunConsumer(btl::IBTLIpcIO& io, const std::string& out) {
    CRecordingConsumerSink sink;
    CConfigConsumerCodec codec(&io, &sink);
    int publishes = 0;
    sink.react = [&](const std::string& line) {
        if (line.rfind("Publish", 0) == 0 && ++publishes == 2) {
            SendRaw(codec, cfgmsg::CPublishMsg::c_msgId);  // sent the wrong way
        } else if (line.rfind("VersionIncorrect", 0) == 0) {
            codec.Unsubscribe(SubscrKernel, "Kernel");
        }
    };
    codec.Subscribe(SubscrKernel, "Kernel");
    const bool ended = PumpUntil(
        io, [&] { return sink.closed; }, c_conversation_ms);
    return Finish(io, sink, out, ended);
}

int RunEditor(btl::IBTLIpcIO& io, const std::string& out) {
    CRecordingEditorSink sink;
    CConfigEditorCodec codec(&io, &sink);
    CConfigXact sample;
    BuildSampleConfigXact(sample);
    CConfigXact small;
    small.BeginAdd(Handler, "Only");
    small.EndEdit(Handler);
    bool done = false;
    sink.react = [&](const std::string& line) {
        if (line.rfind("LogonChallenge", 0) == 0) {
            const std::int32_t challengeId = std::stoi(line.substr(line.find(' ') + 1));
            codec.SendChallengeResponse(challengeId, "alice", "response");
        } else if (line.rfind("LogonSuccess", 0) == 0) {
            codec.RequestConfiguration(true, false, true);
            codec.SubmitConfigChanges("v1", sample, true, 1700000000, "changes");
            codec.ReplaceConfiguration(small, false, INT64_MAX, "whole");
            codec.ApplyConfiguration(1700000100);
            codec.RequestNamedConfiguration("arch1.xml");
            codec.ReleaseConfigurationLock(true);
            codec.RequestArchiveFileList();
            codec.CancelScheduledConfiguration();
            codec.RequestFtolSettings();
            codec.SendFtolSettings(true, true, "alpha", "beta", 30);
            codec.UpdatePassword("alice", "c2FsdA==", "aGFzaA==", "", true);
            codec.UpdateSecuritySettings("<security/>");
            codec.RequestConfigChangeDetails(sample);
        } else if (line.rfind("ConfigChangeDetails", 0) == 0) {
            SendRaw(codec, cfgmsg::CConfigLogonSuccessMsg::c_msgId);  // an answer, sent back
        } else if (line.rfind("VersionIncorrect", 0) == 0) {
            done = true;
        }
    };
    codec.Logon("alice");
    const bool ended = PumpUntil(
        io, [&] { return done || sink.closed; }, c_conversation_ms);
    return Finish(io, sink, out, ended && done);
}

// Connects from 127.0.0.2 to the test's port and waits for the test to close the connection.
std::string TryFromOtherAddress(const std::string& address) {
    const std::uint16_t port =
        static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "other address: no socket";
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    std::string result = "other address: not refused";
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        result = "other address: no connection";
    } else {
        // Something the sink would see if the codec were built.
        const unsigned char signatureAndFrame[] = "BTLIpcMsgDriverEx Version 1.0";
        (void)!write(fd, signatureAndFrame, 29);
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        if (poll(&p, 1, 10000) == 1 && read(fd, &byte, 1) == 0) result = "other address: closed";
    }
    close(fd);
    return result;
}

int RunPartner(const std::string& address, const std::string& out) {
    const std::string other = TryFromOtherAddress(address);
    std::unique_ptr<btl::IBTLIpcIO> io = nvldata::testing::ConnectLx(address, c_connect_ms);
    if (!io) return 2;
    CRecordingFtolSink sink;
    sink.lines.push_back(other);
    CConfigServerFtolCodec codec(io.get(), &sink);
    CConfigXact sample;
    BuildSampleConfigXact(sample);
    sink.react = [&](const std::string& line) {
        if (line.rfind("FtolServerInfo", 0) == 0) {
            codec.FtolAckServerInfo();
            codec.SendActiveConfiguration(sample, "active");
        } else if (line.rfind("AckActiveConfiguration", 0) == 0) {
            codec.SendScheduledConfiguration(CConfigXact(), 0, "none", true);
        } else if (line.rfind("NakActiveConfiguration", 0) == 0) {
            codec.SendPing();
            codec.RequestActiveConfig();
        } else if (line.rfind("ActiveConfiguration", 0) == 0) {
            SendRaw(codec, cfgmsg::CConfigurationDetailsMsg::c_msgId);  // an editor message
        }
    };
    codec.FtolRequestServerInfo("partner B");
    const bool ended = PumpUntil(
        *io, [&] { return sink.closed; }, c_conversation_ms);
    return Finish(*io, sink, out, ended);
}

int RunShell(btl::IBTLIpcIO& io, const std::string& out) {
    CRecordingShellSink sink;
    CShellConfigServerCodec codec(&io, &sink);
    sink.react = [&](const std::string& line) {
        if (line.rfind("RequestKernelRestart", 0) == 0) {
            const std::int32_t id = std::stoi(line.substr(line.find(' ') + 1));
            codec.NakKernelRestart(id, "not now");
            codec.FtolStateChange(true);
        } else if (line.rfind("NakFtolStateChange", 0) == 0) {
            SendRaw(codec, cfgmsg::CRequestKernelRestartMsg::c_msgId);  // the server's own
        }
    };
    const bool ended = PumpUntil(
        io, [&] { return sink.closed; }, c_conversation_ms);
    return Finish(io, sink, out, ended);
}

// A driver sink that only notices the link closing.
struct CCloseWatch : btl::IBTLIpcMsgDriverExSink {
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { closed = true; }
    bool closed = false;
};

int RunHostile(const std::string& address, const std::string& out) {
    std::unique_ptr<btl::IBTLIpcIO> truncated = nvldata::testing::ConnectLx(address, c_connect_ms);
    std::unique_ptr<btl::IBTLIpcIO> absurd = nvldata::testing::ConnectLx(address, c_connect_ms);
    std::unique_ptr<btl::IBTLIpcIO> good = nvldata::testing::ConnectLx(address, c_connect_ms);
    if (!truncated || !absurd || !good) return 2;
    CCloseWatch truncatedWatch;
    CCloseWatch absurdWatch;
    btl::BTLIpcMsgDriverEx truncatedDriver(truncated.get(), btl::eWriteImmediate, &truncatedWatch,
                                           16);
    btl::BTLIpcMsgDriverEx absurdDriver(absurd.get(), btl::eWriteImmediate, &absurdWatch, 16);
    CRecordingEditorSink sink;
    CConfigEditorCodec codec(good.get(), &sink);

    // A logon whose user name is announced longer than the body.
    truncatedDriver.WriteMsg(nvldata::testing::CRawBodyMsg(
        cfgmsg::CGuiLogonMsg::c_msgId, {1, 0, 0, 0, 50, 0, 0, 0, 'b', 'o', 'b'}));
    // A submitted transaction that announces 2^62 operations.
    absurdDriver.WriteMsg(
        nvldata::testing::CRawBodyMsg(cfgmsg::CSubmitConfigChangesMsg::c_msgId,
                                      {2, 0, 0, 0, 1, 0, 0, 0, 'v', 0, 0, 0, 0, 0, 0, 0, 0x40, 7}));
    codec.Logon("carol");
    const bool ended = PumpAllUntil(
        {truncated.get(), absurd.get(), good.get()},
        [&] { return truncatedWatch.closed && absurdWatch.closed && !sink.lines.empty(); },
        c_conversation_ms);
    sink.lines.insert(sink.lines.begin(),
                      {std::string("truncated closed: ") + Flag(truncatedWatch.closed),
                       std::string("absurd closed: ") + Flag(absurdWatch.closed)});
    return Finish(*good, sink, out, ended);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: core_config_peer <role> <address> <out>\n");
        return 1;
    }
    const std::string role = argv[1];
    const std::string address = argv[2];
    const std::string out = argv[3];
    if (role == "partner") return RunPartner(address, out);
    if (role == "hostile") return RunHostile(address, out);
    std::unique_ptr<btl::IBTLIpcIO> io = nvldata::testing::ConnectLx(address, c_connect_ms);
    if (!io) return 2;
    if (role == "consumer") return RunConsumer(*io, out);
    if (role == "editor") return RunEditor(*io, out);
    if (role == "shell") return RunShell(*io, out);
    return 1;
}
