#include <PlexaroTestPeers/FakeKernel.h>

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace plexaro::testing {

class FakeKernel::Impl : public btl::IBTLEventManagerSink {
public:
    Impl(std::int32_t handlerId, std::string clientAddress, std::string handlerAddress)
        : m_handlerId(handlerId),
          m_handlerAddress(std::move(handlerAddress)),
          m_clientAddress(std::move(clientAddress)) {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, &ready] { Main(ready); });
        started.get();
    }

    ~Impl() {
        m_evtMgr->Stop();
        m_thread.join();
    }

    void Call(std::function<void()> work) {
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_commands.push_back([&] {
                try {
                    work();
                    done.set_value();
                } catch (...) {
                    done.set_exception(std::current_exception());
                }
            });
        }
        m_wake.Set();
        finished.get();
    }

    void Listen() {
        m_router = std::make_unique<nvldata::testing::CTestKernelRouter>();
        m_handlerAcceptor = StartAcceptor(m_handlerAddress, m_handlerSink);
        m_clientAcceptor = StartAcceptor(m_clientAddress, m_clientSink);
    }

    void DropAll() {
        for (auto* acceptor : {m_handlerAcceptor.get(), m_clientAcceptor.get()}) {
            if (acceptor == nullptr) continue;
            m_evtMgr->UnregisterObject(acceptor);
            acceptor->Close();
        }
        m_handlerAcceptor.reset();
        m_clientAcceptor.reset();
        for (auto& io : m_handlerLinks) m_evtMgr->UnregisterObject(io.get());
        for (btl::IBTLIpcIO* io : m_clientLinks) m_evtMgr->UnregisterObject(io);
        m_clientLinks.clear();
        m_router.reset();
        m_handlerLinks.clear();
    }

    const std::string& ClientAddress() const { return m_clientAddress; }

    std::size_t HandlerConnections() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_handlerConnections;
    }
    bool WaitForHandlerConnections(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_handlerConnections >= count; });
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::deque<std::function<void()>> commands;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            commands.swap(m_commands);
        }
        for (auto& command : commands) command();
        return true;
    }

private:
    struct HandlerSink : btl::IBTLIpcAcceptorSink {
        Impl* kernel = nullptr;
        void OnIpcAccept(btl::IBTLIpcIO* io) override {
            kernel->m_handlerLinks.emplace_back(io);
            kernel->m_router->AddLink(io, kernel->m_handlerId);
            kernel->m_evtMgr->RegisterObject(io, io);
            std::lock_guard<std::mutex> lock(kernel->m_lock);
            ++kernel->m_handlerConnections;
            kernel->m_changed.notify_all();
        }
    };
    struct ClientSink : btl::IBTLIpcAcceptorSink {
        Impl* kernel = nullptr;
        void OnIpcAccept(btl::IBTLIpcIO* io) override {
            kernel->m_clientLinks.push_back(io);
            kernel->m_router->AddOwnedLink(std::unique_ptr<btl::IBTLIpcIO>(io));
            kernel->m_evtMgr->RegisterObject(io, io);
        }
    };

    std::unique_ptr<btl::IBTLIpcAcceptor> StartAcceptor(const std::string& text,
                                                        btl::IBTLIpcAcceptorSink& sink) {
        const btl::BTLIpcAddress address(text);
        std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
            btl::BTLIpcFactory::CreateAcceptor(address, false));
        if (!acceptor || !acceptor->Listen(address, &sink)) {
            throw std::runtime_error("fake Kernel cannot listen on " + text);
        }
        m_evtMgr->RegisterObject(acceptor.get(), acceptor.get());
        return acceptor;
    }

    void Main(std::promise<void>& ready) {
        try {
            m_handlerSink.kernel = this;
            m_clientSink.kernel = this;
            m_evtMgr = std::make_unique<btl::BTLEventManager>();
            m_wake.Create(false, false, nullptr);
            m_evtMgr->RegisterObject(&m_wake, this);
            Listen();
        } catch (...) {
            ready.set_exception(std::current_exception());
            return;
        }
        ready.set_value();
        m_evtMgr->Run();
        DropAll();
        m_evtMgr->UnregisterObject(&m_wake);
    }

    std::int32_t m_handlerId;
    std::string m_handlerAddress;
    std::string m_clientAddress;
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_evtMgr;
    btl::BTLEvent m_wake;
    HandlerSink m_handlerSink;
    ClientSink m_clientSink;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_handlerAcceptor;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_clientAcceptor;
    // Declared before the router so that the router (which uses them) goes first.
    std::vector<std::unique_ptr<btl::IBTLIpcIO>> m_handlerLinks;
    std::vector<btl::IBTLIpcIO*> m_clientLinks;  // owned by the router
    std::unique_ptr<nvldata::testing::CTestKernelRouter> m_router;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<std::function<void()>> m_commands;
    std::size_t m_handlerConnections = 0;
};

FakeKernel::FakeKernel(std::int32_t handlerId, std::string clientAddress)
    : FakeKernel(handlerId, std::move(clientAddress),
                 nvlconst::GetKernelHandlerControlAddress(handlerId)) {}

FakeKernel::FakeKernel(std::int32_t handlerId, std::string clientAddress,
                       std::string handlerAddress)
    : m_impl(std::make_unique<Impl>(handlerId, std::move(clientAddress),
                                    std::move(handlerAddress))) {}

FakeKernel::~FakeKernel() = default;

const std::string& FakeKernel::ClientAddress() const {
    return m_impl->ClientAddress();
}

void FakeKernel::StopListening() {
    m_impl->Call([&] { m_impl->DropAll(); });
}

void FakeKernel::StartListening() {
    m_impl->Call([&] { m_impl->Listen(); });
}

std::size_t FakeKernel::HandlerConnections() const {
    return m_impl->HandlerConnections();
}

bool FakeKernel::WaitForHandlerConnections(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    return m_impl->WaitForHandlerConnections(count, timeout);
}

}  // namespace plexaro::testing
