#pragma once

// The "InterHandlerFTOL" link between the two instances of one handler in a fault-tolerant
// pair: the framed message driver carrying four small messages (9601 negotiate, 9602 its
// response, 9603 initiate failover, 9604 ping); any other message ID is read and ignored.
//
// The primary connects, the secondary accepts one client. The accepting side admits only the
// configured partner server's addresses; any other peer is closed at once with an error line.
// Sending without a connection throws CClientConnectorDisconnectedException ("Codec not
// available").
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLClientConnectorOrAcceptor.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace btl {
class BTLEventManager;
class BTLIpcAddress;
}  // namespace btl

namespace nvlhand::impl {

enum EHandlerFTOLMsgId : std::uint32_t {
    id_HandlerFTOLNegotiate = 9601,
    id_HandlerFTOLNegotiateResponse = 9602,
    id_HandlerFTOLInitiateFailover = 9603,
    id_HandlerFTOLPing = 9604,
};

// What the link reports to the component failover logic.
class IHandlerFTOLSink {
public:
    // The link to the partner is up.
    virtual void OnHandlerFTOLInit() = 0;
    virtual void OnHandlerFTOLNegotiate() = 0;
    virtual void OnHandlerFTOLNegotiateResponse(bool partnerLive, bool partnerPrimary) = 0;
    virtual void OnHandlerFTOLInitiateFailover(bool makeLive) = 0;
    virtual void OnHandlerFTOLPing() = 0;

protected:
    ~IHandlerFTOLSink() = default;
};

class CHandlerFTOLCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    class IClosedSink {
    public:
        virtual void OnCodecClosed() = 0;

    protected:
        ~IClosedSink() = default;
    };

    CHandlerFTOLCodec(btl::IBTLIpcIO* io, IHandlerFTOLSink& sink, IClosedSink& closed);
    ~CHandlerFTOLCodec() override;
    CHandlerFTOLCodec(const CHandlerFTOLCodec&) = delete;
    CHandlerFTOLCodec& operator=(const CHandlerFTOLCodec&) = delete;

    // Each false when the driver refused the message.
    bool SendNegotiate();
    bool SendNegotiateResponse(bool live, bool primary);
    bool SendInitiateFailover(bool makeLive);
    bool SendPing();

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    IHandlerFTOLSink& m_sink;
    IClosedSink& m_closed;
};

// The partner's dotted IPv4 addresses; an empty set admits anybody (the connecting side).
using CFTOLPartnerAddresses = std::set<std::string>;

class CHandlerFTOLEndpoint : public CHandlerFTOLCodec::IClosedSink {
public:
    struct InitParams {
        IHandlerFTOLSink* handler;
        const CFTOLPartnerAddresses* partners;  // null: nobody is refused
    };

    explicit CHandlerFTOLEndpoint(InitParams params) : m_params(params) {}
    virtual ~CHandlerFTOLEndpoint();
    CHandlerFTOLEndpoint(const CHandlerFTOLEndpoint&) = delete;
    CHandlerFTOLEndpoint& operator=(const CHandlerFTOLEndpoint&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io);
    void TimerTick_() {}
    // Throws CClientConnectorDisconnectedException ("Codec not available") without a codec.
    CHandlerFTOLCodec& Codec();
    bool HasCodec() const { return m_codec != nullptr; }

    void OnCodecClosed() override;

private:
    InitParams m_params;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<CHandlerFTOLCodec> m_codec;
};

// The handler's end of the link.
class CHandlerFTOLPipe {
public:
    // `accepts`: this side listens and admits only `partners`; otherwise it connects.
    // `address` may be empty (an address that never connects).
    CHandlerFTOLPipe(btl::BTLEventManager& eventManager, const btl::BTLIpcAddress& address,
                     bool accepts, IHandlerFTOLSink& handler, CFTOLPartnerAddresses partners);
    ~CHandlerFTOLPipe();
    CHandlerFTOLPipe(const CHandlerFTOLPipe&) = delete;
    CHandlerFTOLPipe& operator=(const CHandlerFTOLPipe&) = delete;

    // Reconnection (connector) or listening (acceptor).
    void OnTimer();
    // A live codec exists.
    bool IsReady();
    // A connection object exists (it may not be ready yet).
    bool HasConnection();
    // Throws CClientConnectorDisconnectedException ("Codec not available") when not ready.
    CHandlerFTOLCodec& Codec();
    TClientConnectorOrAcceptor<CHandlerFTOLEndpoint>& End() { return *m_end; }

    // Every IPv4 address of `host`; a name that cannot be resolved gives a set that admits
    // nobody.
    static CFTOLPartnerAddresses ResolvePartner(const std::string& host);

private:
    CFTOLPartnerAddresses m_partners;
    std::unique_ptr<TClientConnectorOrAcceptor<CHandlerFTOLEndpoint>> m_end;
};

}  // namespace nvlhand::impl
