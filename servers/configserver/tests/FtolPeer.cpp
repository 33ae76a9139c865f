#include "FtolPeer.h"

#include "PeerThread.h"

#include <PlexaroCore/ConfigServerPairCodecs.h>

#include <condition_variable>
#include <mutex>

namespace cfgsrvtest {

class FtolPeer::Impl : public nvlcfg::IConfigServerFtolSink {
public:
    explicit Impl(const std::string& address) : peer_(address, this) {}
    // Stop the loop before the state its callbacks record goes.
    virtual ~Impl() { peer_.Shutdown(); }

    void Call(const std::function<void()>& work) { peer_.Call(work); }
    nvlcfg::CConfigServerFtolCodec* Codec() { return peer_.GetCodec(); }

    bool WaitFor(const std::function<bool(const FtolReceived&)>& done,
                 std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, timeout, [&] { return done(received_); });
    }
    FtolReceived Received() const {
        std::lock_guard<std::mutex> lock(lock_);
        return received_;
    }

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

    mutable std::mutex lock_;
    std::condition_variable changed_;
    FtolReceived received_;
    PeerThread<nvlcfg::CConfigServerFtolCodec, Impl> peer_;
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
