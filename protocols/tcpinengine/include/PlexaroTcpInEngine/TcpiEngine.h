#pragma once

// CEngine: the server side of TC2I. It listens on a port, admits permitted addresses, runs one
// conversation per connection, decides which protocol revisions are allowed, keeps contribution
// rights per record set by address, reports the connected-client count and the moment the last
// client leaves, and hands decoded commands to the handler's conversation sink.
//
// Thread: everything runs on the thread that created the engine, whose messages are dispatched
// (socket events); the handler calls Pump from its timer. Nothing is locked.
//
// Bounds: a frame longer than the maximum frame length (default 1 MiB) closes its connection
// before anything is allocated; a client that leaves more than kMaxQueuedSend_bytes of replies
// unread is disconnected; reading from a client pauses while kMaxPendingFrames of its frames
// wait to be handled.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Brantel/BTLClock.h"
#include "PlexaroSockets/CTcpoSocket.h"
#include "PlexaroSockets/GCSocket.h"
#include "PlexaroTcpInEngine/TcpiCommands.h"
#include "PlexaroTcpInEngine/TcpiConversation.h"

namespace tcpi {

class CEngine;

// The handler's activity log.
class IActivityLogging {
public:
    virtual ~IActivityLogging() = default;
    virtual void WriteActivity(const std::list<std::string>& lines,
                               const std::string& address) = 0;
};

// Applies decoded commands; true when the whole command was applied, else `error` is set.
class IConversationSink_v1 {
public:
    virtual ~IConversationSink_v1() = default;
    virtual bool OnSynchronize(synccommand::CCommand& command, std::string& error,
                               CConversation_v1& conversation) = 0;
    virtual bool OnFieldUpdate(fieldupdatecommand::CCommand& command, std::string& error,
                               CConversation_v1& conversation) = 0;
    virtual bool OnRecordUpdate(recupdatecommand::CCommand& command, std::string& error,
                                CConversation_v1& conversation) = 0;
};

class IEngineSink {
public:
    virtual ~IEngineSink() = default;
    virtual bool IsActiveServer() = 0;
    virtual bool ProtocolLoggingOn() = 0;
    virtual void NoClientsConnected() = 0;
    // A sink for a new command conversation; `callerOwns`: the conversation deletes it.
    virtual void GetSink(IConversationSink_v1*& sink, bool& callerOwns) = 0;
    virtual void OnUpdateConnectedClientCount(uint64_t count) = 0;
    virtual void OnUpdateTCPPort() = 0;
};

// One client connection; owns its conversation.
class CClientSocket : public CTcpoSocket {
public:
    explicit CClientSocket(CEngine& engine);
    ~CClientSocket() override;

    const std::string& GetRemoteAddress() { return PeerAddress(); }
    CGenericTcpiConversation* GetConversation() const { return m_conversation.get(); }
    // Replaces the conversation; the previous one is destroyed once the current event is over.
    void SetConversation(std::unique_ptr<CGenericTcpiConversation> conversation);
    // Ends the connection: the conversation is retired, the connection moves to the closed
    // ones, the close time is now.
    void Terminate();
    // Queues bytes for the client; a client that leaves too much unread is disconnected.
    void SendOutbound(const unsigned char* bytes, uint32_t length);
    void Pump();
    int64_t GetCloseTime() const { return m_closed_s; }

protected:
    void OnClose() override;
    void OnMessage(const unsigned char* frame, uint32_t length) override;
    void OnReceive() override;

private:
    void EndCall();

    std::unique_ptr<CGenericTcpiConversation> m_conversation;
    std::vector<std::unique_ptr<CGenericTcpiConversation>> m_retired;
    int64_t m_closed_s = 0;
    CEngine* m_engine;
    int m_depth = 0;
    bool m_readPaused = false;
    bool m_terminating = false;
};

class CClientSocketManager {
public:
    explicit CClientSocketManager(CEngine& engine) : m_engine(&engine) {}
    virtual ~CClientSocketManager();

    void Accept(SOCKET socket);
    void Remove(CClientSocket& socket);
    void Pump();
    uint64_t ActiveCount() const { return m_active.size(); }
    const std::list<std::unique_ptr<CClientSocket>>& Active() const { return m_active; }
    size_t ClosedCount() const { return m_closed.size(); }

private:
    std::list<std::unique_ptr<CClientSocket>> m_active;
    std::list<std::unique_ptr<CClientSocket>> m_closed;
    CEngine* m_engine;
};

class CListeningSocket : public GCSocket {
public:
    explicit CListeningSocket(CEngine& engine) : m_engine(&engine) {}

protected:
    void OnAccept(SOCKET socket) override;

private:
    CEngine* m_engine;
};

class CEngine {
public:
    static constexpr uint32_t kMaxPendingFrames = 256;
    static constexpr uint64_t kMaxQueuedSend_bytes = 16 * 1024 * 1024;
    static constexpr int64_t kClosedLinger_s = 60;

    // Listens on `port` at once when it can.
    CEngine(const std::string& port, IEngineSink* sink);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    void Start();
    void Stop();
    // false, nothing done, when `port` is the stored port; else true when the new one listens.
    bool ChangeListeningSocket(const std::string& port);
    const std::string& GetPort() const { return m_port; }
    // The port number actually listened on (the kernel's choice for "0"); 0 when not listening.
    int32_t GetListeningPortNumber() const;
    void Pump();
    void OnFtolActivate() {}

    void AddAllowedProtocol(const std::string& name) { m_allowedProtocols.insert(name); }
    void SetAllValidClients(const std::unordered_set<std::string>& clients);
    void SetClientCanConnect(const std::string& address, bool canConnect);
    void SetClientCanContribute(const std::string& address, const std::string& recordSet);
    void ClearContributors(const std::string& recordSet) { m_contributors.erase(recordSet); }
    bool IsClientAllowedToConnect(const std::string& address) const;
    bool CanContribute(const std::string& address, const std::string& recordSet) const;

    void SetActivityLogger(std::shared_ptr<IActivityLogging> logger) {
        m_activity = std::move(logger);
    }
    void ReleaseActivityLogger() { m_activity.reset(); }
    const std::shared_ptr<IActivityLogging>& GetActivityLogger() const { return m_activity; }
    bool ActivityLoggingOn() const { return m_activity != nullptr; }

    uint64_t ConnectedClientCount() const { return m_clients->ActiveCount(); }
    IEngineSink* GetSink() const { return m_sink; }
    CClientSocketManager& GetClientSocketManager() { return *m_clients; }

    // The command conversation for a negotiated name, or none (logged against `negotiation`).
    std::unique_ptr<CGenericTcpiConversation> CreateConversation(
        CClientSocket& socket, CGenericTcpiConversation& negotiation, const std::string& name);

    // The largest frame a client may send (default 1 MiB); applies to new connections.
    void SetMaxFrameLength(uint32_t bytes) { m_maxFrame_bytes = bytes; }
    uint32_t GetMaxFrameLength() const { return m_maxFrame_bytes; }

    // Seconds since 1970; a test may substitute its own clock (null restores the system's). The
    // clock must outlive its use.
    static int64_t Now();
    static void SetClock(const btl::IClock* clock);

private:
    bool Listen();

    std::unique_ptr<CClientSocketManager> m_clients;
    std::unique_ptr<CListeningSocket> m_listener;
    std::shared_ptr<IActivityLogging> m_activity;
    IEngineSink* m_sink;
    std::unordered_set<std::string> m_allowedProtocols;
    std::unordered_set<std::string> m_validClients;
    std::map<std::string, std::unordered_set<std::string>> m_contributors;
    std::string m_port;
    uint32_t m_maxFrame_bytes = CTcpoSocket::kDefaultMaxFrameLength_bytes;
};

}  // namespace tcpi
