#include "HandlerFtolLink.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace nvlhand::impl {

namespace {

constexpr char c_pipeName[] = "InterHandlerFTOL";

// Every message body is one or two bytes.
class CFlagsMsg : public btl::IBTLIpcMsg {
public:
    CFlagsMsg(std::uint32_t id, std::uint8_t first, std::int32_t count, std::uint8_t second = 0)
        : m_id(id), m_count(count), m_bytes{first, second} {}
    void Stream(btl::IBTLOutStream& out) const override {
        for (std::int32_t i = 0; i < m_count; ++i) out.WriteUChar(m_bytes[i]);
    }
    void Stream(btl::IBTLInStream& in) override {
        for (std::int32_t i = 0; i < m_count; ++i) in.ReadUChar(m_bytes[i]);
    }
    std::uint32_t GetMsgId() const override { return m_id; }
    bool Flag(std::int32_t index) const { return m_bytes[index] != 0; }

private:
    std::uint32_t m_id;
    std::int32_t m_count;
    unsigned char m_bytes[2];
};

}  // namespace

CHandlerFTOLCodec::CHandlerFTOLCodec(btl::IBTLIpcIO* io, IHandlerFTOLSink& sink,
                                     IClosedSink& closed)
    : m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)),
      m_sink(sink),
      m_closed(closed) {}

CHandlerFTOLCodec::~CHandlerFTOLCodec() = default;

bool CHandlerFTOLCodec::SendNegotiate() {
    CFlagsMsg message(id_HandlerFTOLNegotiate, 0, 1);
    return m_driver->WriteMsg(message);
}

bool CHandlerFTOLCodec::SendNegotiateResponse(bool live, bool primary) {
    CFlagsMsg message(id_HandlerFTOLNegotiateResponse, live ? 1 : 0, 2, primary ? 1 : 0);
    return m_driver->WriteMsg(message);
}

bool CHandlerFTOLCodec::SendInitiateFailover(bool makeLive) {
    CFlagsMsg message(id_HandlerFTOLInitiateFailover, makeLive ? 1 : 0, 1);
    return m_driver->WriteMsg(message);
}

bool CHandlerFTOLCodec::SendPing() {
    CFlagsMsg message(id_HandlerFTOLPing, 0, 1);
    return m_driver->WriteMsg(message);
}

void CHandlerFTOLCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                           std::uint32_t) {
    switch (msgId) {
        case id_HandlerFTOLNegotiate: {
            CFlagsMsg message(msgId, 0, 1);
            driver->ReadMsg(&message);
            m_sink.OnHandlerFTOLNegotiate();
            break;
        }
        case id_HandlerFTOLNegotiateResponse: {
            CFlagsMsg message(msgId, 0, 2);
            driver->ReadMsg(&message);
            m_sink.OnHandlerFTOLNegotiateResponse(message.Flag(0), message.Flag(1));
            break;
        }
        case id_HandlerFTOLInitiateFailover: {
            CFlagsMsg message(msgId, 0, 1);
            driver->ReadMsg(&message);
            m_sink.OnHandlerFTOLInitiateFailover(message.Flag(0));
            break;
        }
        case id_HandlerFTOLPing: {
            CFlagsMsg message(msgId, 0, 1);
            driver->ReadMsg(&message);
            m_sink.OnHandlerFTOLPing();
            break;
        }
        default:
            break;  // the driver skips the body
    }
}

void CHandlerFTOLCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) { m_closed.OnCodecClosed(); }

CHandlerFTOLEndpoint::~CHandlerFTOLEndpoint() = default;

void CHandlerFTOLEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
    m_owner = owner;
    if (m_params.partners != nullptr && !m_params.partners->empty()) {
        std::string peer;
        if (!io->ReadRemoteName(peer) || m_params.partners->count(peer) == 0) {
            if (peer.empty()) peer = "unknown";
            btl::LogErr("Connection [%s] refused a connection from [%s]: not the partner server",
                        c_pipeName, peer.c_str());
            io->Close();
            if (m_owner != nullptr) m_owner->OnEndpointClosed();
            return;
        }
    }
    m_codec = std::make_unique<CHandlerFTOLCodec>(io, *m_params.handler, *this);
    m_params.handler->OnHandlerFTOLInit();
}

CHandlerFTOLCodec& CHandlerFTOLEndpoint::Codec() {
    if (!m_codec) throw CClientConnectorDisconnectedException("Codec not available");
    return *m_codec;
}

void CHandlerFTOLEndpoint::OnCodecClosed() {
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

CHandlerFTOLPipe::CHandlerFTOLPipe(btl::BTLEventManager& eventManager,
                                   const btl::BTLIpcAddress& address, bool accepts,
                                   IHandlerFTOLSink& handler, CFTOLPartnerAddresses partners)
    : m_partners(std::move(partners)) {
    using End = TClientConnectorOrAcceptor<CHandlerFTOLEndpoint>;
    const CHandlerFTOLEndpoint::InitParams params{&handler, accepts ? &m_partners : nullptr};
    m_end = std::make_unique<End>(accepts ? End::eAcceptor : End::eConnector, c_pipeName,
                                  &eventManager, address, params);
}

CHandlerFTOLPipe::~CHandlerFTOLPipe() = default;

void CHandlerFTOLPipe::OnTimer() { m_end->OnTimer(); }

bool CHandlerFTOLPipe::IsReady() {
    try {
        return m_end->Endpoint()->HasCodec();
    } catch (const std::exception&) {
        return false;
    }
}

bool CHandlerFTOLPipe::HasConnection() {
    if (IsReady()) return true;
    if (auto* connector = m_end->GetConnector()) {
        return connector->GetState() == TClientConnector<CHandlerFTOLEndpoint>::eConnecting;
    }
    return false;
}

CHandlerFTOLCodec& CHandlerFTOLPipe::Codec() { return m_end->Endpoint()->Codec(); }

CFTOLPartnerAddresses CHandlerFTOLPipe::ResolvePartner(const std::string& host) {
    // A marker that matches no address: a partner that cannot be resolved admits nobody.
    CFTOLPartnerAddresses addresses{"<no partner>"};
    if (host.empty()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) {
        btl::LogErr("Connection [%s] cannot resolve the partner server [%s]", c_pipeName,
                    host.c_str());
        return addresses;
    }
    for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) addresses.insert(text);
    }
    freeaddrinfo(result);
    return addresses;
}

}  // namespace nvlhand::impl
