#pragma once

// The conversations of one TC2I client connection. A connection starts with a negotiation
// conversation (CProtocolConversation), which waits at most 10 seconds for a protocol name;
// an accepted name hands the connection to a command conversation (CConversation_v1 or _v2),
// which runs the Connect handshake, answers Logon, Ping and Disconnect, drops silent clients,
// sends heartbeats, assembles the update commands and hands them to the handler's sink, and
// answers ACK or NAK with the server's state.
//
// Ownership: the client socket owns its conversation. A conversation that ends its connection
// (the Terminate operations) or hands it over is retired by the socket and destroyed once the
// current socket event has returned, so no caller ever runs on a destroyed object; a retired
// conversation's further callbacks are not reached because the codec stops after them.
// Thread: the engine's thread only.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlexaroTcpInEngine/TcpiCommands.h"
#include "PlexaroTcpInEngine/TcpiProtocol.h"

namespace tcpi {

class CClientSocket;
class CEngine;
class IConversationSink_v1;

class CGenericTcpiConversation {
public:
    explicit CGenericTcpiConversation(CClientSocket& socket) : m_socket(&socket) {}
    virtual ~CGenericTcpiConversation() = default;
    CGenericTcpiConversation(const CGenericTcpiConversation&) = default;
    CGenericTcpiConversation& operator=(const CGenericTcpiConversation&) = default;

    virtual void OnMessage(const unsigned char* frame, uint32_t length) = 0;
    virtual void OnPump() = 0;

    CClientSocket& GetClientSocket() const { return *m_socket; }
    const std::string& GetRemoteIPAddress() const;
    void SendOutboundDataToSocket(const unsigned char* bytes, uint32_t length);

    // "Peer [<address>] : <text>" at the level of the name.
    void LogDbg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogWarn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogErr(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogFatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "Peer [<address>] - SEND|RECV : <text>" to the protocol log.
    void LogProto(bool sent, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Formats without logging; a text longer than 29999 characters ends in "[TRUNC]".
    static std::string PrintToBuffer(size_t initialSize, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static std::string VPrintToBuffer(size_t initialSize, const char* format, va_list args);

    // Each ends the connection: the conversation is retired and must not be touched after.
    void CleanTerminate();
    void WarnTerminateConversation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void TerminateOnBadSendCommand(const char* reason);
    void TerminateOnBadMessage(const char* reason, const unsigned char* frame, uint32_t length);

private:
    CClientSocket* m_socket;
};

// Waits for the protocol negotiation of a new connection.
class CProtocolConversation : public CGenericTcpiConversation, public IServerProtocolSink_v1 {
public:
    CProtocolConversation(CEngine& engine, CClientSocket& socket);

    void OnMessage(const unsigned char* frame, uint32_t length) override;
    void OnPump() override;

    void SendData(const unsigned char* frame, uint32_t length) override;
    void OnBadMessage(const char* reason, const unsigned char* frame, uint32_t length) override;
    void OnBadSendCommand(const char* reason) override;
    void OnProtocolAck() override {}
    void OnProtocolNak() override {}
    void OnHeartbeat() override {}
    void OnCommandAck(uint32_t, unsigned char) override {}
    void OnCommandNak(uint32_t, unsigned char, const char*, uint32_t) override {}
    void OnProtocolNegotiate(const char* name, uint32_t length) override;
    void OnConnect(uint32_t, bool, uint32_t, uint32_t) override {}
    void OnDisconnect(uint32_t, bool) override {}
    void OnLogon(uint32_t, bool, const char*, uint32_t) override {}
    void OnPing(uint32_t, bool) override {}
    void OnSynchronizeStart(uint32_t, bool) override {}
    void OnSynchronizeRecordSet(const char*, uint32_t) override {}
    void OnSynchronizeRecord(const char*, uint32_t) override {}
    void OnSynchronizeEnd(bool) override {}
    void OnFieldUpdateStart(uint32_t, bool) override {}
    void OnFieldUpdateRecordSet(const char*, uint32_t) override {}
    void OnFieldUpdateRecord(const char*, uint32_t) override {}
    void OnFieldUpdateField(const char*, uint32_t) override {}
    void OnFieldUpdateValue(const char*, uint32_t) override {}
    void OnFieldUpdateEnd(bool) override {}
    void OnRecordUpdateStart(uint32_t, bool) override {}
    void OnRecordUpdateRecordSet(const char*, uint32_t) override {}
    void OnRecordUpdateRecord(const char*, uint32_t, char) override {}
    void OnRecordUpdateEnd(bool) override {}

private:
    int64_t m_created_s;
    CEngine* m_engine;
    CProtocol_v1 m_protocol;
};

class CConversation_v1;

// Writes every frame a command conversation sends or receives to the protocol log: a hex dump,
// a header line, a line of the type, and one line per decoded part.
class CProtocolLogging_v1 : public IProtocolSink_v1 {
public:
    explicit CProtocolLogging_v1(CConversation_v1& conversation) : m_conversation(&conversation) {}
    ~CProtocolLogging_v1() override;

    void LogFrame(bool sent, const unsigned char* frame, uint32_t length);
    virtual std::unique_ptr<CProtocol_v1> CreateProtocol();

    void SendData(const unsigned char*, uint32_t) override {}
    void OnBadMessage(const char* reason, const unsigned char* frame, uint32_t length) override;
    void OnBadSendCommand(const char* reason) override;
    void OnProtocolAck() override;
    void OnProtocolNak() override;
    void OnHeartbeat() override;
    void OnCommandAck(uint32_t messageId, unsigned char serverState) override;
    void OnCommandNak(uint32_t messageId, unsigned char serverState, const char* reason,
                      uint32_t reasonLength) override;
    void OnProtocolNegotiate(const char* name, uint32_t length) override;
    void OnConnect(uint32_t messageId, bool requireAck, uint32_t maxIdleTimeMins,
                   uint32_t serverHeartbeatSecs) override;
    void OnDisconnect(uint32_t messageId, bool requireAck) override;
    void OnLogon(uint32_t messageId, bool requireAck, const char* user, uint32_t length) override;
    void OnPing(uint32_t messageId, bool requireAck) override;
    void OnSynchronizeStart(uint32_t messageId, bool requireAck) override;
    void OnSynchronizeRecordSet(const char* name, uint32_t length) override;
    void OnSynchronizeRecord(const char* name, uint32_t length) override;
    void OnSynchronizeEnd(bool wellFormed) override;
    void OnFieldUpdateStart(uint32_t messageId, bool requireAck) override;
    void OnFieldUpdateRecordSet(const char* name, uint32_t length) override;
    void OnFieldUpdateRecord(const char* name, uint32_t length) override;
    void OnFieldUpdateField(const char* name, uint32_t length) override;
    void OnFieldUpdateValue(const char* value, uint32_t length) override;
    void OnFieldUpdateEnd(bool wellFormed) override;
    void OnRecordUpdateStart(uint32_t messageId, bool requireAck) override;
    void OnRecordUpdateRecordSet(const char* name, uint32_t length) override;
    void OnRecordUpdateRecord(const char* name, uint32_t length, char action) override;
    void OnRecordUpdateEnd(bool wellFormed) override;

private:
    std::vector<std::string> m_lines;
    CConversation_v1* m_conversation;
    std::unique_ptr<CProtocol_v1> m_protocol;
};

class CProtocolLogging_TC2I00000000Rev1_00a : public CProtocolLogging_v1 {
public:
    using CProtocolLogging_v1::CProtocolLogging_v1;
    std::unique_ptr<CProtocol_v1> CreateProtocol() override;
};

// The command conversation of revisions 1 (values converted from the ANSI code page to UTF-8).
class CConversation_v1 : public CGenericTcpiConversation, public IServerProtocolSink_v1 {
public:
    static constexpr int32_t kMaxFieldUpdateWarnings = 200;

    // `protocolName` is the 20-byte negotiated name; it picks the value syntax.
    CConversation_v1(IConversationSink_v1* sink, bool sinkOwned, CEngine& engine,
                     CClientSocket& socket, const std::string& protocolName);
    ~CConversation_v1() override;

    void OnMessage(const unsigned char* frame, uint32_t length) override;
    void OnPump() override;
    // Converts a value; false when it is to pass unchanged.
    virtual bool ConvertValue(const char* value, uint32_t length, std::string& out);

    CEngine& GetEngine() const { return *m_engine; }
    uint32_t GetState() const { return m_state; }
    uint32_t GetMaxIdleTime_s() const { return m_maxIdle_s; }
    uint32_t GetHeartbeatInterval_s() const { return m_heartbeat_s; }

    void SendData(const unsigned char* frame, uint32_t length) override;
    void OnBadMessage(const char* reason, const unsigned char* frame, uint32_t length) override;
    void OnBadSendCommand(const char* reason) override;
    void OnProtocolAck() override {}
    void OnProtocolNak() override {}
    void OnHeartbeat() override {}
    void OnCommandAck(uint32_t, unsigned char) override {}
    void OnCommandNak(uint32_t, unsigned char, const char*, uint32_t) override {}
    void OnProtocolNegotiate(const char* name, uint32_t length) override;
    void OnConnect(uint32_t messageId, bool requireAck, uint32_t maxIdleTimeMins,
                   uint32_t serverHeartbeatSecs) override;
    void OnDisconnect(uint32_t messageId, bool requireAck) override;
    void OnLogon(uint32_t messageId, bool requireAck, const char* user, uint32_t length) override;
    void OnPing(uint32_t messageId, bool requireAck) override;
    void OnSynchronizeStart(uint32_t messageId, bool requireAck) override;
    void OnSynchronizeRecordSet(const char* name, uint32_t length) override;
    void OnSynchronizeRecord(const char* name, uint32_t length) override;
    void OnSynchronizeEnd(bool wellFormed) override;
    void OnFieldUpdateStart(uint32_t messageId, bool requireAck) override;
    void OnFieldUpdateRecordSet(const char* name, uint32_t length) override;
    void OnFieldUpdateRecord(const char* name, uint32_t length) override;
    void OnFieldUpdateField(const char* name, uint32_t length) override;
    void OnFieldUpdateValue(const char* value, uint32_t length) override;
    void OnFieldUpdateEnd(bool wellFormed) override;
    void OnRecordUpdateStart(uint32_t messageId, bool requireAck) override;
    void OnRecordUpdateRecordSet(const char* name, uint32_t length) override;
    void OnRecordUpdateRecord(const char* name, uint32_t length, char action) override;
    void OnRecordUpdateEnd(bool wellFormed) override;

private:
    // Sink call, activity entry, ACK or NAK and warning of one ended command.
    template <typename Command, typename Apply>
    void EndCommand(Command& command, bool wellFormed, const char* malformedText,
                    const char* failedPrefix, bool isFieldUpdate, Apply apply);
    void SendAck(uint32_t messageId);
    void SendNak(uint32_t messageId, const char* reason);

    uint32_t m_state = 0;
    int64_t m_lastReceive_s;
    int64_t m_lastHeartbeat_s = 0;
    CEngine* m_engine;
    uint32_t m_maxIdle_s = 60;
    uint32_t m_heartbeat_s = 60;
    synccommand::CCommand m_synchronize;
    fieldupdatecommand::CCommand m_fieldUpdate;
    recupdatecommand::CCommand m_recordUpdate;
    IConversationSink_v1* m_sink;
    bool m_sinkOwned;
    std::unique_ptr<CProtocol_v1> m_protocol;
    std::unique_ptr<CProtocolLogging_v1> m_logger;
    int32_t m_fieldUpdateWarnings = 0;
    std::string m_converted;
};

// Revision 2: values pass unchanged.
class CConversation_v2 : public CConversation_v1 {
public:
    using CConversation_v1::CConversation_v1;
    bool ConvertValue(const char*, uint32_t, std::string&) override { return false; }
};

}  // namespace tcpi
