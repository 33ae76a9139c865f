#include "AuditServerEndpoint.h"

#include <Brantel/BTLLogging.h>

namespace auditsrv {

CAuditServerCodec::CAuditServerCodec(btl::IBTLIpcIO* channel, CAuditServerEndpoint& endpoint)
    : m_endpoint(endpoint),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(channel, btl::eWriteImmediate, this, 64)) {}

CAuditServerCodec::~CAuditServerCodec() = default;

void CAuditServerCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                           std::uint32_t) {
    if (msgId == CAuditEventMsg::c_msgId) {
        nvlaudit::CAuditDataStore store;
        CAuditEventMsg message(store);
        try {
            driver->ReadMsg(&message);
        } catch (const std::exception& e) {
            // The link is dropped: what follows on it cannot be trusted.
            btl::LogErr("Unable to read audit event from client - %s", e.what());
            throw;
        }
        m_endpoint.OnAuditEvent(store);
    }
    // Every message is answered with the version; clients read and drop it.
    driver->WriteMsg(CAuditIncorrectVersionMsg(0));
}

void CAuditServerCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_endpoint.OnClosed();
}

CAuditServerEndpoint::~CAuditServerEndpoint() = default;

void CAuditServerEndpoint::Init_(IServerEndpointOwner* owner, btl::IBTLIpcIO* channel) {
    m_owner = owner;
    m_closed = false;
    m_codec = std::make_unique<CAuditServerCodec>(channel, *this);
}

void CAuditServerEndpoint::OnClosed() {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed(this);
}

}  // namespace auditsrv
