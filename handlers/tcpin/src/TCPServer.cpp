#include "TCPServer.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "TcpInProtocol.h"

namespace {

constexpr int32_t kInactivityCheckEveryTicks = 5;

std::string PeerAddress(SOCKET socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char text[INET_ADDRSTRLEN];
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET ||
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) == nullptr)
        return "unknown";
    return text;
}

}  // namespace

CTCPClient::CTCPClient(CTCPServer& server, std::string peerAddress, int64_t lastActivity_s)
    : m_server(server), m_peerAddress(std::move(peerAddress)), m_lastActivity_s(lastActivity_s) {}

bool CTCPClient::CheckLength(uint32_t length) {
    if (length >= 2 && length < kMaxMessageLength_bytes) return true;
    btl::LogWarn(
        "A client attempted to send a message whose length [%d] would have exceeded the maximum "
        "message length [%d]. The client will be disconnected. This warning may also be issued "
        "if an alien client attempts to communicate with the TCP Input handler.",
        static_cast<int32_t>(length), static_cast<int32_t>(kMaxMessageLength_bytes));
    return false;
}

bool CTCPClient::CheckSignature(const char* body) {
    if (body[0] == tcpin::kFS || body[0] == tcpin::kGS) return true;
    btl::LogWarn(
        "A client attempted to send a message whose signature was invalid or an alien client "
        "attempted to communicate with the TCP Input handler. The client will be disconnected.");
    return false;
}

void CTCPClient::OnMessage(const char* body, uint32_t length) {
    m_lastActivity_s = static_cast<int64_t>(std::time(nullptr));
    m_server.OnClientMessage(body, length, *this);
}

bool CTCPClient::SendReply(const char* body, uint32_t length) {
    if (!Send(body, length)) return false;
    if (GetQueuedBytes() > kMaxUnsentReplies_bytes) {
        btl::LogErr(
            "Client [%s] does not read its replies (%llu bytes unsent). The client will be "
            "disconnected.",
            m_peerAddress.c_str(), static_cast<unsigned long long>(GetQueuedBytes()));
        Close();
    }
    return true;
}

CTCPServer::CTCPServer(ITcpInMessageSink& sink, bool inactivityCheck, int32_t inactivityInterval_s)
    : m_sink(sink),
      m_inactivityCheck(inactivityCheck),
      m_inactivityInterval_s(inactivityInterval_s) {}

CTCPServer::~CTCPServer() {
    Close();
    m_clients.clear();
}

void CTCPServer::OnAccept(SOCKET socket) {
    auto client = std::make_unique<CTCPClient>(*this, PeerAddress(socket),
                                               static_cast<int64_t>(std::time(nullptr)));
    CTCPClient& added = *client;
    m_clients.push_back(std::move(client));
    // Each reply is a few bytes that the contributor waits for: sent at once, not held back
    // until the previous one is acknowledged.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    added.Attach(socket);
    btl::LogInfo("Client %s connected.", added.GetDescription().c_str());
}

void CTCPServer::CheckClients(int64_t now_s) {
    std::erase_if(m_clients, [](const auto& client) { return !client->IsConnected(); });
    if (!m_inactivityCheck) return;
    if (++m_ticks < kInactivityCheckEveryTicks) return;
    m_ticks = 0;
    const int64_t cutoff = now_s - m_inactivityInterval_s;
    std::erase_if(m_clients, [&](const auto& client) {
        if (client->GetLastActivity() >= cutoff) return false;
        btl::LogWarn(
            "Closing inactive client connection [%s].  (Handler is configured to require "
            "messages or pings to be sent every %d seconds.)",
            client->GetPeerAddress().c_str(), m_inactivityInterval_s);
        client->Close();
        return true;
    });
}
