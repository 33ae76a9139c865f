#pragma once

// The server end of one audit client's link.
//
//   message 65537  client to server: one audit event (an nvlaudit::CAuditDataStore stream)
//   message 0      server to client: the version, always 0; every message is answered with
//                  exactly one, an event after it has been written to both logs
//
// A message that cannot be read is logged and drops that client's link; other clients go on.
// Threads: the audit server thread only.

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/AuditDataStore.h>

#include <cstdint>
#include <memory>

#include "ConfigAudit/AuditServerSink.h"

namespace auditsrv {

class CAuditEventMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = 65537;
    explicit CAuditEventMsg(nvlaudit::CAuditDataStore& store) : m_store(store) {}
    std::uint32_t GetMsgId() const override { return c_msgId; }
    void Stream(btl::IBTLOutStream& out) const override { m_store.Stream(out); }
    void Stream(btl::IBTLInStream& in) override { m_store.Stream(in); }

private:
    nvlaudit::CAuditDataStore& m_store;
};

class CAuditIncorrectVersionMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = 0;
    explicit CAuditIncorrectVersionMsg(std::uint16_t version = 0) : m_version(version) {}
    std::uint32_t GetMsgId() const override { return c_msgId; }
    std::uint16_t GetVersion() const { return m_version; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteUShort(m_version); }
    void Stream(btl::IBTLInStream& in) override { in.ReadUShort(m_version); }

private:
    std::uint16_t m_version;
};

class CAuditServerEndpoint;

class CAuditServerCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CAuditServerCodec(btl::IBTLIpcIO* channel, CAuditServerEndpoint& endpoint);
    CAuditServerCodec(const CAuditServerCodec&) = delete;
    CAuditServerCodec& operator=(const CAuditServerCodec&) = delete;
    ~CAuditServerCodec();

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    CAuditServerEndpoint& m_endpoint;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class CAuditServerEndpoint : public IServerEndpoint {
public:
    using InitParams = IAuditServerSink*;

    explicit CAuditServerEndpoint(InitParams sink) : m_sink(sink) {}
    ~CAuditServerEndpoint() override;
    CAuditServerEndpoint(const CAuditServerEndpoint&) = delete;
    CAuditServerEndpoint& operator=(const CAuditServerEndpoint&) = delete;

    void Init_(IServerEndpointOwner* owner, btl::IBTLIpcIO* channel);
    void OnTimer() {}

    // From the codec.
    void OnClosed();
    void OnAuditEvent(nvlaudit::CAuditDataStore& store) { m_sink->OnAuditEvent(store); }

private:
    IAuditServerSink* m_sink;
    IServerEndpointOwner* m_owner = nullptr;
    std::unique_ptr<CAuditServerCodec> m_codec;
    bool m_closed = false;
};

}  // namespace auditsrv
