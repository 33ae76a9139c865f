#include <PlexaroTestPeers/FakeStatusClient.h>

#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <UserAdmin/Permissions.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plexaro::testing {

namespace {

std::string Dotted(const HierarchyItemID& path) {
    std::string text;
    for (std::uint64_t index : path) {
        if (!text.empty()) text += '.';
        text += std::to_string(index);
    }
    return text;
}

}  // namespace

class FakeStatusClient::Impl : public nvlstatus::IStatusSubscriberStatusDataSink,
                               public nvlstatus::IStatusXactApply {
public:
    Impl(const std::string& kernelAddress, std::int32_t clientId, std::int32_t handlerId,
         std::string user, std::vector<std::uint64_t> path)
        : m_address(kernelAddress),
          m_clientId(clientId),
          m_handlerId(handlerId),
          m_user(std::move(user)),
          m_path(std::move(path)) {
        m_thread = std::thread([this] { Main(); });
    }
    ~Impl() {
        m_stop = true;
        m_thread.join();
    }

    template <class Pred>
    bool WaitFor(std::chrono::milliseconds timeout, Pred pred) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, pred);
    }
    std::optional<bool> LogonResultLocked() const { return m_logon; }
    std::string ValueLocked(const std::string& address) const {
        auto found = m_values.find(address);
        return found == m_values.end() ? std::string() : found->second;
    }
    std::mutex& Lock() const { return m_lock; }
    std::size_t TransactionsLocked() const { return m_transactions; }
    void QueueCommand(std::function<void(nvlstatus::CStatusSubscriberStatusDataCodec&)> send) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.push_back(std::move(send));
    }
    std::int32_t HandlerId() const { return m_handlerId; }

    // --- the link ---
    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override { m_closed = true; }
    void OnStatusProviderReady(std::int32_t sender, bool) override {
        if (sender != m_handlerId || m_loggingOn) return;
        m_loggingOn = true;
        m_codec->Logon(m_handlerId, m_user);
    }
    void OnLogonChallenge(std::int32_t, std::int32_t challengeId, const std::string& user,
                          const std::string&, const std::string& challenge) override {
        std::string response;
        nvl::permissions::RespondToChallengeForUser(user, challenge, response);
        m_codec->SendChallengeResponse(m_handlerId, challengeId, user, response);
    }
    void OnLogonResult(std::int32_t, bool accepted, bool) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_logon = accepted;
            m_changed.notify_all();
        }
        // A refused client still asks: the handler must ignore it.
        HierarchyItemID path{1, 2};
        path.insert(path.end(), m_path.begin(), m_path.end());
        m_codec->OpenStatusDataSubscription(m_handlerId, path, false);
    }
    void OnSend(std::int32_t, const nvlstatus::CStatusXact& xact) override {
        xact.Apply(this);
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_transactions;
        m_changed.notify_all();
    }
    void OnSubscriptionResponse(std::uint32_t, bool) override {}
    void OnSubscriptionResponse(HierarchyItemID&, bool) override {}
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, nvlstatus::ControlParams&,
                           const nvlstatus::CCommandTarget&, bool, std::uint32_t) override {}

    // --- the transactions: values by address ---
    void OnBeginXact() override {}
    void OnEndXact() override {}
    void OnBeginAdd(nvlstatus::EStatusItemType, nvlstatus::EHierarchyPosition,
                    nvlstatus::CStatusAdd& add) override {
        Record(Dotted(add.GetPath()), "");
    }
    void OnEndAdd(nvlstatus::EStatusItemType, nvlstatus::EHierarchyPosition) override {}
    void OnBeginEdit(nvlstatus::EStatusItemType, nvlstatus::EHierarchyPosition,
                     HierarchyItemID& path) override {
        m_editing = Dotted(path);
    }
    void OnEndEdit(nvlstatus::EStatusItemType, nvlstatus::EHierarchyPosition) override {}
    void OnEditStatusData(std::uint32_t value) override {
        Record(m_editing, std::to_string(value));
    }
    void OnEditStatusData(const std::string& value) override { Record(m_editing, value); }
    void OnEditStatusData(std::int64_t value) override { Record(m_editing, std::to_string(value)); }
    void OnEditStatusData(float value) override { Record(m_editing, std::to_string(value)); }
    void OnEditStatusData(std::int32_t value) override { Record(m_editing, std::to_string(value)); }
    void OnEditStatusData(bool value) override { Record(m_editing, value ? "true" : "false"); }
    void OnRemove(HierarchyItemID&) override {}
    void OnRemoveFromGroup(HierarchyItemID&, HierarchyItemID&) override {}

private:
    void Record(const std::string& address, const std::string& value) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto& slot = m_values[address];
        if (!value.empty() || slot.empty()) slot = value;
    }

    void Main() {
        std::unique_ptr<btl::IBTLIpcIO> io;
        while (!m_stop && !io) io = nvldata::testing::ConnectLx(m_address, 200);
        if (!io) return;
        m_codec = std::make_unique<nvlstatus::CStatusSubscriberStatusDataCodec>(io.get(), this);
        m_codec->GetDriver().WriteMsg(nvldata::testing::CHelloMsg(m_clientId));
        auto lastReady = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (!m_stop && !m_closed) {
            // The handler may join the Kernel after this client: say ready until it answers.
            if (!m_loggingOn &&
                std::chrono::steady_clock::now() - lastReady > std::chrono::milliseconds(200)) {
                m_codec->StatusSubscriberReady(m_handlerId, false);
                lastReady = std::chrono::steady_clock::now();
            }
            std::vector<std::function<void(nvlstatus::CStatusSubscriberStatusDataCodec&)>> queued;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                queued.swap(m_commands);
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
    std::vector<std::uint64_t> m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_closed = false;
    bool m_loggingOn = false;
    std::string m_editing;
    std::unique_ptr<nvlstatus::CStatusSubscriberStatusDataCodec> m_codec;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::optional<bool> m_logon;
    std::map<std::string, std::string> m_values;
    std::size_t m_transactions = 0;
    std::vector<std::function<void(nvlstatus::CStatusSubscriberStatusDataCodec&)>> m_commands;
};

FakeStatusClient::FakeStatusClient(const std::string& kernelAddress, std::int32_t clientId,
                                   std::int32_t handlerId, std::string user,
                                   std::vector<std::uint64_t> subscribePath)
    : m_impl(std::make_unique<Impl>(kernelAddress, clientId, handlerId, std::move(user),
                                    std::move(subscribePath))) {}

FakeStatusClient::~FakeStatusClient() = default;

std::optional<bool> FakeStatusClient::LogonResult() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->LogonResultLocked();
}

bool FakeStatusClient::WaitForLogonResult(std::chrono::milliseconds timeout) const {
    return m_impl->WaitFor(timeout, [&] { return m_impl->LogonResultLocked().has_value(); });
}

std::string FakeStatusClient::Value(const std::string& dottedAddress) const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->ValueLocked(dottedAddress);
}

bool FakeStatusClient::WaitForValue(const std::string& dottedAddress, const std::string& wanted,
                                    std::chrono::milliseconds timeout) const {
    return m_impl->WaitFor(timeout, [&] { return m_impl->ValueLocked(dottedAddress) == wanted; });
}

std::size_t FakeStatusClient::Transactions() const {
    std::lock_guard<std::mutex> lock(m_impl->Lock());
    return m_impl->TransactionsLocked();
}

void FakeStatusClient::SendCommand(std::uint16_t controlId, std::uint16_t commandId,
                                   std::vector<std::uint64_t> path,
                                   nvlstatus::ControlParams params, std::int32_t recordSet,
                                   std::string record) {
    HierarchyItemID address{1, 2};
    address.insert(address.end(), path.begin(), path.end());
    const std::int32_t handlerId = m_impl->HandlerId();
    m_impl->QueueCommand([=](nvlstatus::CStatusSubscriberStatusDataCodec& codec) {
        codec.SendCommand(handlerId, controlId, commandId, params,
                          nvlstatus::CCommandTarget(address, recordSet, record));
    });
}

}  // namespace plexaro::testing
