#include "FakeConfigProvider.h"

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigMsgs.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <stdexcept>

namespace kerneltest {

void BuildImage(const std::vector<HandlerEntry>& handlers, nvlcfg::CConfigXact& xact) {
    for (const HandlerEntry& h : handlers) {
        xact.BeginAdd(nvlcfg::Handler, h.name);
        xact.EditProperty(nvlcfg::CHandler::rt_HandId, h.id);
        xact.EditProperty(nvlcfg::CHandler::Class, h.handlerClass);
        xact.EditProperty(nvlcfg::CHandler::rt_Type, h.type);
        xact.EndEdit(nvlcfg::Handler);
    }
}

PrivateStatusAddresses::PrivateStatusAddresses()
    : dataPort(FreeTcpPort()), controlPort(FreeTcpPort()) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(), true, true);
    key.WriteString("tcp:127.0.0.1:" + std::to_string(dataPort),
                    nvlconst::GetKernelRegValueStatusDataAddress());
    key.WriteString("tcp:127.0.0.1:" + std::to_string(controlPort),
                    nvlconst::GetKernelRegValueStatusControlAddress());
}

// One accepted Kernel link.
class FakeConfigProvider::CLink : public nvlcfg::IConfigProviderSink {
public:
    CLink(FakeConfigProvider& owner, btl::IBTLIpcIO* io)
        : m_owner(owner), m_io(io), m_codec(io, this) {}

    void OnSubscribe(nvlcfg::SubscrType type, const std::string&) override {
        if (type != nvlcfg::SubscrKernel) return;
        std::vector<HandlerEntry> image;
        {
            std::lock_guard<std::mutex> hold(m_owner.m_mutex);
            ++m_owner.m_subscriptions;
            image = m_owner.m_image;
            if (m_owner.m_incorrectVersion) {
                m_codec.GetDriver().WriteMsg(cfgmsg::CIncorrectVersionMsg());
                return;
            }
        }
        nvlcfg::CConfigXact xact;
        BuildImage(image, xact);
        m_codec.Publish(nvlcfg::PublishImage, xact, nullptr);
        m_subscribed = true;
    }
    void OnUnsubscribe(nvlcfg::SubscrType, const std::string&) override {}
    void OnClosed() override { m_open = false; }

    void Publish(const nvlcfg::CConfigXact& xact) {
        if (m_open && m_subscribed) m_codec.Publish(nvlcfg::PublishUpdate, xact, nullptr);
    }
    btl::IBTLIpcIO* Io() { return m_io.get(); }

private:
    FakeConfigProvider& m_owner;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    nvlcfg::CConfigProviderCodec m_codec;
    bool m_open = true;
    bool m_subscribed = false;
};

// Runs work handed over from other threads on the loop's thread.
class FakeConfigProvider::CWorkQueue : public btl::IBTLEventManagerSink {
public:
    CWorkQueue() { m_event.Create(false, false, nullptr); }
    void Push(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_work.push_back(std::move(work));
        }
        m_event.Set();
    }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            work.swap(m_work);
        }
        for (auto& item : work) item();
        return true;
    }
    btl::BTLEvent m_event;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};

FakeConfigProvider::FakeConfigProvider(uint16_t port) {
    const btl::BTLIpcAddress address("tcp:localhost:" + std::to_string(port));
    m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(address, false));
    if (!m_acceptor->Listen(address, this)) throw std::runtime_error("provider cannot listen");
    m_queue = std::make_unique<CWorkQueue>();
    m_events.RegisterObject(m_acceptor.get(), m_acceptor.get());
    m_events.RegisterObject(&m_queue->m_event, m_queue.get());
    m_thread = std::thread([this] { m_events.Run(); });
}

FakeConfigProvider::~FakeConfigProvider() {
    RunOnLoop([this] {
        for (auto& link : m_links) {
            m_events.UnregisterObject(link->Io());
        }
        m_links.clear();
        m_events.UnregisterObject(m_acceptor.get());
        m_acceptor->Close();
        m_events.UnregisterObject(&m_queue->m_event);
        m_events.Stop();
    });
    m_thread.join();
    m_acceptor.reset();
}

void FakeConfigProvider::RunOnLoop(std::function<void()> work) {
    m_queue->Push(std::move(work));
}

void FakeConfigProvider::SetImage(const std::vector<HandlerEntry>& handlers) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_image = handlers;
}

void FakeConfigProvider::PublishUpdate(const std::function<void(nvlcfg::CConfigXact&)>& build) {
    auto xact = std::make_shared<nvlcfg::CConfigXact>();
    build(*xact);
    RunOnLoop([this, xact] {
        for (auto& link : m_links) link->Publish(*xact);
    });
}

int FakeConfigProvider::Subscriptions() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_subscriptions;
}

void FakeConfigProvider::OnIpcAccept(btl::IBTLIpcIO* io) {
    m_links.push_back(std::make_unique<CLink>(*this, io));
    m_events.RegisterObject(io, io);
}

}  // namespace kerneltest
