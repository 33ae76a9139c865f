#pragma once

// The handler's client end of the audit link: each audited operator command becomes one audit
// record store, sent to the audit server as message 65537 when the record is closed.
//
//   CAuditCommsAuditEvent  message 65537; body: the audit record store in its streamed form
//   CAuditClientCodec      framed message driver on the link; reads and ignores every message
//                          from the server (the incorrect-version message 0 included); tells
//                          its sink when the link closes
//   CAuditClientEndpoint   the endpoint a client connector creates per connection; opens at
//                          most one record store at a time and sends it on CloseChangeLog. A
//                          record that cannot be sent is dropped, never kept or retried.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/AuditDataStore.h>

#include <cstdint>
#include <memory>

namespace nvlaudit {

class CAuditCommsAuditEvent : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = 65537;
    explicit CAuditCommsAuditEvent(CAuditDataStore& store) : m_store(store) {}
    std::uint32_t GetMsgId() const override { return c_msgId; }
    void Stream(btl::IBTLOutStream& out) const override { m_store.Stream(out); }
    void Stream(btl::IBTLInStream& in) override { m_store.Stream(in); }

private:
    CAuditDataStore& m_store;
};

class IAuditClientCodecSink {
public:
    virtual void OnAuditLinkClosed() = 0;

protected:
    ~IAuditClientCodecSink() = default;
};

class CAuditClientCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CAuditClientCodec(btl::IBTLIpcIO* io, IAuditClientCodecSink* sink);
    CAuditClientCodec(const CAuditClientCodec&) = delete;
    CAuditClientCodec& operator=(const CAuditClientCodec&) = delete;
    ~CAuditClientCodec() override;

    // false when the link is closed.
    bool SendAuditEvent(CAuditDataStore& store);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    IAuditClientCodecSink* m_sink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class CAuditClientEndpoint
    : public TAuditConfigChangeManager<IAuditConfigChangeLog, CAuditCommandLog>,
      public IAuditClientCodecSink {
public:
    struct InitParams {};
    explicit CAuditClientEndpoint(InitParams) {}
    ~CAuditClientEndpoint() override;
    CAuditClientEndpoint(const CAuditClientEndpoint&) = delete;
    CAuditClientEndpoint& operator=(const CAuditClientEndpoint&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel);
    void TimerTick_() {}

    void OnAuditLinkClosed() override;

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                    const btl::SYSTEMTIME& time) override;
    CAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType type, const std::string& user,
                                                const btl::SYSTEMTIME& time) override;
    // Sends the open store, then deletes it whatever the outcome.
    void CloseChangeLogImpl() override;

private:
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<CAuditClientCodec> m_codec;
    std::unique_ptr<CAuditDataStore> m_store;
    bool m_closed = false;
};

using CAuditConnector = TClientConnector<CAuditClientEndpoint>;

}  // namespace nvlaudit
