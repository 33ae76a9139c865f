#pragma once

// The Kernel's and the handlers' links to the Configuration Server. Each accepted link gets a
// CConfigProviderConnection, which turns the client's subscription, its unsubscription and the
// loss of its link into work items for the active configuration. Nothing is answered on the
// server thread: the active configuration publishes through the connection's codec.

#include <PlexaroCore/ConfigSubscriptionCodecs.h>

#include "MessageServer.h"
#include "WorkItem.h"

class CConfigProviderConnection : public nvlcfg::TClientConnection<nvlcfg::CConfigProviderCodec>,
                                  public nvlcfg::IConfigProviderSink {
public:
    // `io` is owned from now on; work items go to `activeConfiguration`.
    CConfigProviderConnection(btl::IBTLIpcIO* io, IWorkItemPoster& activeConfiguration);

    void OnSubscribe(nvlcfg::SubscrType type, const std::string& name) override;
    void OnUnsubscribe(nvlcfg::SubscrType type, const std::string& name) override;
    void OnClosed() override;

private:
    void PostUnsubscribe();

    IWorkItemPoster& activeConfiguration_;
};

class CConfigProviderConnections : public nvlcfg::CMessageServerBase {
public:
    explicit CConfigProviderConnections(IWorkItemPoster& activeConfiguration);
    ~CConfigProviderConnections() override;

protected:
    std::unique_ptr<nvlcfg::IClientConnection> CreateConnection(btl::IBTLIpcIO* io) override;

private:
    IWorkItemPoster& activeConfiguration_;
};
