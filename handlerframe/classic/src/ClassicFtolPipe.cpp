#include "ClassicFtolPipe.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroConst/NvlConst.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <stdexcept>
#include <vector>

namespace nvlclassic::impl {

namespace {

constexpr char c_pipeName[] = "Ftol Pipe";
// Bytes moved between the stream and the buffer per step, so that a large payload never needs
// one block of its own size beside the buffer.
constexpr std::size_t c_copyChunkBytes = 64 * 1024;

class CPayloadLengthException : public btl::BTLException {
public:
    explicit CPayloadLengthException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

}  // namespace

CClassicFtolMsg::CClassicFtolMsg() : m_own(std::in_place), m_buffer(&*m_own) {}

CClassicFtolMsg::CClassicFtolMsg(qz::GAIpcStreamBuf* buffer) : m_buffer(buffer) {}

CClassicFtolMsg::~CClassicFtolMsg() = default;

void CClassicFtolMsg::Stream(btl::IBTLOutStream& out) const {
    const std::uint64_t length = m_buffer->out_waiting();
    out.WriteUInt64(length);
    if (out.IsMeasureStream()) {
        out.AddMeasured(static_cast<std::size_t>(length));
        return;
    }
    char chunk[4096];
    std::uint64_t left = length;
    while (left > 0) {
        const std::size_t step =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        m_buffer->Read(chunk, step);
        out.WriteBytes(chunk, step);
        left -= step;
    }
}

void CClassicFtolMsg::Stream(btl::IBTLInStream& in) {
    std::uint64_t length = 0;
    in.ReadUInt64(length);
    const std::size_t remaining = in.GetRemaining();
    if (length > c_maxPayloadBytes ||
        (remaining != btl::c_nRemainingUnknown && length > remaining)) {
        std::string text;
        btl::FormatString(text,
                          "Fault-tolerance pipe payload length %llu exceeds the message (%zu "
                          "bytes left, limit %llu)",
                          static_cast<unsigned long long>(length), remaining,
                          static_cast<unsigned long long>(c_maxPayloadBytes));
        throw CPayloadLengthException(text);
    }
    std::vector<char> chunk(length < c_copyChunkBytes ? static_cast<std::size_t>(length)
                                                      : c_copyChunkBytes);
    std::uint64_t left = length;
    while (left > 0) {
        const std::size_t step =
            left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        in.ReadBytes(chunk.data(), step);
        m_buffer->Write(chunk.data(), step);
        left -= step;
    }
}

CClassicFtolCodec::CClassicFtolCodec(btl::IBTLIpcIO* io, IClassicFtolCodecSink* sink)
    : m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)),
      m_sink(sink) {}

CClassicFtolCodec::~CClassicFtolCodec() = default;

bool CClassicFtolCodec::Send(qz::GAIpcStreamBuf& payload) {
    CClassicFtolMsg message(&payload);
    return m_driver->WriteMsg(message);
}

void CClassicFtolCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                           std::uint32_t bodyLength) {
    if (msgId != c_classicFtolMsgId) return;  // the driver skips the body
    CClassicFtolMsg message;
    driver->ReadMsg(&message);
    m_sink->OnClassicFtolMsg(message.GetBuffer());
}

void CClassicFtolCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_sink->OnClosed();
}

CClassicFtolEndpoint::~CClassicFtolEndpoint() {
    if (m_connected) m_params.handler->OnFtolPipeDisconnected();
}

bool CClassicFtolEndpoint::IsPartner(btl::IBTLIpcIO* io) const {
    if (m_params.partners == nullptr || m_params.partners->empty()) return true;
    std::string peer;
    if (!io->ReadRemoteName(peer)) return false;
    return m_params.partners->count(peer) != 0;
}

void CClassicFtolEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
    m_owner = owner;
    if (!IsPartner(io)) {
        std::string peer = "unknown";
        io->ReadRemoteName(peer);
        btl::LogErr("Connection [%s] refused a connection from [%s]: not the partner server",
                    c_pipeName, peer.c_str());
        io->Close();
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
        return;
    }
    m_codec = std::make_unique<CClassicFtolCodec>(io, this);
    m_connected = true;
    m_params.handler->OnFtolPipeConnected();
}

CClassicFtolCodec& CClassicFtolEndpoint::Codec() {
    if (!m_codec) throw CClientConnectorDisconnectedException("Codec not available");
    return *m_codec;
}

void CClassicFtolEndpoint::OnClosed() {
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

void CClassicFtolEndpoint::OnClassicFtolMsg(qz::GAIpcStreamBuf* payload) {
    m_params.handler->OnFtolPipeData(payload);
}

CClassicFtolPipe::CClassicFtolPipe(btl::BTLEventManager& eventManager,
                                   const btl::BTLIpcAddress& address, bool accepts,
                                   IClassicFtolPipeSink& handler, CPartnerAddresses partners)
    : m_partners(std::move(partners)) {
    using End = TClientConnectorOrAcceptor<CClassicFtolEndpoint>;
    const CClassicFtolEndpoint::InitParams params{&handler, accepts ? &m_partners : nullptr};
    m_end = std::make_unique<End>(accepts ? End::eAcceptor : End::eConnector, c_pipeName,
                                  &eventManager, address, params);
}

CClassicFtolPipe::~CClassicFtolPipe() = default;

void CClassicFtolPipe::Send(qz::GAIpcStreamBuf& payload) {
    try {
        m_end->Endpoint()->Codec().Send(payload);
    } catch (const std::exception&) {
        // No partner connected: the message is dropped, as the handler expects.
    }
}

CPartnerAddresses CClassicFtolPipe::ResolveShellPartner() {
    CPartnerAddresses addresses;
    std::string partner;
    try {
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        shell.ReadString(partner, nvlconst::GetShellRegValueFaultTolerantPartner());
    } catch (const std::exception&) {
    }
    // A partner that cannot be named or resolved admits nobody: an unresolvable name is kept
    // as a marker that matches no address.
    addresses.insert("<no partner>");
    if (partner.empty()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(partner.c_str(), nullptr, &hints, &result) != 0) {
        btl::LogErr("Connection [%s] cannot resolve the partner server [%s]", c_pipeName,
                    partner.c_str());
        return addresses;
    }
    for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
            addresses.insert(text);
        }
    }
    freeaddrinfo(result);
    return addresses;
}

}  // namespace nvlclassic::impl
