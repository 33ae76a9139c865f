#include <HandlerFrame/AuditClient.h>

namespace nvlaudit {

CAuditClientCodec::CAuditClientCodec(btl::IBTLIpcIO* io, IAuditClientCodecSink* sink)
    : m_sink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)) {}

CAuditClientCodec::~CAuditClientCodec() = default;

bool CAuditClientCodec::SendAuditEvent(CAuditDataStore& store) {
    return m_driver->WriteMsg(CAuditCommsAuditEvent(store));
}

void CAuditClientCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) {
    // The server only ever answers an unknown message with its version; nothing to act on.
}

void CAuditClientCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_sink->OnAuditLinkClosed();
}

CAuditClientEndpoint::~CAuditClientEndpoint() = default;

void CAuditClientEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel) {
    m_owner = owner;
    m_closed = false;
    m_codec = std::make_unique<CAuditClientCodec>(channel, this);
}

// A lost audit link is reported like every other link, so that it reconnects.
void CAuditClientEndpoint::OnAuditLinkClosed() {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

IAuditConfigChangeLog* CAuditClientEndpoint::CreateAuditChangeLogImpl(EConfigChangeType type,
                                                                      const std::string& user,
                                                                      const btl::SYSTEMTIME& time) {
    m_store = std::make_unique<CAuditDataStore>();
    return m_store->CreateAuditChangeLog(type, user, &time);
}

CAuditCommandLog* CAuditClientEndpoint::CreateAuditCommandLogImpl(EConfigChangeType type,
                                                                  const std::string& user,
                                                                  const btl::SYSTEMTIME& time) {
    m_store = std::make_unique<CAuditDataStore>();
    return m_store->CreateAuditCommandLog(type, user, &time);
}

void CAuditClientEndpoint::CloseChangeLogImpl() {
    std::unique_ptr<CAuditDataStore> store = std::move(m_store);
    if (!store) return;
    try {
        store->CloseChangeLog();
        if (!m_codec || m_closed) {
            return;
        }
        m_codec->SendAuditEvent(*store);
    } catch (const std::exception&) {
        // A record that cannot be sent is dropped.
    }
}

}  // namespace nvlaudit
