#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>

#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLLogging.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace nvlcfg {

using namespace cfgmsg;

namespace {

// Every IPv4 address `host` stands for, dotted.
std::vector<std::string> ResolveIPv4(const std::string& host) {
    std::vector<std::string> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr) {
            addresses.emplace_back(text);
        }
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace

// Pair link

CConfigServerFtolCodec::CConfigServerFtolCodec(btl::IBTLIpcIO* io, IConfigServerFtolSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

bool CConfigServerFtolCodec::AcceptFromPartner(btl::IBTLIpcIO& io, const std::string& partnerHost) {
    std::string peer;
    if (io.ReadRemoteName(peer) && !partnerHost.empty()) {
        for (const std::string& address : ResolveIPv4(partnerHost)) {
            if (address == peer) return true;
        }
    }
    btl::LogErr(
        "Refused a Configuration Server pair connection from [%s]: not the configured partner "
        "[%s]",
        peer.empty() ? "unknown" : peer.c_str(), partnerHost.c_str());
    io.Close();
    return false;
}

void CConfigServerFtolCodec::SendPing() {
    GetDriver().Ping(0);
}

void CConfigServerFtolCodec::RequestActiveConfig() {
    Write(CFtolRequestActiveConfigMsg());
}

std::int32_t CConfigServerFtolCodec::SendActiveConfiguration(const CConfigXact& xact,
                                                             const std::string& text) {
    CActiveConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.xact.Borrow(&xact);
    m.text = text;
    Write(m);
    return m.requestId;
}

void CConfigServerFtolCodec::AckActiveConfiguration(std::int32_t requestId) {
    CAckActiveConfigurationMsg m;
    m.requestId = requestId;
    Write(m);
}

void CConfigServerFtolCodec::NakActiveConfiguration(std::int32_t requestId,
                                                    const std::string& reason) {
    CNakActiveConfigurationMsg m;
    m.requestId = requestId;
    m.text = reason;
    Write(m);
}

std::int32_t CConfigServerFtolCodec::SendScheduledConfiguration(const CConfigXact& xact,
                                                                std::int64_t applyTime,
                                                                const std::string& text,
                                                                bool noScheduled) {
    CScheduledConfigurationMsg m;
    m.requestId = NextConfigRequestId();
    m.xact.Borrow(&xact);
    m.applyTime = applyTime;
    m.text = text;
    m.noScheduled = noScheduled;
    Write(m);
    return m.requestId;
}

void CConfigServerFtolCodec::FtolRequestServerInfo(const std::string& identity) {
    CFtolRequestServerInfoMsg m;
    m.text = identity;
    Write(m);
}

void CConfigServerFtolCodec::FtolSendServerInfo(const std::string& identity) {
    CFtolServerInfoMsg m;
    m.text = identity;
    Write(m);
}

void CConfigServerFtolCodec::FtolAckServerInfo() {
    Write(CFtolAckServerInfoMsg());
}

void CConfigServerFtolCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                                std::uint32_t) {
    switch (msgId) {
        case CFtolRequestActiveConfigMsg::c_msgId: {
            CFtolRequestActiveConfigMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestActiveConfig();
            break;
        }
        case CActiveConfigurationMsg::c_msgId: {
            CActiveConfigurationMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CConfigXact> xact = m.xact.Take();
            m_sink->OnActiveConfiguration(m.requestId, xact, m.text);
            break;
        }
        case CAckActiveConfigurationMsg::c_msgId: {
            CAckActiveConfigurationMsg m;
            driver->ReadMsg(&m);
            m_sink->OnAckActiveConfiguration(m.requestId);
            break;
        }
        case CNakActiveConfigurationMsg::c_msgId: {
            CNakActiveConfigurationMsg m;
            driver->ReadMsg(&m);
            m_sink->OnNakActiveConfiguration(m.requestId, m.text);
            break;
        }
        case CScheduledConfigurationMsg::c_msgId: {
            CScheduledConfigurationMsg m{ForReading{}};
            driver->ReadMsg(&m);
            std::unique_ptr<CConfigXact> xact = m.xact.Take();
            m_sink->OnScheduledConfiguration(m.requestId, xact, m.applyTime, m.text, m.noScheduled);
            break;
        }
        case CFtolRequestServerInfoMsg::c_msgId: {
            CFtolRequestServerInfoMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolRequestServerInfo(m.text);
            break;
        }
        case CFtolServerInfoMsg::c_msgId: {
            CFtolServerInfoMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolServerInfo(m.text);
            break;
        }
        case CFtolAckServerInfoMsg::c_msgId: {
            CFtolAckServerInfoMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolAckServerInfo();
            break;
        }
        default:
            btl::LogErr(
                "Unexpected message ID [%d] in CConfigServerFtolCodec::OnIpcDriverReadMsg().",
                static_cast<int>(msgId));
            GetIpcIO()->Close();
            break;
    }
}

// Shell link, Configuration Server side

CConfigServerShellCodec::CConfigServerShellCodec(btl::IBTLIpcIO* io, IConfigServerShellSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

std::int32_t CConfigServerShellCodec::RequestKernelRestart(const std::string& reason) {
    CRequestKernelRestartMsg m;
    m.requestId = NextConfigRequestId();
    m.text = reason;
    Write(m);
    return m.requestId;
}

void CConfigServerShellCodec::AckFtolStateChange(std::int32_t requestId) {
    CAckFtolStateChange m;
    m.requestId = requestId;
    Write(m);
}

void CConfigServerShellCodec::NakFtolStateChange(std::int32_t requestId,
                                                 const std::string& reason) {
    CNakFtolStateChange m;
    m.requestId = requestId;
    m.text = reason;
    Write(m);
}

void CConfigServerShellCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver,
                                                 std::uint32_t msgId, std::uint32_t) {
    switch (msgId) {
        case CAckKernelRestartMsg::c_msgId: {
            CAckKernelRestartMsg m;
            driver->ReadMsg(&m);
            m_sink->OnAckKernelRestart(m.requestId);
            break;
        }
        case CNakKernelRestartMsg::c_msgId: {
            CNakKernelRestartMsg m;
            driver->ReadMsg(&m);
            m_sink->OnNakKernelRestart(m.requestId, m.text);
            break;
        }
        case CFtolStateChangeMsg::c_msgId: {
            CFtolStateChangeMsg m;
            driver->ReadMsg(&m);
            m_sink->OnFtolStateChange(m.requestId, m.newState);
            break;
        }
        default:
            btl::LogErr(
                "Unexpected message ID [%d] in CConfigServerShellCodec::OnIpcDriverReadMsg().",
                static_cast<int>(msgId));
            GetIpcIO()->Close();
            break;
    }
}

// Shell link, System Manager side

CShellConfigServerCodec::CShellConfigServerCodec(btl::IBTLIpcIO* io, IShellConfigServerSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

std::int32_t CShellConfigServerCodec::FtolStateChange(bool newState) {
    CFtolStateChangeMsg m;
    m.requestId = NextConfigRequestId();
    m.newState = newState;
    Write(m);
    return m.requestId;
}

void CShellConfigServerCodec::AckKernelRestart(std::int32_t requestId) {
    CAckKernelRestartMsg m;
    m.requestId = requestId;
    Write(m);
}

void CShellConfigServerCodec::NakKernelRestart(std::int32_t requestId, const std::string& reason) {
    CNakKernelRestartMsg m;
    m.requestId = requestId;
    m.text = reason;
    Write(m);
}

void CShellConfigServerCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver,
                                                 std::uint32_t msgId, std::uint32_t) {
    switch (msgId) {
        case CRequestKernelRestartMsg::c_msgId: {
            CRequestKernelRestartMsg m;
            driver->ReadMsg(&m);
            m_sink->OnRequestKernelRestart(m.requestId, m.text);
            break;
        }
        case CAckFtolStateChange::c_msgId: {
            CAckFtolStateChange m;
            driver->ReadMsg(&m);
            m_sink->OnAckFtolStateChange(m.requestId);
            break;
        }
        case CNakFtolStateChange::c_msgId: {
            CNakFtolStateChange m;
            driver->ReadMsg(&m);
            m_sink->OnNakFtolStateChange(m.requestId, m.text);
            break;
        }
        default:
            btl::LogErr(
                "Unexpected message type [%d] in CShellConfigServerCodec::OnIpcDriverReadMsg().",
                static_cast<int>(msgId));
            GetIpcIO()->Close();
            break;
    }
}

}  // namespace nvlcfg
