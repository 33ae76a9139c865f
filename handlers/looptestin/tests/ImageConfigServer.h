#pragma once

// A minimal Configuration Server for the test handler's process tests: it listens on a loopback
// TCP port chosen by the kernel and answers every subscription with the initial image that a
// builder writes for the subscribing handler's name. Unlike the shared fake, the builder may set
// any property (the handler's fault-tolerance pipe ports, field widths) in the initial image.
//
// It runs on a thread of its own; construction and destruction happen on the test's thread.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcSocket.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>

#include <functional>
#include <future>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace looptest::testing {

class ImageConfigServer : public btl::IBTLIpcAcceptorSink, public btl::IBTLEventManagerSink {
public:
    using ImageBuilder = std::function<void(const std::string& handlerName, nvlcfg::CConfigXact&)>;

    explicit ImageConfigServer(ImageBuilder builder) : m_builder(std::move(builder)) {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, &ready] { Main(ready); });
        started.get();
    }
    ~ImageConfigServer() {
        m_evtMgr->Stop();
        m_thread.join();
    }
    ImageConfigServer(const ImageConfigServer&) = delete;
    ImageConfigServer& operator=(const ImageConfigServer&) = delete;

    std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(m_port); }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        m_clients.push_back(std::make_unique<Client>(*this, io));
        m_evtMgr->RegisterObject(io, io);
    }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override { return true; }

private:
    struct Client : nvlcfg::IConfigProviderSink {
        Client(ImageConfigServer& owner, btl::IBTLIpcIO* channel)
            : server(owner),
              io(channel),
              codec(std::make_unique<nvlcfg::CConfigProviderCodec>(io, this)) {}
        ~Client() {
            codec.reset();
            delete io;
        }
        void OnSubscribe(nvlcfg::SubscrType, const std::string& name) override {
            nvlcfg::CConfigXact image;
            server.m_builder(name, image);
            codec->Publish(nvlcfg::PublishImage, image, nullptr);
        }
        void OnUnsubscribe(nvlcfg::SubscrType, const std::string&) override {}
        void OnClosed() override {}

        ImageConfigServer& server;
        btl::IBTLIpcIO* io;
        std::unique_ptr<nvlcfg::CConfigProviderCodec> codec;
    };

    void Main(std::promise<void>& ready) {
        try {
            m_evtMgr = std::make_unique<btl::BTLEventManager>();
            m_acceptor = std::make_unique<btl::BTLIpcSocketAcceptor>();
            const btl::BTLIpcAddress address(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0");
            if (!m_acceptor->Listen(address, this)) {
                throw std::runtime_error("configuration server cannot listen");
            }
            m_port = m_acceptor->GetBoundPort();
            m_evtMgr->RegisterObject(m_acceptor.get(), m_acceptor.get());
        } catch (...) {
            ready.set_exception(std::current_exception());
            return;
        }
        ready.set_value();
        m_evtMgr->Run();
        for (auto& client : m_clients) m_evtMgr->UnregisterObject(client->io);
        m_clients.clear();
        m_evtMgr->UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }

    ImageBuilder m_builder;
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_evtMgr;
    std::unique_ptr<btl::BTLIpcSocketAcceptor> m_acceptor;
    std::list<std::unique_ptr<Client>> m_clients;
    std::uint16_t m_port = 0;
};

}  // namespace looptest::testing
