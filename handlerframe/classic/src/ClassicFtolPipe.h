#pragma once

// The classic fault-tolerance pipe: one private message link between the two partner instances
// of a classic handler. One message kind (ID 0xC1A551CF) whose body is an unsigned 64-bit
// little-endian payload length N and then N opaque bytes, carried by the framed message driver.
//
// The pipe end is a connector on one partner and a single-client acceptor on the other. The
// accepting side takes a connection only from the partner server's address (the shell's
// fault-tolerance partner, resolved when the pipe is made); others are closed at once and
// logged. A declared payload length longer than the frame, or above c_maxPayloadBytes, drops
// the link before anything is allocated for it.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLClientConnectorOrAcceptor.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLPersist.h>
#include <Strandel/QZMemDevices.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace btl {
class BTLEventManager;
class BTLIpcAddress;
}  // namespace btl

namespace nvlclassic::impl {

// What the pipe tells its handler: the partner connected or went, and each message's payload
// (valid only during the call).
class IClassicFtolPipeSink {
public:
    virtual void OnFtolPipeConnected() = 0;
    virtual void OnFtolPipeDisconnected() = 0;
    virtual void OnFtolPipeData(qz::GAIpcStreamBuf* payload) = 0;

protected:
    ~IClassicFtolPipeSink() = default;
};

inline constexpr std::uint32_t c_classicFtolMsgId = 0xC1A551CF;
inline constexpr std::uint64_t c_maxPayloadBytes = 64ull * 1024 * 1024;

class CClassicFtolMsg : public btl::IBTLIpcMsg {
public:
    // For receiving: an empty buffer of its own.
    CClassicFtolMsg();
    // For sending: wraps the caller's buffer.
    explicit CClassicFtolMsg(qz::GAIpcStreamBuf* buffer);
    ~CClassicFtolMsg();
    CClassicFtolMsg(const CClassicFtolMsg&) = delete;
    CClassicFtolMsg& operator=(const CClassicFtolMsg&) = delete;

    // Writes N and the N waiting bytes (consumed only by a writing, not a measuring, pass).
    void Stream(btl::IBTLOutStream& out) const override;
    // Reads N, checks it against what remains and the cap, and appends the N bytes.
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_classicFtolMsgId; }

    qz::GAIpcStreamBuf* GetBuffer() const { return m_buffer; }

private:
    std::optional<qz::GAIpcStreamBuf> m_own;  // the receiving message's own buffer
    qz::GAIpcStreamBuf* m_buffer;
};

class IClassicFtolCodecSink {
public:
    virtual void OnClosed() = 0;
    virtual void OnClassicFtolMsg(qz::GAIpcStreamBuf* payload) = 0;

protected:
    ~IClassicFtolCodecSink() = default;
};

class CClassicFtolCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CClassicFtolCodec(btl::IBTLIpcIO* io, IClassicFtolCodecSink* sink);
    ~CClassicFtolCodec() override;
    CClassicFtolCodec(const CClassicFtolCodec&) = delete;
    CClassicFtolCodec& operator=(const CClassicFtolCodec&) = delete;

    // Sends the waiting bytes of `payload`; false when the driver refused the message.
    bool Send(qz::GAIpcStreamBuf& payload);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    IClassicFtolCodecSink* m_sink;
};

// The hosts a partner may connect from (all its resolved addresses); empty admits anybody,
// which only the tests use.
using CPartnerAddresses = std::set<std::string>;

class CClassicFtolEndpoint : public IClassicFtolCodecSink {
public:
    struct InitParams {
        IClassicFtolPipeSink* handler;
        const CPartnerAddresses* partners;  // null: nobody is refused (the connecting side)
    };

    explicit CClassicFtolEndpoint(InitParams params) : m_params(params) {}
    // Tells the handler the partner has gone when this endpoint was its connection.
    virtual ~CClassicFtolEndpoint();
    CClassicFtolEndpoint(const CClassicFtolEndpoint&) = delete;
    CClassicFtolEndpoint& operator=(const CClassicFtolEndpoint&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io);
    void TimerTick_() {}
    // Throws CClientConnectorDisconnectedException ("Codec not available") without a codec.
    CClassicFtolCodec& Codec();

    void OnClosed() override;
    void OnClassicFtolMsg(qz::GAIpcStreamBuf* payload) override;

private:
    bool IsPartner(btl::IBTLIpcIO* io) const;

    InitParams m_params;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<CClassicFtolCodec> m_codec;
    bool m_connected = false;
};

// The pipe end owned by the handler's implementation.
class CClassicFtolPipe {
public:
    // `accepts`: this side listens (and admits only `partners`); otherwise it connects.
    CClassicFtolPipe(btl::BTLEventManager& eventManager, const btl::BTLIpcAddress& address,
                     bool accepts, IClassicFtolPipeSink& handler, CPartnerAddresses partners);
    ~CClassicFtolPipe();

    void OnTimer() { m_end->OnTimer(); }
    // Sends and consumes the waiting bytes; nothing (and no log) when no partner is connected.
    void Send(qz::GAIpcStreamBuf& payload);
    TClientConnectorOrAcceptor<CClassicFtolEndpoint>& End() { return *m_end; }

    // Every address of the shell's fault-tolerance partner host.
    static CPartnerAddresses ResolveShellPartner();

private:
    CPartnerAddresses m_partners;
    std::unique_ptr<TClientConnectorOrAcceptor<CClassicFtolEndpoint>> m_end;
};

}  // namespace nvlclassic::impl
