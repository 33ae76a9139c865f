#include "ConsumerPeer.h"

#include "PeerThread.h"

#include <ConfigModelKit/ConfigXactApplicator.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace cfgsrvtest {

class ConsumerPeer::Impl : public nvlcfg::IConfigConsumerSink {
public:
    explicit Impl(const std::string& address) : peer_(address, this) {}
    // Stop the loop before the state its callbacks record goes.
    virtual ~Impl() { peer_.Shutdown(); }

    void Call(const std::function<void()>& work) { peer_.Call(work); }

    void Subscribe(nvlcfg::SubscrType type, const std::string& name) {
        Call([&] {
            if (peer_.GetCodec()) peer_.GetCodec()->Subscribe(type, name);
        });
    }
    void Unsubscribe(nvlcfg::SubscrType type, const std::string& name) {
        Call([&] {
            if (peer_.GetCodec()) peer_.GetCodec()->Unsubscribe(type, name);
        });
    }
    void SendRaw(const std::string& bytes) {
        Call([&] {
            uint64_t written = 0;
            if (peer_.IO())
                peer_.IO()->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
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
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Publish>> publishes_;
    bool closed_ = false;
    PeerThread<nvlcfg::CConfigConsumerCodec, Impl> peer_;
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
