#pragma once

// The connection half of a test peer: an event loop on a thread of its own that connects to an
// address over a real transport and speaks through a codec of type `Codec` bound to the
// connected IO. Callbacks from the codec reach `Sink` on the loop thread.
//
// Construction waits for the outcome of the connect and throws std::runtime_error when it
// fails. Call() may be used from any thread but the loop thread; Codec() and IO() only on the
// loop thread (inside Call()); they are null until connected. The sink must outlive the
// PeerThread: keep the PeerThread the last member of its owner so it stops first.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace cfgsrvtest {

template <typename Codec, typename Sink>
class PeerThread : public btl::IBTLEventManagerSink, public btl::IBTLIpcConnectorSink {
public:
    PeerThread(const std::string& address, Sink* sink) : sink_(sink) {
        std::promise<bool> connected;
        auto outcome = connected.get_future();
        thread_ = std::thread([this, address, &connected] { Main(address, connected); });
        if (!outcome.get()) {
            Shutdown();
            throw std::runtime_error("cannot connect to " + address);
        }
    }
    virtual ~PeerThread() { Shutdown(); }
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;

    // Runs `work` on the loop thread and returns once it has run.
    void Call(const std::function<void()>& work) {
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

    Codec* GetCodec() { return codec_.get(); }
    btl::IBTLIpcIO* IO() { return io_.get(); }

    // Stops the loop and joins its thread; the codec and IO are gone afterwards.
    void Shutdown() {
        if (!thread_.joinable()) return;
        eventManager_->Stop();
        thread_.join();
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
        codec_ = std::make_unique<Codec>(io, sink_);
        eventManager_->RegisterObject(io, io);
        connected_->set_value(true);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { connected_->set_value(false); }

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

    Sink* sink_;
    std::thread thread_;
    std::promise<bool>* connected_ = nullptr;
    std::unique_ptr<btl::BTLEventManager> eventManager_;
    btl::BTLEvent wake_;
    std::unique_ptr<btl::IBTLIpcConnector> connector_;
    std::unique_ptr<btl::IBTLIpcIO> io_;
    std::unique_ptr<Codec> codec_;
    std::mutex lock_;
    std::deque<std::function<void()>> commands_;
};

}  // namespace cfgsrvtest
