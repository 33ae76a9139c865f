#include "PlexaroTcpInEngine/TcpiEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "Brantel/BTLLogging.h"

namespace tcpi {

namespace {

constinit std::atomic<const btl::IClock*> g_clock{nullptr};

std::string AddressOf(SOCKET socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return "UNKNOWN";
    }
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) == nullptr) return "UNKNOWN";
    return text;
}

}  // namespace

int64_t CEngine::Now() {
    return btl::ClockOrSystem(g_clock.load(std::memory_order_acquire)).GetUtcTime_s();
}

void CEngine::SetClock(const btl::IClock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

// --- CClientSocket ----------------------------------------------------------------------------

CClientSocket::CClientSocket(CEngine& engine) : m_engine(&engine) {
    SetMaxFrameLength(engine.GetMaxFrameLength());
    m_conversation = std::make_unique<CProtocolConversation>(engine, *this);
}

CClientSocket::~CClientSocket() {
    m_retired.clear();
    m_conversation.reset();
}

void CClientSocket::SetConversation(std::unique_ptr<CGenericTcpiConversation> conversation) {
    if (m_conversation) m_retired.push_back(std::move(m_conversation));
    m_conversation = std::move(conversation);
    if (m_depth == 0) EndCall();
}

void CClientSocket::Terminate() {
    if (m_terminating) return;
    m_terminating = true;
    if (m_conversation) m_retired.push_back(std::move(m_conversation));
    m_engine->GetClientSocketManager().Remove(*this);
    m_closed_s = CEngine::Now();
    if (m_depth == 0) EndCall();
}

void CClientSocket::EndCall() { m_retired.clear(); }

void CClientSocket::SendOutbound(const unsigned char* bytes, uint32_t length) {
    if (GetQueuedSendBytes() + length > CEngine::kMaxQueuedSend_bytes) {
        if (m_conversation) {
            m_conversation->WarnTerminateConversation(
                "Client does not read its replies; %llu bytes wait to be sent.",
                static_cast<unsigned long long>(GetQueuedSendBytes()));
        }
        return;
    }
    Send(bytes, length);
}

void CClientSocket::Pump() {
    if (!m_conversation) return;
    ++m_depth;
    m_conversation->OnPump();
    if (--m_depth == 0) EndCall();
}

void CClientSocket::OnClose() {
    btl::LogInfo("%s --- Socket disconnect", GetRemoteAddress().c_str());
    ++m_depth;
    Terminate();
    if (--m_depth == 0) EndCall();
}

void CClientSocket::OnReceive() {
    // Hold the client back while its frames wait; reading resumes as they are handled.
    if (GetReceivedFrameCount() >= CEngine::kMaxPendingFrames) {
        m_readPaused = true;
        return;
    }
    ++m_depth;
    CTcpoSocket::OnReceive();
    // A refused frame closes the socket quietly: the connection ends here.
    if (!IsOpen() && m_conversation) Terminate();
    if (--m_depth == 0) EndCall();
}

void CClientSocket::OnMessage(const unsigned char* frame, uint32_t length) {
    if (!m_conversation) return;
    ++m_depth;
    m_conversation->OnMessage(frame, length);
    if (--m_depth == 0) EndCall();
    if (m_readPaused && IsOpen() && GetReceivedFrameCount() < CEngine::kMaxPendingFrames / 2) {
        m_readPaused = false;
        ResumeReadNotices();
    }
}

// --- CClientSocketManager ---------------------------------------------------------------------

CClientSocketManager::~CClientSocketManager() {
    m_active.clear();
    m_closed.clear();
}

void CClientSocketManager::Accept(SOCKET socket) {
    btl::LogMsg("Attempting new client connection from %s", AddressOf(socket).c_str());
    auto client = std::make_unique<CClientSocket>(*m_engine);
    if (!client->Attach(socket)) return;
    const std::string& address = client->GetRemoteAddress();
    if (!m_engine->IsClientAllowedToConnect(address)) {
        btl::LogWarn("Attempt to connect by prohibited IP address [%s].", address.c_str());
        client->Close();
        return;
    }
    m_active.push_back(std::move(client));
    m_engine->GetSink()->OnUpdateConnectedClientCount(m_active.size());
}

void CClientSocketManager::Remove(CClientSocket& socket) {
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        if (it->get() != &socket) continue;
        m_closed.splice(m_closed.end(), m_active, it);
        if (socket.IsOpen()) socket.Close();
        m_engine->GetSink()->OnUpdateConnectedClientCount(m_active.size());
        break;
    }
    if (m_active.empty()) m_engine->GetSink()->NoClientsConnected();
}

void CClientSocketManager::Pump() {
    for (auto it = m_active.begin(); it != m_active.end();) {
        auto next = std::next(it);
        (*it)->Pump();
        it = next;
    }
    const int64_t now = CEngine::Now();
    for (auto it = m_closed.begin(); it != m_closed.end();) {
        if ((*it)->GetCloseTime() + CEngine::kClosedLinger_s < now) {
            it = m_closed.erase(it);
        } else {
            ++it;
        }
    }
}

void CListeningSocket::OnAccept(SOCKET socket) {
    m_engine->GetClientSocketManager().Accept(socket);
}

// --- CEngine ----------------------------------------------------------------------------------

CEngine::CEngine(const std::string& port, IEngineSink* sink)
    : m_clients(std::make_unique<CClientSocketManager>(*this)), m_sink(sink) {
    ChangeListeningSocket(port);
}

CEngine::~CEngine() {
    if (m_listener) m_listener->Close();
    m_activity.reset();
    m_listener.reset();
    m_clients.reset();
}

bool CEngine::Listen() {
    if (m_listener) m_listener->Close();
    m_listener = std::make_unique<CListeningSocket>(*this);
    if (m_listener->Listen(m_port.c_str())) {
        btl::LogInfo("Listening for connections on port [%s].", m_port.c_str());
        return true;
    }
    btl::LogErr("Cannot attach to listening port [%s].", m_port.c_str());
    return false;
}

void CEngine::Start() { Listen(); }

void CEngine::Stop() {
    if (m_listener) m_listener->Close();
    m_clients = std::make_unique<CClientSocketManager>(*this);
    btl::LogInfo("Stopped listening and cleared all connections");
}

bool CEngine::ChangeListeningSocket(const std::string& port) {
    if (port == m_port && m_listener) return false;
    m_port = port;
    return Listen();
}

int32_t CEngine::GetListeningPortNumber() const {
    if (!m_listener || !m_listener->IsOpen()) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(m_listener->GetSocket(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

void CEngine::Pump() { m_clients->Pump(); }

bool CEngine::IsClientAllowedToConnect(const std::string& address) const {
    if (m_validClients.empty() && m_contributors.empty()) return true;
    if (m_validClients.count(address) != 0) return true;
    for (const auto& entry : m_contributors) {
        if (entry.second.count(address) != 0) return true;
    }
    return false;
}

bool CEngine::CanContribute(const std::string& address, const std::string& recordSet) const {
    const auto it = m_contributors.find(recordSet);
    if (it != m_contributors.end()) return it->second.count(address) != 0;
    return m_validClients.empty() || m_validClients.count(address) != 0;
}

void CEngine::SetClientCanContribute(const std::string& address, const std::string& recordSet) {
    m_contributors[recordSet].insert(address);
}

void CEngine::SetClientCanConnect(const std::string& address, bool canConnect) {
    if (canConnect) {
        m_validClients.insert(address);
        return;
    }
    m_validClients.erase(address);
    for (const auto& client : m_clients->Active()) {
        if (client->GetRemoteAddress() == address && client->IsOpen()) client->Close();
    }
}

void CEngine::SetAllValidClients(const std::unordered_set<std::string>& clients) {
    if (m_validClients.empty()) {
        if (clients.empty()) return;
        m_validClients = clients;
        for (const auto& client : m_clients->Active()) {
            if (clients.count(client->GetRemoteAddress()) != 0 || !client->IsOpen()) continue;
            if (auto* conversation = client->GetConversation()) {
                conversation->LogWarn("Disconnected due to handler configuration change.");
            }
            client->Close();
        }
        return;
    }
    if (clients.empty()) {
        m_validClients.clear();
        return;
    }
    for (auto it = m_validClients.begin(); it != m_validClients.end();) {
        if (clients.count(*it) != 0) {
            ++it;
            continue;
        }
        const std::string removed = *it;
        it = m_validClients.erase(it);
        for (const auto& client : m_clients->Active()) {
            if (client->GetRemoteAddress() == removed && client->IsOpen()) client->Close();
        }
    }
    m_validClients.insert(clients.begin(), clients.end());
}

std::unique_ptr<CGenericTcpiConversation> CEngine::CreateConversation(
    CClientSocket& socket, CGenericTcpiConversation& negotiation, const std::string& name) {
    if (!m_allowedProtocols.empty() && m_allowedProtocols.count(name) == 0) return nullptr;
    const bool v1 = name == kRevision1_00aOld || name == kRevision1_00a || name == kRevision1_00b;
    const bool v2 = name == kRevision2_00a || name == kRevision2_00b;
    if (!v1 && !v2) {
        negotiation.LogErr(
            "Logic error: Allowed protocol [%s] does not have an associated TCPI engine sink.",
            name.c_str());
        return nullptr;
    }
    IConversationSink_v1* sink = nullptr;
    bool owned = false;
    m_sink->GetSink(sink, owned);
    if (sink == nullptr) {
        negotiation.LogErr("Logic Error: No TCPI Engine Sink for unsupported protocol [%s].",
                           name.c_str());
        return nullptr;
    }
    if (v1) return std::make_unique<CConversation_v1>(sink, owned, *this, socket, name);
    return std::make_unique<CConversation_v2>(sink, owned, *this, socket, name);
}

}  // namespace tcpi
