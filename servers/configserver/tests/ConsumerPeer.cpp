#include "ConsumerPeer.h"

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace cfgsrvtest {

uint16_t FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

class ConsumerPeer::Impl : public btl::IBTLEventManagerSink,
                           public btl::IBTLIpcConnectorSink,
                           public nvlcfg::IConfigConsumerSink {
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

    void Subscribe(nvlcfg::SubscrType type, const std::string& name) {
        Call([&] {
            if (codec_) codec_->Subscribe(type, name);
        });
    }
    void Unsubscribe(nvlcfg::SubscrType type, const std::string& name) {
        Call([&] {
            if (codec_) codec_->Unsubscribe(type, name);
        });
    }
    void SendRaw(const std::string& bytes) {
        Call([&] {
            uint64_t written = 0;
            if (io_)
                io_->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           written);
        });
    }

    bool WaitFor(std::function<bool()> done, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, timeout, done);
    }

    size_t Count() const {
        std::lock_guard<std::mutex> lock(lock_);
        return publishes_.size();
    }
    const Publish& At(size_t index) const {
        std::lock_guard<std::mutex> lock(lock_);
        return *publishes_.at(index);
    }
    // With the lock held.
    size_t CountLocked() const { return publishes_.size(); }
    bool ClosedLocked() const { return closed_; }
    bool Closed() const {
        std::lock_guard<std::mutex> lock(lock_);
        return closed_;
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
        codec_ = std::make_unique<nvlcfg::CConfigConsumerCodec>(io, this);
        eventManager_->RegisterObject(io, io);
        connected_->set_value(true);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { connected_->set_value(false); }

    void OnVersionIncorrect(uint16_t) override {}
    void OnPublish(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                   std::unique_ptr<nvlcfg::CImageNotificationList>& notifications) override {
        auto publish = std::make_unique<Publish>();
        publish->type = type;
        nvlcfg::CConfigXact::ToString(xact, publish->text);
        publish->config = std::make_unique<nvlcfg::CConfig>();
        CConfigXactApplicator applicator(*publish->config);
        xact.Apply(&applicator);
        if (notifications) {
            for (const auto& notification : *notifications)
                publish->notifications.emplace_back(notification.GetName(), notification.GetId());
        }
        std::lock_guard<std::mutex> lock(lock_);
        publishes_.push_back(std::move(publish));
        changed_.notify_all();
    }
    void OnClosed() override {
        std::lock_guard<std::mutex> lock(lock_);
        closed_ = true;
        changed_.notify_all();
    }

private:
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
    std::unique_ptr<nvlcfg::CConfigConsumerCodec> codec_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> commands_;
    std::vector<std::unique_ptr<Publish>> publishes_;
    bool closed_ = false;
};

ConsumerPeer::ConsumerPeer(const std::string& address) : impl_(std::make_unique<Impl>(address)) {}
ConsumerPeer::~ConsumerPeer() = default;

void ConsumerPeer::Subscribe(nvlcfg::SubscrType type, const std::string& name) {
    impl_->Subscribe(type, name);
}
void ConsumerPeer::Unsubscribe(nvlcfg::SubscrType type, const std::string& name) {
    impl_->Unsubscribe(type, name);
}
void ConsumerPeer::SendRaw(const std::string& bytes) {
    impl_->SendRaw(bytes);
}
bool ConsumerPeer::WaitForPublishes(size_t count, std::chrono::milliseconds timeout) {
    return impl_->WaitFor([&] { return impl_->CountLocked() >= count; }, timeout);
}
bool ConsumerPeer::WaitForClose(std::chrono::milliseconds timeout) {
    return impl_->WaitFor([&] { return impl_->ClosedLocked(); }, timeout);
}
size_t ConsumerPeer::PublishCount() const {
    return impl_->Count();
}
const Publish& ConsumerPeer::At(size_t index) const {
    return impl_->At(index);
}
bool ConsumerPeer::IsClosed() const {
    return impl_->Closed();
}

}  // namespace cfgsrvtest
