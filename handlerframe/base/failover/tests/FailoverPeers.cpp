#include "FailoverPeers.h"

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/StatusLinkMsgs.h>
#include <XmlConfigStore/ComponentFailoverProps.h>

#include <cstdlib>
#include <stdexcept>

namespace plexaro::testing {

void UseInstallation(const TempInstallation& installation) {
    ::setenv("PLEXARO_HOME", installation.Home().c_str(), 1);
    ::setenv("PLEXARO_REGISTRY", installation.RegistryDir().c_str(), 1);
    ::setenv("PLEXARO_RUN", installation.RunDir().c_str(), 1);
    nvlconst::DestroyInstance();
}

void WritePairServerSettings(const PairServerSettings& settings) {
    btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true, true);
    shell.WriteBool(1, nvlconst::GetShellRegValueFaultTolerant());
    shell.WriteBool(settings.primary ? 1 : 0, nvlconst::GetShellRegValuePrimary());
    shell.WriteString(settings.partner, nvlconst::GetShellRegValueFaultTolerantPartner());
    shell.WriteString("127.0.0.1", nvlconst::GetShellRegValueFaultTolerantNetwork());
    shell.WriteBool(1, nvlconst::GetShellRegValueComponentFailover());
    shell.WriteDWORD(settings.timeout_s, nvlconst::GetShellRegValueFaultTolerantTimeoutSeconds());
    btl::BTLRegistryKey handlers(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey(), true,
                                 true);
    handlers.WriteDWORD(settings.partnerPipePort - 2u,
                        nvlconst::GetHandlerRegValueFirstFtolPipePort());
    handlers.WriteDWORD(settings.partnerPipePort, nvlconst::GetHandlerRegValueLastFtolPipePort());
}

void PublishComponentFailoverPair(FakeConfigServer& server, std::int32_t type) {
    server.SetHandlers({FakeHandler{"Pair", 1, type, {}}});
    server.Publish([](nvlcfg::CConfigXact& xact) {
        CComponentFailoverProps props;
        props.SetConfig(CComponentFailoverProps::Config{true, 1});
        xact.BeginEdit(nvlcfg::Handler, "Pair");
        xact.EditProperty(nvlcfg::CHandler::FtolBasePort, std::int32_t{0});
        xact.EditProperty(nvlcfg::CHandler::FtolAllocatedPorts, std::int32_t{3});
        xact.EditProperty(nvlcfg::CHandler::ComponentFailover, props.toXML());
        xact.EndEdit(nvlcfg::Handler);
    });
}

namespace {

// Sends the activation when the handler connects; reads and drops everything the handler says.
class CActivatingEndpoint : public btl::IBTLIpcMsgDriverExSink {
public:
    using InitParams = std::atomic<bool>*;
    explicit CActivatingEndpoint(InitParams activated) : m_activated(activated) {}
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
        m_owner = owner;
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        nvlstatus::CFTOLActivateMsg activate;
        if (m_driver->WriteMsg(activate)) m_activated->store(true);
    }
    void TimerTick_() {}
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
    }

private:
    std::atomic<bool>* m_activated;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

}  // namespace

FakeActivatingKernel::FakeActivatingKernel(std::int32_t handlerId)
    : m_thread(&FakeActivatingKernel::Run, this, nvlconst::GetKernelHandlerControlAddress(handlerId)) {}

FakeActivatingKernel::~FakeActivatingKernel() {
    m_stop.store(true);
    m_thread.join();
}

void FakeActivatingKernel::Run(std::string address) {
    struct Watch : btl::IBTLEventManagerSink {
        std::atomic<bool>* stop;
        btl::BTLEventManager* em;
        TSingleClientAcceptor<CActivatingEndpoint>* acceptor;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if (stop->load()) em->Stop();
            acceptor->Listen();
            return true;
        }
    } watch;
    btl::BTLEventManager em;
    TSingleClientAcceptor<CActivatingEndpoint> acceptor("Kernel-StatusAndControl", &em,
                                                        btl::BTLIpcAddress(address), &m_activated);
    watch.stop = &m_stop;
    watch.em = &em;
    watch.acceptor = &acceptor;
    btl::BTLWaitableTimer timer;
    timer.Set(-200000, 20, false);
    em.RegisterObject(&timer, &watch);
    em.Run();
    em.UnregisterObject(&timer);
}

}  // namespace plexaro::testing
