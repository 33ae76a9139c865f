// An Ovrel handler for the feedback link tests: joins a router over a local channel as handler
// <id> and talks to handler <peer>.
//
//   core_ovrel_peer sender   <address> <id> <peer> <log folder>
//   core_ovrel_peer receiver <address> <id> <peer> <record file>
//
// The sender connects (reply false), waits for the receiver's reply, sends every feedback
// message, then a message of the unknown ID 70000 and the handler-gone notice (ID 1), and waits
// for the receiver's second connect reply. The receiver answers a connect without the reply
// flag, writes one line per sink call to <record file>, and after the handler-gone notice
// connects once more and ends. The sender's log (protocol logging on) holds the receiver's
// incorrect-version answer. Exit codes: 0 done, 2 no link, 4 time ran out, 5 the link closed.

#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <PlexaroCore/OvrelCodec.h>

#include <Brantel/BTLLogging.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nvldata::testing::CHelloMsg;
using nvldata::testing::ConnectLx;
using nvldata::testing::CRawBodyMsg;
using nvldata::testing::PumpIo;

constexpr auto c_runTimeout = std::chrono::seconds(60);

class CRecordingSink : public ovrel::IOvrelResponseSink {
public:
    void OnReadyToWrite() override {}
    void OnPeerDisconnected(std::int32_t id) override {
        Line() << "gone " << id;
        gone = true;
    }
    void OnClosed() override { closed = true; }
    void OnOvrelConnect(std::int32_t sender, bool reply) override {
        Line() << "connect " << sender << " " << reply;
        if (reply) ++replies;
        if (!reply && codec != nullptr) codec->SendConnect(sender, true);
    }
    void OnOvrelContributionState(std::int32_t sender, ovrel::EOutputHandlerState state) override {
        Line() << "state " << sender << " " << state;
    }
    void OnOvrelACK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                    int value, bool flag) override {
        Line() << "ack " << sender << " " << record << " " << sequence << " " << value << " "
               << flag;
    }
    void OnOvrelThrottle(std::int32_t sender, const std::string& record, std::int32_t sequence,
                         int v1, int v2, int v3, int v4, int v5) override {
        Line() << "throttle " << sender << " " << record << " " << sequence << " " << v1 << " "
               << v2 << " " << v3 << " " << v4 << " " << v5;
    }
    void OnOvrelNAK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                    int code) override {
        Line() << "nak " << sender << " " << record << " " << sequence << " " << code;
    }
    void OnOvrelInputStatus(std::int32_t sender, const ovrel::COvrelStatusData& data,
                            bool flag) override {
        auto& line = Line() << "input " << sender << " " << data.name;
        for (std::uint64_t counter : data.counters) line << " " << counter;
        line << " " << flag;
    }
    void OnOvrelOutputStatus(std::int32_t sender, const ovrel::COvrelStatusPage& page) override {
        auto& line = Line() << "output " << sender << " " << page.lines.size();
        for (const std::string& text : page.lines) line << " [" << text << "]";
    }

    std::ostringstream& Line() {
        if (m_any) m_text << "\n";
        m_any = true;
        return m_text;
    }
    std::string Text() const { return m_text.str() + "\n"; }

    ovrel::COvrelResponderCodec* codec = nullptr;
    bool gone = false;
    bool closed = false;
    int replies = 0;

private:
    std::ostringstream m_text;
    bool m_any = false;
};

int Run(const std::vector<std::string>& args) {
    const bool sender = args[0] == "sender";
    const std::int32_t id = std::stoi(args[2]);
    const std::int32_t peer = std::stoi(args[3]);
    if (sender) {
        btl::InitializeLoggingDir("OvrelSender", false, args[4].c_str(), false, false);
        btl::SetProtoLogging(true);
    }
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(args[1], 20000);
    if (!io) return 2;
    CRecordingSink sink;
    ovrel::COvrelResponderCodec codec(io.get(), &sink);
    sink.codec = &codec;
    codec.GetDriver().WriteMsg(CHelloMsg(id));
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    auto pumpUntil = [&](auto done) {
        while (!done() && !sink.closed && std::chrono::steady_clock::now() < deadline)
            PumpIo(*io, 50);
        return done();
    };

    if (!sender) {
        const bool done = pumpUntil([&] { return sink.gone; });
        if (done) codec.SendConnect(peer, true);
        std::ofstream(args[4], std::ios::binary | std::ios::trunc) << sink.Text();
        pumpUntil([&] {
            btl::BTLIpcMsgDriverExMetrics metrics{};
            codec.GetDriver().GetMetrics(metrics);
            return metrics.nWriteQueueSize == 0;
        });
        return done ? 0 : (sink.closed ? 5 : 4);
    }

    // The receiver may join after us: repeat the connect until it answers.
    while (sink.replies == 0 && !sink.closed && std::chrono::steady_clock::now() < deadline) {
        codec.SendConnect(peer, false);
        const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        pumpUntil([&] { return sink.replies > 0 || std::chrono::steady_clock::now() > retry; });
    }
    if (sink.replies == 0) return sink.closed ? 5 : 4;
    codec.SendContributionState(peer, ovrel::eStopRequested);
    codec.SendACK(peer, "R", 5, 7, true);
    codec.SendThrottle(peer, "R", 5, 1, 2, 3, 4, 5);
    codec.SendNAK(peer, "S", 6, 9);
    ovrel::COvrelStatusData data;
    data.name = "input";
    for (int k = 0; k < 6; ++k) data.counters[k] = 10u + static_cast<unsigned>(k);
    codec.SendStatusData(peer, data, true);
    ovrel::COvrelStatusPage page;
    page.lines = {"line one", "", "line three"};
    codec.SendStatusPage(peer, page);
    codec.SendStatusPage(peer, ovrel::COvrelStatusPage());
    // Unknown ID 70000 and the handler-gone notice, each framed to the receiver (IDs below 128
    // pack into one byte).
    const unsigned char frame = static_cast<unsigned char>(0x80 | peer);
    codec.GetDriver().WriteMsg(CRawBodyMsg(70000, {0x81, frame, 0x80}));
    codec.GetDriver().WriteMsg(CRawBodyMsg(1, {0x81, frame, 0x80}));
    const int before = sink.replies;
    const bool done = pumpUntil([&] { return sink.replies > before; });
    return done ? 0 : (sink.closed ? 5 : 4);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 5 && (args[0] == "sender" || args[0] == "receiver")) return Run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core_ovrel_peer: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: core_ovrel_peer sender|receiver ...\n");
    return 1;
}
