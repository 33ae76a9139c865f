#include "ConfigAudit/AuditClient.h"

#include <Brantel/BTLLogging.h>

#include "AuditServerEndpoint.h"

namespace auditsrv {

CAuditClientEndpoint::~CAuditClientEndpoint() = default;

void CAuditClientEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel) {
    m_owner = owner;
    m_closed = false;
    m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(channel, btl::eWriteImmediate, this, 64);
}

void CAuditClientEndpoint::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t,
                                              std::uint32_t) {
    // The server answers every message with its version; there is nothing to act on.
}

void CAuditClientEndpoint::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

IAuditConfigChangeLog* CAuditClientEndpoint::CreateAuditChangeLogImpl(EConfigChangeType type,
                                                                      const std::string& user,
                                                                      const btl::SYSTEMTIME& time) {
    m_store = std::make_unique<nvlaudit::CAuditDataStore>();
    return m_store->CreateAuditChangeLog(type, user, &time);
}

nvlaudit::CAuditCommandLog* CAuditClientEndpoint::CreateAuditCommandLogImpl(
    EConfigChangeType type, const std::string& user, const btl::SYSTEMTIME& time) {
    m_store = std::make_unique<nvlaudit::CAuditDataStore>();
    return m_store->CreateAuditCommandLog(type, user, &time);
}

void CAuditClientEndpoint::CloseChangeLogImpl() {
    std::unique_ptr<nvlaudit::CAuditDataStore> store = std::move(m_store);
    if (!store) return;
    try {
        store->CloseChangeLog();
        if (!m_driver || m_closed) {
            btl::LogErr("Audit event dropped: no link to the Audit Server");
            return;
        }
        m_driver->WriteMsg(CAuditEventMsg(*store));
    } catch (const std::exception& e) {
        btl::LogErr("Audit event dropped - %s", e.what());
    }
}

}  // namespace auditsrv
