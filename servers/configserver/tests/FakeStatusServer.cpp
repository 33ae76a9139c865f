#include "FakeStatusServer.h"

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <PlexaroCore/CommandTarget.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <UserAdmin/Permissions.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace cfgsrvtest {

namespace {
constexpr int32_t c_configServer = 2147483644;
}

struct FakeStatusServerClient;

// One client of the Status Server (a Status Tool user or a server component) with its own
// link into the router, under its source ID.
struct FakeStatusServerClient : nvlstatus::IInfraStatusDataSink {
    FakeStatusServerClient(FakeStatusServer::Impl& owner, int32_t id) : server(owner), source(id) {}
    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override {}
    void OnStatusSubscriberReady(int32_t, bool) override {}
    void OnStatusSubscriberLogon(int32_t, const std::string&) override {}
    void OnStatusSubscriberChallengeResponse(int32_t, int32_t, const std::string&,
                                             const std::string&) override {}
    void OnStatusDataSubscription(int32_t, HierarchyItemID&, bool, bool) override;
    void OnStatusSubItemsRequest(int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(int32_t, uint16_t controlId, uint16_t option,
                                   nvlstatus::ControlParams&,
                                   const nvlstatus::CCommandTarget& target) override;
    void OnFTOLActivate() override {}
    void OnStatusProviderReady(int32_t, bool) override {}
    void OnLogonChallenge(int32_t, int32_t challengeId, const std::string&, const std::string&,
                          const std::string& challenge) override;
    void OnLogonResult(int32_t, bool accepted, bool fullAccess) override;
    void OnSend(int32_t, const nvlstatus::CStatusXact&) override;
    void OnSubscriptionResponse(uint32_t, bool flag) override;
    void OnSubscriptionResponse(HierarchyItemID& path, bool flag) override;
    void OnControlResponse(int32_t, uint16_t controlId, uint16_t, nvlstatus::ControlParams&,
                           const nvlstatus::CCommandTarget&, bool flag, uint32_t) override;

    FakeStatusServer::Impl& server;
    int32_t source;
    std::unique_ptr<btl::IBTLIpcIO> io;
    std::unique_ptr<nvlstatus::CInfraStatusDataCodec> codec;
};

// One message body moved as it is from one link to the other.
class RawMsg : public btl::IBTLIpcMsg {
public:
    RawMsg(uint32_t id, uint32_t length) : id_(id), length_(length) {}
    uint32_t GetMsgId() const override { return id_; }
    void Stream(btl::IBTLOutStream& out) const override {
        for (char c : bytes_) out.WriteChar(c);
    }
    void Stream(btl::IBTLInStream& in) override {
        bytes_.resize(length_);
        for (char& c : bytes_) in.ReadChar(c);
    }

private:
    uint32_t id_;
    uint32_t length_;
    std::string bytes_;
};

// Carries every message of the Configuration Server's link into the router and back, as the
// router's link of the Configuration Server's source.
class Bridge : public btl::IBTLIpcMsgDriverExSink {
public:
    void SetPeer(btl::BTLIpcMsgDriverEx* peer) { peer_ = peer; }
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        RawMsg message(msgId, bodyLength);
        driver->ReadMsg(&message);
        if (peer_ != nullptr) peer_->WriteMsg(message);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

private:
    btl::BTLIpcMsgDriverEx* peer_ = nullptr;
};

class FakeStatusServer::Impl : public btl::IBTLEventManagerSink {
public:
    explicit Impl(const std::string& address) {
        std::promise<bool> connected;
        auto outcome = connected.get_future();
        thread_ = std::thread([this, address, &connected] { Main(address, connected); });
        if (!outcome.get()) {
            Shutdown();
            throw std::runtime_error("cannot connect to " + address);
        }
    }
    virtual ~Impl() { Shutdown(); }

    // Runs `work` with the codec of `source`'s client (made on first use) on the loop's thread.
    void Call(int32_t source, const std::function<void(nvlstatus::CInfraStatusDataCodec&)>& work) {
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard<std::mutex> lock(lock_);
            commands_.push_back([&, source] {
                if (FakeStatusServerClient* client = ClientFor(source)) work(*client->codec);
                done.set_value();
            });
        }
        wake_.Set();
        finished.get();
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, timeout, done);
    }
    void Changed() { changed_.notify_all(); }

    // What the tests read, under lock_.
    std::vector<StatusCommand> commands;
    std::vector<CommandResponse> responses;
    std::vector<std::pair<std::vector<uint64_t>, bool>> subscriptionAnswers;
    std::vector<std::pair<int32_t, std::vector<uint64_t>>> subscriptionsAsked;
    std::map<int32_t, LogonResult> logonResults;
    std::map<int32_t, std::pair<int32_t, std::string>> challenges;  // source: id, challenge
    size_t statusCount = 0;
    std::vector<std::string> statuses;
    mutable std::mutex lock_;

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(lock_);
            work.swap(commands_);
        }
        for (auto& item : work) item();
        return true;
    }

private:
    static constexpr const char* c_routerAddress = "lx:localhost:fakestatusrouter";
    static constexpr int32_t c_configServerSource = 2147483644;

    FakeStatusServerClient* ClientFor(int32_t source) {
        auto found = clients_.find(source);
        if (found != clients_.end()) return found->second.get();
        auto client = std::make_unique<FakeStatusServerClient>(*this, source);
        client->io = nvldata::testing::ConnectLx(c_routerAddress, 10000);

        if (!client->io) return nullptr;
        client->codec =
            std::make_unique<nvlstatus::CInfraStatusDataCodec>(client->io.get(), client.get());
        eventManager_->RegisterObject(client->io.get(), client->io.get());
        client->codec->GetDriver().WriteMsg(nvldata::testing::CHelloMsg(source));
        FakeStatusServerClient* raw = client.get();
        clients_[source] = std::move(client);
        return raw;
    }

    void Main(const std::string& address, std::promise<bool>& connected) {
        eventManager_ = std::make_unique<btl::BTLEventManager>();
        wake_.Create(false, false, nullptr);
        eventManager_->RegisterObject(&wake_, this);
        routerThread_ = std::thread([this] { routerLoop_.Run(c_routerAddress); });
        for (int i = 0; i < 2000 && !routerLoop_.IsListening(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        serverIo_ = nvldata::testing::ConnectLx(address, 10000);
        routerIo_ = nvldata::testing::ConnectLx(c_routerAddress, 10000);
        if (!serverIo_ || !routerIo_) {
            connected.set_value(false);
            return;
        }
        serverDriver_ = std::make_unique<btl::BTLIpcMsgDriverEx>(
            serverIo_.get(), btl::eWriteImmediate, &toRouter_, 16);
        routerDriver_ = std::make_unique<btl::BTLIpcMsgDriverEx>(
            routerIo_.get(), btl::eWriteImmediate, &toServer_, 16);
        toRouter_.SetPeer(routerDriver_.get());
        toServer_.SetPeer(serverDriver_.get());
        routerDriver_->WriteMsg(nvldata::testing::CHelloMsg(c_configServerSource));
        eventManager_->RegisterObject(serverIo_.get(), serverIo_.get());
        eventManager_->RegisterObject(routerIo_.get(), routerIo_.get());
        // The server components are there from the start.
        ClientFor(2147483646);
        ClientFor(2147483645);
        connected.set_value(true);
        eventManager_->Run();
        for (auto& [source, client] : clients_) eventManager_->UnregisterObject(client->io.get());
        clients_.clear();
        eventManager_->UnregisterObject(serverIo_.get());
        eventManager_->UnregisterObject(routerIo_.get());
        serverDriver_.reset();
        routerDriver_.reset();
        serverIo_.reset();
        routerIo_.reset();
        eventManager_->UnregisterObject(&wake_);
    }

    void Shutdown() {
        if (thread_.joinable()) {
            eventManager_->Stop();
            thread_.join();
        }
        routerLoop_.Stop();
        if (routerThread_.joinable()) routerThread_.join();
    }

    std::thread thread_;
    std::unique_ptr<btl::BTLEventManager> eventManager_;
    btl::BTLEvent wake_;
    std::thread routerThread_;
    nvldata::testing::CRouterLoop routerLoop_;
    std::unique_ptr<btl::IBTLIpcIO> serverIo_;
    std::unique_ptr<btl::IBTLIpcIO> routerIo_;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> serverDriver_;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> routerDriver_;
    Bridge toRouter_;
    Bridge toServer_;
    std::map<int32_t, std::unique_ptr<FakeStatusServerClient>> clients_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> commands_;
};

void FakeStatusServerClient::OnStatusDataSubscription(int32_t, HierarchyItemID& path, bool, bool) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.subscriptionsAsked.push_back({source, std::vector<uint64_t>(path.begin(), path.end())});
    server.Changed();
}

void FakeStatusServerClient::OnStatusSubscriberControl(int32_t, uint16_t controlId, uint16_t option,
                                                       nvlstatus::ControlParams&,
                                                       const nvlstatus::CCommandTarget& target) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.commands.push_back(
        {source, controlId, option, std::vector<uint64_t>(target.begin(), target.end())});
    server.Changed();
}

void FakeStatusServerClient::OnLogonChallenge(int32_t, int32_t challengeId, const std::string&,
                                              const std::string&, const std::string& challenge) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.challenges[source] = {challengeId, challenge};
    server.Changed();
}

void FakeStatusServerClient::OnLogonResult(int32_t, bool accepted, bool fullAccess) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.logonResults[source] = {source, accepted, fullAccess};
    server.Changed();
}

void FakeStatusServerClient::OnSend(int32_t, const nvlstatus::CStatusXact& xact) {
    std::string text;
    nvlstatus::CStatusXact::ToString(xact, text);
    std::lock_guard<std::mutex> lock(server.lock_);
    ++server.statusCount;
    server.statuses.push_back(std::move(text));
    server.Changed();
}

void FakeStatusServerClient::OnSubscriptionResponse(uint32_t, bool flag) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.subscriptionAnswers.push_back({{}, flag});
    server.Changed();
}

void FakeStatusServerClient::OnSubscriptionResponse(HierarchyItemID& path, bool flag) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.subscriptionAnswers.push_back({std::vector<uint64_t>(path.begin(), path.end()), flag});
    server.Changed();
}

void FakeStatusServerClient::OnControlResponse(int32_t, uint16_t controlId, uint16_t,
                                               nvlstatus::ControlParams&,
                                               const nvlstatus::CCommandTarget&, bool flag,
                                               uint32_t) {
    std::lock_guard<std::mutex> lock(server.lock_);
    server.responses.push_back({source, controlId, flag});
    server.Changed();
}

FakeStatusServer::FakeStatusServer(const std::string& address)
    : impl_(std::make_unique<Impl>(address)) {}
FakeStatusServer::~FakeStatusServer() = default;

LogonResult FakeStatusServer::LogOn(int32_t source, const std::string& user,
                                    const std::string& password) {
    {
        std::lock_guard<std::mutex> lock(impl_->lock_);
        impl_->challenges.erase(source);
        impl_->logonResults.erase(source);
    }
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.Logon(c_configServer, user);
    });
    impl_->WaitFor(
        [&] {
            return impl_->challenges.count(source) != 0 || impl_->logonResults.count(source) != 0;
        },
        std::chrono::seconds(20));
    std::pair<int32_t, std::string> challenge;
    {
        std::lock_guard<std::mutex> lock(impl_->lock_);
        if (impl_->logonResults.count(source) != 0) return impl_->logonResults[source];
        challenge = impl_->challenges[source];
    }
    std::string response = "bm90IHRoZSByZXNwb25zZQ==";
    if (!password.empty()) {
        // The response a Status Tool computes from the user's salt and password.
        std::string salt;
        std::string hash;
        nvl::permissions::GetSaltForUser(user, salt);
        nvl::permissions::BuildHashFromSalt(salt, password, hash);
        const std::string probe = "status-tool-probe";
        nvl::permissions::SetUserHash(probe, hash);
        nvl::permissions::RespondToChallengeForUser(probe, challenge.second, response);
    }
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendChallengeResponse(c_configServer, challenge.first, user, response);
    });
    impl_->WaitFor([&] { return impl_->logonResults.count(source) != 0; },
                   std::chrono::seconds(20));
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->logonResults[source];
}

void FakeStatusServer::ProviderReady(int32_t source) {
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.StatusProviderReady(c_configServer, false);
    });
}

void FakeStatusServer::SendCommand(int32_t source, uint16_t controlId, uint16_t option,
                                   const nvlstatus::ControlParams& params) {
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendCommand(c_configServer, controlId, option, params,
                          nvlstatus::CCommandTarget(std::vector<uint64_t>{1, 3}));
    });
}

void FakeStatusServer::Subscribe(int32_t source, const std::vector<uint64_t>& path) {
    HierarchyItemID id;
    for (uint64_t element : path) id.push_back(element);
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.OpenStatusDataSubscription(c_configServer, id, false);
    });
}

void FakeStatusServer::Unsubscribe(int32_t source, const std::vector<uint64_t>& path) {
    HierarchyItemID id;
    for (uint64_t element : path) id.push_back(element);
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.CloseStatusDataSubscription(c_configServer, id);
    });
}

void FakeStatusServer::SendStatus(int32_t source,
                                  const std::function<void(nvlstatus::CStatusXact&)>& build) {
    nvlstatus::CStatusXact xact;
    build(xact);
    const int32_t recipient = c_configServer;
    impl_->Call(source, [&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.Send(nvldata::CRecipients{&recipient, 1}, xact);
    });
}

bool FakeStatusServer::WaitFor(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<StatusCommand> FakeStatusServer::Commands() const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->commands;
}

std::vector<CommandResponse> FakeStatusServer::Responses() const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->responses;
}

std::vector<std::pair<std::vector<uint64_t>, bool>> FakeStatusServer::SubscriptionAnswers() const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->subscriptionAnswers;
}

std::vector<std::pair<int32_t, std::vector<uint64_t>>> FakeStatusServer::SubscriptionsAsked()
    const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->subscriptionsAsked;
}

size_t FakeStatusServer::StatusCount() const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->statusCount;
}

std::vector<std::string> FakeStatusServer::Statuses() const {
    std::lock_guard<std::mutex> lock(impl_->lock_);
    return impl_->statuses;
}

}  // namespace cfgsrvtest
