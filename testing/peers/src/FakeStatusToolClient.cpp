#include <PlexaroTestPeers/FakeStatusToolClient.h>

#include <PlexaroCore/StatusDataCodecs.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <UserAdmin/Permissions.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace plexaro::testing {

namespace {

std::vector<FakeStatusToolClient::Mapping> ToMappings(
    const nvldata::CRecordSourceMappingDetails& details) {
    std::vector<FakeStatusToolClient::Mapping> out;
    for (const nvldata::CRecordSourceMappingDetail& detail : details) {
        out.push_back({detail.GetSourceHandler(), detail.GetSourceRecordSet(),
                       detail.GetSourceRecord(), detail.GetSourceField(), detail.GetDestField()});
    }
    return out;
}

}  // namespace

class FakeStatusToolClient::Impl : public nvldata::IStatusConsumerDataSink {
public:
    using Request = std::function<void(nvldata::CStatusConsumerDataCodec&)>;

    Impl(const std::string& kernelAddress, std::int32_t clientId, std::int32_t handlerId,
         std::string user)
        : m_address(kernelAddress),
          m_clientId(clientId),
          m_handlerId(handlerId),
          m_user(std::move(user)) {
        m_thread = std::thread([this] { Main(); });
    }
    ~Impl() {
        m_stop = true;
        m_thread.join();
    }

    void Queue(Request request) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(std::move(request));
    }
    std::int32_t HandlerId() const { return m_handlerId; }
    std::mutex& Lock() const { return m_lock; }

    // Guarded by m_lock.
    std::optional<bool> logon;
    std::string image;
    std::vector<std::string> transactions;
    std::vector<SubscriptionResponse> subscriptions;
    std::vector<std::vector<Mapping>> sources;
    std::vector<std::vector<Mapping>> destinations;

    // --- the link ---
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override { m_closed = true; }
    void OnHandlerReady(std::int32_t sender, bool) override {
        if (sender != m_handlerId || m_loggingOn) return;
        m_loggingOn = true;
        m_codec->Logon(m_handlerId, m_user);
    }
    void OnLogonChallenge(std::int32_t, std::int32_t challengeNumber, const std::string& user,
                          const std::string&, const std::string& challenge) override {
        std::string response;
        nvl::permissions::RespondToChallengeForUser(user, challenge, response);
        m_codec->SendChallengeResponse(m_handlerId, challengeNumber, user, response);
    }
    void OnLogonFail(std::int32_t) override {
        std::lock_guard<std::mutex> lock(m_lock);
        logon = false;
    }
    void OnSend(std::int32_t, bool isImage, const nvldata::CDataXact& xact) override {
        std::string text;
        nvldata::ApplyToProto proto(text);
        xact.Apply(&proto, false);
        std::lock_guard<std::mutex> lock(m_lock);
        if (isImage && !logon.has_value()) {
            logon = true;
            image = text;
            return;
        }
        transactions.push_back(text);
    }
    void OnSubscriptionResponse(std::int32_t, const std::string&, const std::string&,
                                const std::string& record, bool open, bool success,
                                const std::string& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        subscriptions.push_back({record, open, success, message});
    }
    void OnRecordSourceResponse(std::int32_t, const std::string&, const std::string&,
                                const std::string&,
                                const nvldata::CRecordSourceMappingDetails& details) override {
        std::lock_guard<std::mutex> lock(m_lock);
        sources.push_back(ToMappings(details));
    }
    void OnRecordDestinationResponse(std::int32_t, const std::string&, const std::string&,
                                     const std::string&,
                                     const nvldata::CRecordSourceMappingDetails& details) override {
        std::lock_guard<std::mutex> lock(m_lock);
        destinations.push_back(ToMappings(details));
    }

private:
    void Main() {
        std::unique_ptr<btl::IBTLIpcIO> io;
        while (!m_stop && !io) io = nvldata::testing::ConnectLx(m_address, 200);
        if (!io) return;
        m_codec = std::make_unique<nvldata::CStatusConsumerDataCodec>(io.get(), this);
        m_codec->GetDriver().WriteMsg(nvldata::testing::CHelloMsg(m_clientId));
        auto lastReady = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (!m_stop && !m_closed) {
            // The handler may join the Kernel after this client: say ready until it answers.
            if (!m_loggingOn &&
                std::chrono::steady_clock::now() - lastReady > std::chrono::milliseconds(200)) {
                m_codec->StatusReady(m_handlerId, false);
                lastReady = std::chrono::steady_clock::now();
            }
            std::vector<Request> queued;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                queued.swap(m_requests);
            }
            for (auto& send : queued) send(*m_codec);
            nvldata::testing::PumpIo(*io, 50);
        }
        m_codec.reset();
    }

    std::string m_address;
    std::int32_t m_clientId;
    std::int32_t m_handlerId;
    std::string m_user;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_closed = false;
    bool m_loggingOn = false;
    std::unique_ptr<nvldata::CStatusConsumerDataCodec> m_codec;
    mutable std::mutex m_lock;
    std::vector<Request> m_requests;
};

FakeStatusToolClient::FakeStatusToolClient(const std::string& kernelAddress, std::int32_t clientId,
                                           std::int32_t handlerId, std::string user)
    : m_impl(std::make_unique<Impl>(kernelAddress, clientId, handlerId, std::move(user))) {}

FakeStatusToolClient::~FakeStatusToolClient() = default;

std::optional<bool> FakeStatusToolClient::LogonResult() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->logon;
}

bool FakeStatusToolClient::WaitForLogonResult(std::chrono::milliseconds timeout) const {
    return WaitFor([](const FakeStatusToolClient& c) { return c.LogonResult().has_value(); },
                   timeout);
}

std::string FakeStatusToolClient::Image() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->image;
}

void FakeStatusToolClient::SubscribeRecord(const std::string& handler, const std::string& recordSet,
                                           const std::string& record, bool open) {
    const std::int32_t to = m_impl->HandlerId();
    m_impl->Queue([=](nvldata::CStatusConsumerDataCodec& codec) {
        codec.SubscribeRecord(to, handler, recordSet, record, open);
    });
}

void FakeStatusToolClient::RequestSources(const std::string& handler, const std::string& recordSet,
                                          const std::string& record) {
    const std::int32_t to = m_impl->HandlerId();
    m_impl->Queue([=](nvldata::CStatusConsumerDataCodec& codec) {
        codec.RecordSourceRequest(to, handler, recordSet, record);
    });
}

void FakeStatusToolClient::RequestDestinations(const std::string& handler,
                                               const std::string& recordSet,
                                               const std::string& record) {
    const std::int32_t to = m_impl->HandlerId();
    m_impl->Queue([=](nvldata::CStatusConsumerDataCodec& codec) {
        codec.RecordDestinationRequest(to, handler, recordSet, record);
    });
}

std::vector<std::string> FakeStatusToolClient::Transactions() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->transactions;
}

std::vector<FakeStatusToolClient::SubscriptionResponse>
FakeStatusToolClient::SubscriptionResponses() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->subscriptions;
}

std::vector<std::vector<FakeStatusToolClient::Mapping>> FakeStatusToolClient::SourceResponses()
    const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->sources;
}

std::vector<std::vector<FakeStatusToolClient::Mapping>> FakeStatusToolClient::DestinationResponses()
    const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->destinations;
}

bool FakeStatusToolClient::WaitFor(const std::function<bool(const FakeStatusToolClient&)>& done,
                                   std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(*this)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::size_t FakeStatusToolClient::CountTransactionsWith(const std::string& text) const {
    std::size_t count = 0;
    for (const std::string& xact : Transactions()) {
        if (xact.find(text) != std::string::npos) ++count;
    }
    return count;
}

}  // namespace plexaro::testing
