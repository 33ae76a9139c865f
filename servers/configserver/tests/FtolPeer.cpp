#include "FtolPeer.h"

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace cfgsrvtest {

class FtolPeer::Impl : public btl::IBTLEventManagerSink,
                       public btl::IBTLIpcConnectorSink,
                       public nvlcfg::IConfigServerFtolSink {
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

    void Call(std::function<void()> work) {
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard<std::mutex> lock(lock_);
            commands_.push_back([&] {
                work();
                done.set_value();
            });
        }
        wake_.Set();
        finished.get();
    }
    nvlcfg::CConfigServerFtolCodec* Codec() { return codec_.get(); }

    bool WaitFor(const std::function<bool(const FtolReceived&)>& done,
                 std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, timeout, [&] { return done(received_); });
    }
    FtolReceived Received() const {
        std::lock_guard<std::mutex> lock(lock_);
        return received_;
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::deque<std::function<void()>> commands;
        {
            std::lock_guard<std::mutex> lock(lock_);
            commands.swap(commands_);
        }
        for (auto& command : commands) command();
        return true;
    }

    void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) override {
        io_.reset(io);
        codec_ = std::make_unique<nvlcfg::CConfigServerFtolCodec>(io, this);
        eventManager_->RegisterObject(io, io);
        connected_->set_value(true);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { connected_->set_value(false); }

    void OnRequestActiveConfig() override {
        Record([](FtolReceived& r) { ++r.requestActiveConfig; });
    }
    void OnActiveConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                               const std::string& text) override {
        FtolReceived::Active active;
        active.id = requestId;
        active.comment = text;
        if (xact) nvlcfg::CConfigXact::ToString(*xact, active.xactText);
        Record([&](FtolReceived& r) { r.active.push_back(active); });
    }
    void OnAckActiveConfiguration(int32_t requestId) override {
        Record([&](FtolReceived& r) { r.acks.push_back(requestId); });
    }
    void OnNakActiveConfiguration(int32_t requestId, const std::string& reason) override {
        Record([&](FtolReceived& r) { r.naks.emplace_back(requestId, reason); });
    }
    void OnScheduledConfiguration(int32_t, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                  int64_t applyTime, const std::string& text,
                                  bool noScheduled) override {
        FtolReceived::Scheduled scheduled;
        scheduled.applyTime = applyTime;
        scheduled.user = text;
        scheduled.noScheduled = noScheduled;
        scheduled.operations = xact ? xact->GetOperationCount() : 0;
        Record([&](FtolReceived& r) { r.scheduled.push_back(scheduled); });
    }
    void OnFtolRequestServerInfo(const std::string&) override {}
    void OnFtolServerInfo(const std::string& identity) override {
        Record([&](FtolReceived& r) { r.serverInfos.push_back(identity); });
    }
    void OnFtolAckServerInfo() override {
        Record([](FtolReceived& r) { ++r.ackServerInfo; });
    }
    void OnClosed() override {
        Record([](FtolReceived& r) { r.closed = true; });
    }

private:
    void Record(const std::function<void(FtolReceived&)>& change) {
        std::lock_guard<std::mutex> lock(lock_);
        change(received_);
        changed_.notify_all();
    }

    void Main(const std::string& address, std::promise<bool>& connected) {
        connected_ = &connected;
        eventManager_ = std::make_unique<btl::BTLEventManager>();
        wake_.Create(false, false, nullptr);
        eventManager_->RegisterObject(&wake_, this);
        btl::BTLIpcAddress parsed(address);
        connector_.reset(btl::BTLIpcFactory::CreateConnector(parsed, false));
        eventManager_->RegisterObject(connector_.get(), connector_.get());
        if (!connector_->Connect(parsed, this)) connected.set_value(false);
        eventManager_->Run();
        if (io_) eventManager_->UnregisterObject(io_.get());
        codec_.reset();
        io_.reset();
        eventManager_->UnregisterObject(&wake_);
        eventManager_->UnregisterObject(connector_.get());
        connector_.reset();
    }

    void Shutdown() {
        if (!thread_.joinable()) return;
        eventManager_->Stop();
        thread_.join();
    }

    std::thread thread_;
    std::promise<bool>* connected_ = nullptr;
    std::unique_ptr<btl::BTLEventManager> eventManager_;
    btl::BTLEvent wake_;
    std::unique_ptr<btl::IBTLIpcConnector> connector_;
    std::unique_ptr<btl::IBTLIpcIO> io_;
    std::unique_ptr<nvlcfg::CConfigServerFtolCodec> codec_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> commands_;
    FtolReceived received_;
};

FtolPeer::FtolPeer(const std::string& address) : impl_(std::make_unique<Impl>(address)) {}
FtolPeer::~FtolPeer() = default;

int32_t FtolPeer::SendActiveConfiguration(const nvlcfg::CConfigXact& xact,
                                          const std::string& text) {
    int32_t id = 0;
    impl_->Call([&] {
        if (impl_->Codec() != nullptr) id = impl_->Codec()->SendActiveConfiguration(xact, text);
    });
    return id;
}
void FtolPeer::RequestActiveConfig() {
    impl_->Call([&] {
        if (impl_->Codec() != nullptr) impl_->Codec()->RequestActiveConfig();
    });
}
void FtolPeer::RequestServerInfo(const std::string& text) {
    impl_->Call([&] {
        if (impl_->Codec() != nullptr) impl_->Codec()->FtolRequestServerInfo(text);
    });
}
void FtolPeer::SendServerInfo(const std::string& text) {
    impl_->Call([&] {
        if (impl_->Codec() != nullptr) impl_->Codec()->FtolSendServerInfo(text);
    });
}
bool FtolPeer::WaitFor(const std::function<bool(const FtolReceived&)>& done,
                       std::chrono::milliseconds timeout) {
    return impl_->WaitFor(done, timeout);
}
FtolReceived FtolPeer::Received() const {
    return impl_->Received();
}

}  // namespace cfgsrvtest
