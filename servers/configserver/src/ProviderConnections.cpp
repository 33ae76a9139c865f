#include "ProviderConnections.h"

#include <Brantel/BTLLogging.h>

#include "WorkItems.h"

CConfigProviderConnection::CConfigProviderConnection(btl::IBTLIpcIO* io,
                                                     IWorkItemPoster& activeConfiguration)
    : TClientConnection(io, static_cast<nvlcfg::IConfigProviderSink*>(this)),
      activeConfiguration_(activeConfiguration) {}

void CConfigProviderConnection::OnSubscribe(nvlcfg::SubscrType type, const std::string& name) {
    switch (static_cast<int32_t>(type)) {
        case 1: {
            btl::LogMsg("Sending initial kernel configuration to [%s].", name.c_str());
            auto item = std::make_unique<CWorkItemPopulateKernelInitial>();
            item->subscription.codec = this;
            item->subscription.name = name;
            activeConfiguration_.PostWorkItem(std::move(item));
            break;
        }
        case 0: {
            btl::LogMsg("Sending initial handler configuration to [%s].", name.c_str());
            auto item = std::make_unique<CWorkItemPopulateHandlerInitial>();
            item->subscription.codec = this;
            item->subscription.name = name;
            activeConfiguration_.PostWorkItem(std::move(item));
            break;
        }
        default:
            btl::LogErr("Received unknown subscription type for ConfigProviderCodec [%d]",
                        static_cast<int32_t>(type));
    }
}

void CConfigProviderConnection::OnUnsubscribe(nvlcfg::SubscrType, const std::string&) {
    PostUnsubscribe();
}

void CConfigProviderConnection::OnClosed() {
    PostUnsubscribe();
}

void CConfigProviderConnection::PostUnsubscribe() {
    auto item = std::make_unique<CWorkItemUnsubscribeProvider>();
    item->codec = this;
    activeConfiguration_.PostWorkItem(std::move(item));
}

CConfigProviderConnections::CConfigProviderConnections(IWorkItemPoster& activeConfiguration)
    : CMessageServerBase("CConfigProviderConnections"), activeConfiguration_(activeConfiguration) {}

CConfigProviderConnections::~CConfigProviderConnections() {
    StopAndRelease();
}

std::unique_ptr<nvlcfg::IClientConnection> CConfigProviderConnections::CreateConnection(
    btl::IBTLIpcIO* io) {
    return std::make_unique<CConfigProviderConnection>(io, activeConfiguration_);
}
