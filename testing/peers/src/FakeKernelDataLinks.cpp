#include <PlexaroTestPeers/FakeKernelDataLinks.h>

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/KernelRoutingMsg.h>
#include <PlexaroCore/RoutingFrame.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace plexaro::testing {

namespace {

// The peer-disconnected message as the Kernel delivers it: only the sender's routing info.
class PeerDisconnectedMsg : public btl::IBTLIpcMsg {
public:
    explicit PeerDisconnectedMsg(std::int32_t sender) : m_sender(sender) {}
    std::uint32_t GetMsgId() const override { return nvldata::msgs::id_PeerDisconnected; }
    void Stream(btl::IBTLOutStream& out) const override { m_sender.Stream(out); }
    void Stream(btl::IBTLInStream& in) override { m_sender.Stream(in); }

private:
    nvlipcrt::CRoutingInfo m_sender;
};

}  // namespace

class FakeKernelDataLinks::Impl : public btl::IBTLIpcMsgDriverExSink {
public:
    Impl(std::vector<std::int32_t> handlerIds, AddressOf addressOf)
        : m_addressOf(addressOf != nullptr ? addressOf : &nvlconst::GetKernelHandlerDataAddress) {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, ids = std::move(handlerIds), &ready] { Main(ids, ready); });
        started.get();
    }

    ~Impl() {
        m_evtMgr->Stop();
        m_thread.join();
    }

    std::size_t LinkedCount() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_linked;
    }
    bool WaitForLinkedCount(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_linked == count; });
    }
    std::uint64_t DeliveredCount() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_delivered;
    }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override {
        Link* link = Find(driver);
        if (link == nullptr) return;
        m_message.PrepareRead(msgId, bodyLength);
        driver->ReadMsg(&m_message);
        if (!m_message.Parse()) {
            btl::LogErr("Fake Kernel dropped a malformed message from handler ID [%d]",
                        link->handlerId);
            return;
        }
        const std::size_t count = m_message.GetRecipIdCount();
        if (count == 0) {
            for (auto& other : m_links)
                if (other.get() != link) Deliver(link->handlerId, *other);
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            for (auto& other : m_links)
                if (other->handlerId == m_message.GetRecipId(k)) Deliver(link->handlerId, *other);
        }
    }

    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override {
        Link* link = Find(driver);
        if (link == nullptr || !link->open) return;
        // The driver is still on the stack: it goes when the handler links again or at the end.
        link->open = false;
        m_evtMgr->UnregisterObject(link->io.get());
        {
            std::lock_guard<std::mutex> lock(m_lock);
            --m_linked;
            m_changed.notify_all();
        }
        const PeerDisconnectedMsg gone(link->handlerId);
        for (auto& other : m_links) {
            if (!other->open) continue;
            other->driver->WriteMsg(gone);
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_delivered;
        }
    }

private:
    struct Link {
        std::int32_t handlerId = -1;
        std::unique_ptr<btl::IBTLIpcIO> io;
        std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
        bool open = false;
    };
    struct Acceptor : btl::IBTLIpcAcceptorSink {
        Impl* owner = nullptr;
        std::int32_t handlerId = -1;
        std::unique_ptr<btl::IBTLIpcAcceptor> acceptor;
        void OnIpcAccept(btl::IBTLIpcIO* io) override { owner->Accept(handlerId, io); }
    };

    void Accept(std::int32_t handlerId, btl::IBTLIpcIO* io) {
        Link* link = nullptr;
        for (auto& existing : m_links)
            if (existing->handlerId == handlerId) link = existing.get();
        if (link == nullptr) {
            m_links.push_back(std::make_unique<Link>());
            link = m_links.back().get();
            link->handlerId = handlerId;
        } else if (link->open) {
            // A handler that links again replaces its old link.
            m_evtMgr->UnregisterObject(link->io.get());
            std::lock_guard<std::mutex> lock(m_lock);
            --m_linked;
        }
        link->driver.reset();
        link->io.reset(io);
        link->open = true;
        link->driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        m_evtMgr->RegisterObject(io, io);
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_linked;
        m_changed.notify_all();
    }

    Link* Find(btl::BTLIpcMsgDriverEx* driver) {
        for (auto& link : m_links)
            if (link->driver.get() == driver) return link.get();
        return nullptr;
    }

    void Deliver(std::int32_t sender, Link& to) {
        if (!to.open) return;
        m_message.PrepareWrite(sender, to.handlerId);
        to.driver->WriteMsg(m_message);
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_delivered;
    }

    void Main(const std::vector<std::int32_t>& ids, std::promise<void>& ready) {
        try {
            m_evtMgr = std::make_unique<btl::BTLEventManager>();
            for (std::int32_t id : ids) {
                const std::string text = m_addressOf(id);
                auto acceptor = std::make_unique<Acceptor>();
                acceptor->owner = this;
                acceptor->handlerId = id;
                const btl::BTLIpcAddress address(text);
                acceptor->acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(address, false));
                if (!acceptor->acceptor || !acceptor->acceptor->Listen(address, acceptor.get()))
                    throw std::runtime_error("fake Kernel cannot listen on " + text);
                m_evtMgr->RegisterObject(acceptor->acceptor.get(), acceptor->acceptor.get());
                m_acceptors.push_back(std::move(acceptor));
            }
        } catch (...) {
            ready.set_exception(std::current_exception());
            return;
        }
        ready.set_value();
        m_evtMgr->Run();
        for (auto& acceptor : m_acceptors) {
            m_evtMgr->UnregisterObject(acceptor->acceptor.get());
            acceptor->acceptor->Close();
        }
        for (auto& link : m_links) {
            if (link->open) m_evtMgr->UnregisterObject(link->io.get());
            link->driver.reset();
            link->io.reset();
        }
    }

    AddressOf m_addressOf;
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_evtMgr;
    std::vector<std::unique_ptr<Acceptor>> m_acceptors;
    std::vector<std::unique_ptr<Link>> m_links;
    nvlipcrt::CKernelRoutingMsg m_message;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::size_t m_linked = 0;
    std::uint64_t m_delivered = 0;
};

FakeKernelDataLinks::FakeKernelDataLinks(std::vector<std::int32_t> handlerIds, AddressOf addressOf)
    : m_impl(std::make_unique<Impl>(std::move(handlerIds), addressOf)) {}

FakeKernelDataLinks::~FakeKernelDataLinks() = default;

std::size_t FakeKernelDataLinks::LinkedCount() const {
    return m_impl->LinkedCount();
}

bool FakeKernelDataLinks::WaitForLinkedCount(std::size_t count,
                                             std::chrono::milliseconds timeout) const {
    return m_impl->WaitForLinkedCount(count, timeout);
}

std::uint64_t FakeKernelDataLinks::DeliveredCount() const {
    return m_impl->DeliveredCount();
}

}  // namespace plexaro::testing
