// A status provider or subscriber process for the status link tests and benchmark: joins a
// router over a local channel and plays one end of the status links.
//
//   core_status_peer provider <address> <id> <subscribers> <victims> <rounds> <seed> <sections>
//                             <leaves> <subscribed sections> <dump>
//   core_status_peer subscriber <address> <id> <provider id> <dump>
//   core_status_peer rawsender <address> <id> <subscribers> <count> <body bytes>
//   core_status_peer rawsink <address> <id> <count> <sender id>
//
// The provider builds a CStatusSource tree, answers readiness, logons (the challenge response
// "response" is accepted) and subscriptions (the root's path [1] subscribes the first
// <subscribed sections> sections, 0 all), then, once every listed subscriber has subscribed,
// applies <rounds> changes while it drains its tracker at the pace of the link, and ends every
// subscription with a subscription response whose flag is false. A subscriber listed in <victims>
// gets a status transaction with an unknown operation kind instead of its image. <dump> receives
// the provider's tree or the subscriber's replica. A negative <rounds> applies that many value
// edits only. Both print their counts and the monotonic clock (ns) where the run started (provider)
// or ended (subscriber), so that a driver can time the whole trip.
//
// The raw pair is the baseline of the status benchmark: the framed driver alone, carrying
// <count> bodies of <body bytes> framed to the subscribers through the router, counted by each
// sink.
//
// Exit codes: 0 done, 2 no link, 4 time ran out, 5 the link closed first, 1 bad arguments.

#include <PlexaroCoreTesting/StatusTestSupport.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusXactApplicator.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nvlstatus;
using nvldata::testing::CHelloMsg;
using nvldata::testing::ConnectLx;
using nvldata::testing::PumpIo;
using nvlstatus::testing::CStatusSource;
using nvlstatus::testing::DumpStatusTree;

constexpr std::uint32_t c_connectTimeout_ms = 20000;
constexpr auto c_runTimeout = std::chrono::seconds(120);

long long NowNs(std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::vector<std::int32_t> ParseIds(const std::string& text) {
    std::vector<std::int32_t> ids;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty() && item != "-") ids.push_back(std::stoi(item));
    return ids;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::size_t WriteQueueSize(btl::BTLIpcMsgDriverEx& driver) {
    btl::BTLIpcMsgDriverExMetrics metrics{};
    driver.GetMetrics(metrics);
    return metrics.nWriteQueueSize;
}

// A provider-send message whose transaction holds an operation kind no reader accepts.
class CBadXactMsg : public CStatusMsgBase {
public:
    explicit CBadXactMsg(std::int32_t recipient) : CStatusMsgBase(recipient) {}
    std::uint32_t GetMsgId() const override { return id_ProviderSend; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteUInt(99);
        out.WriteUInt(CStatusXact::op_EndOfXact);
    }
};

class CProvider : public IStatusProviderStatusDataSink {
public:
    CProvider(btl::IBTLIpcIO* io, std::vector<std::int32_t> subscribers,
              std::vector<std::int32_t> victims, std::uint32_t seed, std::size_t sections,
              std::size_t leaves, std::size_t subscribedSections)
        : m_source(seed, sections, leaves),
          m_codec(io, this),
          m_expected(std::move(subscribers)),
          m_victims(std::move(victims)),
          m_subscribedSections(subscribedSections) {
        m_source.SetSender([this](const nvldata::CRecipients& recipients, const CStatusXact& xact) {
            m_codec.Send(recipients, xact);
        });
    }

    CStatusCodecBase& Codec() { return m_codec; }
    CStatusSource& Source() { return m_source; }
    bool AllSubscribed() const { return m_subscribed.size() == m_expected.size(); }
    bool IsClosed() const { return m_closed; }

    void EndSubscriptions() {
        const HierarchyItemID root{1};
        for (std::int32_t subscriber : m_subscribed)
            m_codec.SubscriptionRequestOK(nvldata::CRecipients{&subscriber, 1}, root, false);
    }

    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override { m_closed = true; }
    void OnStatusSubscriberReady(std::int32_t sender, bool ready) override {
        if (!ready) m_codec.StatusProviderReady(sender, true);
    }
    void OnStatusSubscriberLogon(std::int32_t sender, const std::string& user) override {
        m_codec.LogonChallenge(sender, user, "salt", "challenge");
    }
    void OnStatusSubscriberChallengeResponse(std::int32_t sender, std::int32_t, const std::string&,
                                             const std::string& response) override {
        const bool accepted = response == "response";
        m_codec.LogonResult(sender, accepted, accepted);
    }
    void OnStatusDataSubscription(std::int32_t sender, HierarchyItemID& path, bool open,
                                  bool) override {
        if (!open) return;
        if (path != HierarchyItemID{1}) throw CSubItemNotExistException();
        if (std::find(m_victims.begin(), m_victims.end(), sender) != m_victims.end()) {
            m_codec.GetDriver().WriteMsg(CBadXactMsg(sender));
        } else {
            m_source.Subscribe(sender, m_subscribedSections);
            m_codec.Send(nvldata::CRecipients{&sender, 1}, m_source.BuildImage(sender));
            m_codec.SubscriptionRequestOK(nvldata::CRecipients{&sender, 1}, path, true);
        }
        if (std::find(m_expected.begin(), m_expected.end(), sender) != m_expected.end())
            m_subscribed.insert(sender);
    }
    void OnStatusSubItemsRequest(std::int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                                   const CCommandTarget&) override {}
    void OnFTOLActivate() override {}

private:
    CStatusSource m_source;
    CStatusProviderStatusDataCodec m_codec;
    std::vector<std::int32_t> m_expected;
    std::vector<std::int32_t> m_victims;
    std::size_t m_subscribedSections;
    std::set<std::int32_t> m_subscribed;
    bool m_closed = false;
};

int RunProvider(const std::vector<std::string>& args) {
    const std::string& address = args[1];
    const std::int32_t id = std::stoi(args[2]);
    const std::int64_t roundsArg = std::stoll(args[5]);
    const bool editsOnly = roundsArg < 0;
    const std::int64_t rounds = editsOnly ? -roundsArg : roundsArg;
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(address, c_connectTimeout_ms);
    if (!io) return 2;
    CProvider provider(io.get(), ParseIds(args[3]), ParseIds(args[4]),
                       static_cast<std::uint32_t>(std::stoul(args[6])), std::stoul(args[7]),
                       std::stoul(args[8]), std::stoul(args[9]));
    btl::BTLIpcMsgDriverEx& driver = provider.Codec().GetDriver();
    driver.WriteMsg(CHelloMsg(id));
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    auto timedOut = [&] { return std::chrono::steady_clock::now() > deadline; };
    while (!provider.AllSubscribed() && !provider.IsClosed() && !timedOut()) PumpIo(*io, 50);
    if (!provider.AllSubscribed()) return provider.IsClosed() ? 5 : 4;

    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t round = 0; round < rounds && !provider.IsClosed() && !timedOut(); ++round) {
        provider.Source().Change(static_cast<std::uint64_t>(round), editsOnly);
        // Drain at the pace of the link: keep the driver's queue short.
        while (WriteQueueSize(driver) < 64 * 1024 && provider.Source().DrainOne()) {
        }
        if (round % 64 == 0) PumpIo(*io, 0);
    }
    while (!provider.IsClosed() && !timedOut()) {
        bool drained = false;
        while (WriteQueueSize(driver) < 64 * 1024)
            if (!provider.Source().DrainOne()) {
                drained = true;
                break;
            }
        if (drained && WriteQueueSize(driver) == 0) break;
        PumpIo(*io, 10);
    }
    provider.EndSubscriptions();
    while (!provider.IsClosed() && WriteQueueSize(driver) != 0 && !timedOut()) PumpIo(*io, 50);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    WriteText(args[10], DumpStatusTree(*provider.Source().Manager().GetStatusRoot()));
    std::printf("provider: %llu edits sent in %.3f s, start_ns %lld\n",
                static_cast<unsigned long long>(provider.Source().GetEditsSent()), seconds,
                static_cast<long long>(NowNs(start)));
    return provider.IsClosed() ? 5 : (timedOut() ? 4 : 0);
}

class CSubscriber : public IStatusSubscriberStatusDataSink {
public:
    CSubscriber(btl::IBTLIpcIO* io, std::int32_t provider)
        : m_codec(io, this), m_provider(provider) {
        m_replica.SetStatusRoot(
            new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, m_replica.GetNotifier()));
    }

    CStatusSubscriberStatusDataCodec& Codec() { return m_codec; }
    const CStatusDataItem& Replica() const { return *m_replica.GetStatusRoot(); }
    bool IsDone() const { return m_done; }
    bool IsClosed() const { return m_closed; }
    std::uint64_t GetTransactions() const { return m_transactions; }
    std::int32_t GetChallengeId() const { return m_challengeId; }

    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override { m_closed = true; }
    void OnStatusProviderReady(std::int32_t sender, bool ready) override {
        if (ready && sender == m_provider) m_codec.Logon(m_provider, "operator");
    }
    void OnLogonChallenge(std::int32_t, std::int32_t challengeId, const std::string& user,
                          const std::string& text1, const std::string& text2) override {
        m_challengeId = challengeId;
        if (text1 == "salt" && text2 == "challenge")
            m_codec.SendChallengeResponse(m_provider, challengeId, user, "response");
    }
    void OnLogonResult(std::int32_t, bool accepted, bool) override {
        if (accepted) m_codec.OpenStatusDataSubscription(m_provider, HierarchyItemID{1}, false);
    }
    void OnSend(std::int32_t, const CStatusXact& xact) override {
        CStatusXactApplicator applicator(*m_replica.GetStatusRoot());
        xact.Apply(&applicator);
        ++m_transactions;
    }
    void OnSubscriptionResponse(std::uint32_t, bool) override {}
    void OnSubscriptionResponse(HierarchyItemID&, bool flag) override {
        if (!flag) m_done = true;
    }
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                           const CCommandTarget&, bool, std::uint32_t) override {}

private:
    CStatusManager m_replica;
    CStatusSubscriberStatusDataCodec m_codec;
    std::int32_t m_provider;
    bool m_done = false;
    bool m_closed = false;
    std::uint64_t m_transactions = 0;
    std::int32_t m_challengeId = 0;
};

int RunSubscriber(const std::vector<std::string>& args) {
    const std::int32_t id = std::stoi(args[2]);
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(args[1], c_connectTimeout_ms);
    if (!io) return 2;
    CSubscriber subscriber(io.get(), std::stoi(args[3]));
    subscriber.Codec().GetDriver().WriteMsg(CHelloMsg(id));
    subscriber.Codec().StatusSubscriberReady(std::stoi(args[3]), false);
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    while (!subscriber.IsDone() && !subscriber.IsClosed() &&
           std::chrono::steady_clock::now() < deadline)
        PumpIo(*io, 100);
    const long long doneNs = NowNs();
    WriteText(args[4], DumpStatusTree(subscriber.Replica()));
    WriteText(args[4] + ".challenge", std::to_string(subscriber.GetChallengeId()));
    std::printf("subscriber %d: %llu transactions applied, done_ns %lld\n", id,
                static_cast<unsigned long long>(subscriber.GetTransactions()), doneNs);
    if (subscriber.IsDone()) return 0;
    return subscriber.IsClosed() ? 5 : 4;
}

// --- the framed driver alone ---

struct CCountingSink : btl::IBTLIpcMsgDriverExSink {
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) override {
        ++received;
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { closed = true; }
    std::uint64_t received = 0;
    bool closed = false;
};

// A framed body of the given size to the recipients.
class CFramedBodyMsg : public btl::IBTLIpcMsg {
public:
    CFramedBodyMsg(const std::vector<std::int32_t>& to, std::size_t bytes)
        : m_to(to), m_fill(bytes, 0x55) {}
    std::uint32_t GetMsgId() const override { return id_ProviderSend; }
    void Stream(btl::IBTLOutStream& out) const override {
        nvlipcrt::CRoutingFrame frame;
        frame.BeginFrame(m_to.data(), m_to.size(), out);
        out.WriteBytes(m_fill.data(), m_fill.size());
        frame.EndFrame(out);
    }
    void Stream(btl::IBTLInStream&) override {}

private:
    std::vector<std::int32_t> m_to;
    std::vector<unsigned char> m_fill;
};

int RunRawSender(const std::vector<std::string>& args) {
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(args[1], c_connectTimeout_ms);
    if (!io) return 2;
    CCountingSink sink;
    btl::BTLIpcMsgDriverEx driver(io.get(), btl::eWritePull, &sink, 16);
    driver.WriteMsg(CHelloMsg(std::stoi(args[2])));
    const std::vector<std::int32_t> to = ParseIds(args[3]);
    const std::uint64_t count = std::stoull(args[4]);
    // Each sink says hello back once it has joined.
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    while (sink.received < to.size() && !sink.closed && std::chrono::steady_clock::now() < deadline)
        PumpIo(*io, 50);
    const CFramedBodyMsg message(to, std::stoul(args[5]));
    const long long start = NowNs();
    for (std::uint64_t k = 0; k < count && !sink.closed; ++k) {
        driver.WriteMsg(message);
        while (WriteQueueSize(driver) >= 64 * 1024 && !sink.closed) PumpIo(*io, 10);
    }
    while (WriteQueueSize(driver) != 0 && !sink.closed) PumpIo(*io, 10);
    std::printf("rawsender: %llu bodies, start_ns %lld\n", static_cast<unsigned long long>(count),
                start);
    return sink.closed ? 5 : 0;
}

int RunRawSink(const std::vector<std::string>& args) {
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(args[1], c_connectTimeout_ms);
    if (!io) return 2;
    CCountingSink sink;
    btl::BTLIpcMsgDriverEx driver(io.get(), btl::eWritePull, &sink, 16);
    driver.WriteMsg(CHelloMsg(std::stoi(args[2])));
    const std::vector<std::int32_t> sender = ParseIds(args[4]);
    // Tell the sender this sink is linked: an empty body framed to it.
    driver.WriteMsg(CFramedBodyMsg(sender, 0));
    const std::uint64_t count = std::stoull(args[3]);
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    while (sink.received < count && !sink.closed && std::chrono::steady_clock::now() < deadline)
        PumpIo(*io, 50);
    std::printf("rawsink %s: %llu bodies, done_ns %lld\n", args[2].c_str(),
                static_cast<unsigned long long>(sink.received), NowNs());
    return sink.received == count ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 11 && args[0] == "provider") return RunProvider(args);
        if (args.size() == 5 && args[0] == "subscriber") return RunSubscriber(args);
        if (args.size() == 6 && args[0] == "rawsender") return RunRawSender(args);
        if (args.size() == 5 && args[0] == "rawsink") return RunRawSink(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core_status_peer: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: core_status_peer provider|subscriber ...\n");
    return 1;
}
