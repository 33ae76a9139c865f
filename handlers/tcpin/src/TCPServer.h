#pragma once

// CTCPServer: the contributors' listening socket and one CTCPClient per connected contributor.
// Each connection frames its traffic as GCMsgSocket messages, refuses bodies whose length (2 up
// to 1 MiB) or first byte (FS or GS) cannot belong to the protocol, and hands every accepted
// message to the server's sink. CheckClients, run on every tick of the owner's timer, deletes
// closed connections and, when enabled, closes those silent for longer than the interval
// (checked on every fifth tick).
//
// Bounds: a contributor whose unsent replies pass kMaxUnsentReplies_bytes is disconnected with
// an error line; GCMsgSocket stops reading a connection whose messages wait for delivery.
//
// Threads: one thread, the owner's event loop. The server owns its connections; the sink is
// not owned and outlives the server.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "PlexaroSockets/GCMsgSocket.h"

class CTCPServer;

// Where the server hands the messages of its contributors.
class ITcpInMessageSink {
public:
    virtual ~ITcpInMessageSink() = default;
    // One message that passed the connection's checks; `client` may be replied on or closed.
    virtual void OnContributorMessage(const char* body, uint32_t length,
                                      class CTCPClient& client) = 0;
};

class CTCPClient : public GCMsgSocket {
public:
    static constexpr uint32_t kMaxMessageLength_bytes = 0x100000;
    static constexpr uint64_t kMaxUnsentReplies_bytes = 256 * 1024;

    CTCPClient(CTCPServer& server, std::string peerAddress, int64_t lastActivity_s);

    const std::string& GetPeerAddress() const { return m_peerAddress; }
    int64_t GetLastActivity() const { return m_lastActivity_s; }
    // Sends one reply; a contributor that leaves too many replies unread is closed with an
    // error line. false when the reply was not sent.
    bool SendReply(const char* body, uint32_t length);

protected:
    void OnMessage(const char* body, uint32_t length) override;
    bool CheckLength(uint32_t length) override;
    bool CheckSignature(const char* body) override;

private:
    CTCPServer& m_server;
    std::string m_peerAddress;
    int64_t m_lastActivity_s;
};

class CTCPServer : public GCSocket {
public:
    CTCPServer(ITcpInMessageSink& sink, bool inactivityCheck, int32_t inactivityInterval_s);
    // Closes the listener and deletes every connection (contributors see the drop).
    ~CTCPServer() override;

    // Listens on `port` (a number or service name); false, logged by GCSocket, otherwise.
    bool Start(const char* port) { return Listen(port); }

    // The maintenance pass at `now_s` seconds since 1970.
    void CheckClients(int64_t now_s);
    void CheckClients() { CheckClients(static_cast<int64_t>(std::time(nullptr))); }
    // Connection objects held, closed ones not yet reaped included.
    uint32_t GetClientCount() const { return static_cast<uint32_t>(m_clients.size()); }
    const std::vector<std::unique_ptr<CTCPClient>>& GetClients() const { return m_clients; }

    void OnClientMessage(const char* body, uint32_t length, CTCPClient& client) {
        m_sink.OnContributorMessage(body, length, client);
    }

protected:
    void OnAccept(SOCKET socket) override;

private:
    ITcpInMessageSink& m_sink;
    std::vector<std::unique_ptr<CTCPClient>> m_clients;
    bool m_inactivityCheck;
    int32_t m_inactivityInterval_s;
    int32_t m_ticks = 0;
};
