#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <Brantel/BTLLogging.h>

namespace nvldata::testing {

CTestKernelRouter::~CTestKernelRouter() {
    // Drivers first: they still point at their IO objects.
    for (auto& link : m_links) link->driver.reset();
}

CTestKernelRouter::Link& CTestKernelRouter::NewLink(btl::IBTLIpcIO* io) {
    auto link = std::make_unique<Link>();
    link->driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
    m_links.push_back(std::move(link));
    return *m_links.back();
}

void CTestKernelRouter::AddLink(btl::IBTLIpcIO* io, std::int32_t handlerId) {
    Link& link = NewLink(io);
    link.handlerId = handlerId;
    m_byHandler[handlerId] = &link;
    ++m_linked;
}

void CTestKernelRouter::AddOwnedLink(std::unique_ptr<btl::IBTLIpcIO> io) {
    btl::IBTLIpcIO* raw = io.get();
    Link& link = NewLink(raw);
    link.owned = std::move(io);
}

bool CTestKernelRouter::IsLinked(std::int32_t handlerId) const {
    const auto it = m_byHandler.find(handlerId);
    return it != m_byHandler.end() && it->second->open;
}

CTestKernelRouter::Link* CTestKernelRouter::Find(btl::BTLIpcMsgDriverEx* driver) {
    for (auto& link : m_links)
        if (link->driver.get() == driver) return link.get();
    return nullptr;
}

void CTestKernelRouter::Deliver(std::int32_t sender, std::int32_t recipient) {
    const auto it = m_byHandler.find(recipient);
    if (it == m_byHandler.end() || !it->second->open) return;
    m_message.PrepareWrite(sender, recipient);
    it->second->driver->WriteMsg(m_message);
    ++m_routed;
}

void CTestKernelRouter::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                           std::uint32_t bodyLength) {
    Link* link = Find(driver);
    if (link == nullptr) return;
    if (msgId == c_helloMsgId && link->handlerId == -1) {
        CHelloMsg hello;
        driver->ReadMsg(&hello);
        link->handlerId = hello.GetHandlerId();
        m_byHandler[link->handlerId] = link;
        ++m_linked;
        return;
    }
    m_message.PrepareRead(msgId, bodyLength);
    driver->ReadMsg(&m_message);
    if (!m_message.Parse()) {
        ++m_dropped;
        return;
    }
    const std::size_t count = m_message.GetRecipIdCount();
    if (count == 0) {
        for (auto& [id, other] : m_byHandler)
            if (other != link) Deliver(link->handlerId, id);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) Deliver(link->handlerId, m_message.GetRecipId(k));
}

void CTestKernelRouter::OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) {
    Link* link = Find(driver);
    if (link == nullptr || !link->open) return;
    link->open = false;
    if (link->handlerId != -1) --m_linked;
}

}  // namespace nvldata::testing

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcFactory.h>

namespace nvldata::testing {

bool CRouterLoop::Run(const std::string& address) {
    btl::BTLEventManager eventManager;
    const btl::BTLIpcAddress target(address);
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
        btl::BTLIpcFactory::CreateAcceptor(target, false));
    struct Accept : btl::IBTLIpcAcceptorSink {
        btl::BTLEventManager* eventManager;
        CTestKernelRouter* router;
        void OnIpcAccept(btl::IBTLIpcIO* io) override {
            router->AddOwnedLink(std::unique_ptr<btl::IBTLIpcIO>(io));
            eventManager->RegisterObject(io, io);
        }
    } accept;
    accept.eventManager = &eventManager;
    accept.router = &m_router;
    if (!acceptor || !acceptor->Listen(target, &accept)) return false;
    eventManager.RegisterObject(acceptor.get(), acceptor.get());
    m_eventManager = &eventManager;
    m_listening = true;
    if (!m_stopRequested) eventManager.Run();
    m_eventManager = nullptr;
    m_listening = false;
    acceptor->Close();
    return true;
}

void CRouterLoop::Stop() {
    m_stopRequested = true;
    if (void* eventManager = m_eventManager.load())
        static_cast<btl::BTLEventManager*>(eventManager)->Stop();
}

}  // namespace nvldata::testing
