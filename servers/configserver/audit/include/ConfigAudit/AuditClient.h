#pragma once

// The Configuration Server's own audit clients (on its configuration threads): one audit event
// at a time is gathered into an nvlaudit::CAuditDataStore and sent to the audit server as
// message 65537 when it is closed. Everything the server sends back (its version) is read and
// dropped. An event that cannot be sent is logged and dropped, never kept or retried.
//
// CAuditClientConnector connects and reconnects; its endpoint is the change manager that
// CreateAuditChangeLog, CreateAuditCommandLog and CloseChangeLog are called on.
// Threads: the thread of the connector's event manager.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/AuditDataStore.h>

#include <cstdint>
#include <memory>

namespace auditsrv {

class CAuditClientEndpoint
    : public TAuditConfigChangeManager<IAuditConfigChangeLog, nvlaudit::CAuditCommandLog>,
      public btl::IBTLIpcMsgDriverExSink {
public:
    struct InitParams {};
    explicit CAuditClientEndpoint(InitParams) {}
    ~CAuditClientEndpoint() override;
    CAuditClientEndpoint(const CAuditClientEndpoint&) = delete;
    CAuditClientEndpoint& operator=(const CAuditClientEndpoint&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel);
    void TimerTick_() {}

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                    const btl::SYSTEMTIME& time) override;
    nvlaudit::CAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType type,
                                                          const std::string& user,
                                                          const btl::SYSTEMTIME& time) override;
    // Sends the open event, then forgets it whatever the outcome.
    void CloseChangeLogImpl() override;

private:
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    std::unique_ptr<nvlaudit::CAuditDataStore> m_store;
    bool m_closed = false;
};

using CAuditClientConnector = TClientConnector<CAuditClientEndpoint>;

}  // namespace auditsrv
