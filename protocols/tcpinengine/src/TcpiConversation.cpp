#include "PlexaroTcpInEngine/TcpiConversation.h"

#include <cstdio>
#include <exception>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace tcpi {

namespace {

constexpr size_t kMaxFormatted = 30000;
constexpr char kTrunc[] = "[TRUNC]";

std::string Peer(const CGenericTcpiConversation& c, const std::string& text) {
    return "Peer [" + c.GetRemoteIPAddress() + "] : " + text;
}

}  // namespace

// --- CGenericTcpiConversation -----------------------------------------------------------------

std::string CGenericTcpiConversation::VPrintToBuffer(size_t initialSize, const char* format,
                                                     va_list args) {
    std::string text(initialSize == 0 ? 1 : initialSize, '\0');
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<size_t>(needed) < text.size()) {
        text.resize(static_cast<size_t>(needed));
        return text;
    }
    const size_t size = std::min(static_cast<size_t>(needed) + 1, kMaxFormatted);
    text.assign(size, '\0');
    va_copy(copy, args);
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    if (static_cast<size_t>(needed) < size) {
        text.resize(static_cast<size_t>(needed));
    } else {
        text.resize(size - 1);
        text.replace(text.size() - (sizeof kTrunc - 1), sizeof kTrunc - 1, kTrunc);
    }
    return text;
}

std::string CGenericTcpiConversation::PrintToBuffer(size_t initialSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VPrintToBuffer(initialSize, format, args);
    va_end(args);
    return text;
}

const std::string& CGenericTcpiConversation::GetRemoteIPAddress() const {
    return m_socket->GetRemoteAddress();
}

void CGenericTcpiConversation::SendOutboundDataToSocket(const unsigned char* bytes,
                                                        uint32_t length) {
    m_socket->SendOutbound(bytes, length);
}

#define TCPI_PEER_LOG(function, size)                                     \
    void CGenericTcpiConversation::function(const char* format, ...) {    \
        va_list args;                                                     \
        va_start(args, format);                                           \
        const std::string text = VPrintToBuffer(size, format, args);      \
        va_end(args);                                                     \
        btl::function("%s", Peer(*this, text).c_str());                   \
    }
TCPI_PEER_LOG(LogDbg, 500)
TCPI_PEER_LOG(LogMsg, 200)
TCPI_PEER_LOG(LogInfo, 200)
TCPI_PEER_LOG(LogWarn, 200)
TCPI_PEER_LOG(LogErr, 200)
TCPI_PEER_LOG(LogFatal, 200)
#undef TCPI_PEER_LOG

void CGenericTcpiConversation::LogProto(bool sent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = VPrintToBuffer(1, format, args);
    va_end(args);
    btl::LogProto("Peer [%s] - %s : %s", GetRemoteIPAddress().c_str(), sent ? "SEND" : "RECV",
                  text.c_str());
}

void CGenericTcpiConversation::CleanTerminate() {
    LogMsg("Client disconnected.");
    m_socket->Terminate();
}

void CGenericTcpiConversation::WarnTerminateConversation(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VPrintToBuffer(1000, format, args);
    va_end(args);
    if (text.size() > 999) text.resize(999);
    LogWarn("%s", text.c_str());
    LogWarn("Client disconnected by host.");
    m_socket->Terminate();
}

void CGenericTcpiConversation::TerminateOnBadSendCommand(const char* reason) {
    WarnTerminateConversation("Bad send command: [%s].", reason);
}

void CGenericTcpiConversation::TerminateOnBadMessage(const char* reason, const unsigned char*,
                                                     uint32_t) {
    WarnTerminateConversation("CTcpiProtocol encountered bad message: [%s].", reason);
}

// --- CProtocolConversation --------------------------------------------------------------------

CProtocolConversation::CProtocolConversation(CEngine& engine, CClientSocket& socket)
    : CGenericTcpiConversation(socket),
      m_created_s(CEngine::Now()),
      m_engine(&engine),
      m_protocol(this) {}

void CProtocolConversation::OnMessage(const unsigned char* frame, uint32_t length) {
    if (frame[5] != kTypeProtocol) {
        WarnTerminateConversation(
            "Unexpected message type byte [0x%02X] while awaiting <PROTOCOL> message.", frame[5]);
        return;
    }
    m_protocol.DecodeMessage(frame, length);
}

void CProtocolConversation::OnPump() {
    if (CEngine::Now() > m_created_s + 10) {
        WarnTerminateConversation(
            "Client has been disconnected as it has not sent the protocol negotiate message in "
            "an acceptable timeframe.");
    }
}

void CProtocolConversation::SendData(const unsigned char* frame, uint32_t length) {
    SendOutboundDataToSocket(frame, length);
}

void CProtocolConversation::OnBadMessage(const char* reason, const unsigned char* frame,
                                         uint32_t length) {
    TerminateOnBadMessage(reason, frame, length);
}

void CProtocolConversation::OnBadSendCommand(const char* reason) {
    TerminateOnBadSendCommand(reason);
}

void CProtocolConversation::OnProtocolNegotiate(const char* name, uint32_t length) {
    const std::string protocol(name, length);
    auto conversation = m_engine->CreateConversation(GetClientSocket(), *this, protocol);
    if (conversation) {
        LogMsg("Accepted protocol request for protocol version [%s].", protocol.c_str());
        m_protocol.SendProtocolAck();
        // Retires this negotiation; nothing of it is touched afterwards.
        GetClientSocket().SetConversation(std::move(conversation));
        return;
    }
    LogMsg("Unsupported protocol requested [%s].", protocol.c_str());
    m_protocol.SendProtocolNak();
}

// --- CConversation_v1 -------------------------------------------------------------------------

CConversation_v1::CConversation_v1(IConversationSink_v1* sink, bool sinkOwned, CEngine& engine,
                                   CClientSocket& socket, const std::string& protocolName)
    : CGenericTcpiConversation(socket),
      m_lastReceive_s(CEngine::Now()),
      m_engine(&engine),
      m_sink(sink),
      m_sinkOwned(sinkOwned) {
    if (protocolName == kRevision1_00aOld) {
        m_protocol = std::make_unique<CProtocol_TC2I00000000Rev1_00a>(this);
        m_logger = std::make_unique<CProtocolLogging_TC2I00000000Rev1_00a>(*this);
    } else {
        m_protocol = std::make_unique<CProtocol_v1>(this);
        m_logger = std::make_unique<CProtocolLogging_v1>(*this);
    }
}

CConversation_v1::~CConversation_v1() {
    if (m_sinkOwned) delete m_sink;
    LogMsg("Conversation closed.");
}

void CConversation_v1::OnMessage(const unsigned char* frame, uint32_t length) {
    if (m_engine->GetSink()->ProtocolLoggingOn()) m_logger->LogFrame(false, frame, length);
    m_lastReceive_s = CEngine::Now();
    if (m_state == 0) {
        if (frame[5] != kTypeCommand) {
            WarnTerminateConversation(
                "Unexpected message type byte [0x%02X] while awaiting Connect COMMAND message.",
                frame[5]);
            return;
        }
        if (length < kCommandFixedLength || frame[6] != 'C') {
            WarnTerminateConversation(
                "Unexpected command byte [0x%02X] while awaiting Connect COMMAND message.",
                length > 6 ? frame[6] : 0);
            return;
        }
    }
    m_protocol->DecodeMessage(frame, length);
}

void CConversation_v1::OnPump() {
    const int64_t now = CEngine::Now();
    if (now > m_lastReceive_s + int64_t{m_maxIdle_s} + 60) {
        WarnTerminateConversation("TCPI client has been disconnected due to heartbeat timeout.");
        return;
    }
    if (m_heartbeat_s != 0 && now > m_lastHeartbeat_s + int64_t{m_heartbeat_s}) {
        m_protocol->SendHeartbeat();
        m_lastHeartbeat_s = now;
    }
}

bool CConversation_v1::ConvertValue(const char* value, uint32_t length, std::string& out) {
    if (btl::IsStringASCII(value, length)) return false;
    std::u16string wide;
    btl::ToWideString(std::string(value, length), btl::kCodePageAcp, wide);
    out.clear();
    btl::ToCodePage(wide, out, btl::kCodePageUtf8);
    return true;
}

void CConversation_v1::SendData(const unsigned char* frame, uint32_t length) {
    if (m_engine->GetSink()->ProtocolLoggingOn()) m_logger->LogFrame(true, frame, length);
    SendOutboundDataToSocket(frame, length);
}

void CConversation_v1::OnBadMessage(const char* reason, const unsigned char* frame,
                                    uint32_t length) {
    TerminateOnBadMessage(reason, frame, length);
}

void CConversation_v1::OnBadSendCommand(const char* reason) { TerminateOnBadSendCommand(reason); }

void CConversation_v1::OnProtocolNegotiate(const char*, uint32_t) {
    WarnTerminateConversation("Unexpected protocol negotiate message.");
}

void CConversation_v1::SendAck(uint32_t messageId) {
    m_protocol->SendCommandAck(messageId, m_engine->GetSink()->IsActiveServer());
}

void CConversation_v1::SendNak(uint32_t messageId, const char* reason) {
    m_protocol->SendCommandNak(messageId, reason, m_engine->GetSink()->IsActiveServer());
}

void CConversation_v1::OnConnect(uint32_t messageId, bool requireAck, uint32_t maxIdleTimeMins,
                                 uint32_t serverHeartbeatSecs) {
    if (m_state != 0) {
        if (requireAck) SendNak(messageId, "Unexpected Connect command.");
        WarnTerminateConversation("Unexpected Connect Command message AwaitingConnect state.");
        return;
    }
    m_maxIdle_s = maxIdleTimeMins < 5 ? 300 : maxIdleTimeMins * 60;
    m_heartbeat_s = serverHeartbeatSecs;
    if (m_heartbeat_s >= 1 && m_heartbeat_s <= 14) m_heartbeat_s = 15;
    const std::string idle = PrintToBuffer(
        100, "Client will be disconnected if connection is idle for %d secs.\n",
        static_cast<int32_t>(m_maxIdle_s));
    const std::string beats =
        m_heartbeat_s == 0
            ? std::string("Server will not send heartbeats.\n")
            : PrintToBuffer(100, "Server will send heartbeats - %d secs.\n",
                            static_cast<int32_t>(m_heartbeat_s));
    LogInfo("Connect accepted. Connection parameters follow:\n%s%s", idle.c_str(), beats.c_str());
    m_state = 1;
    if (requireAck) SendAck(messageId);
    m_lastHeartbeat_s = 0;
}

void CConversation_v1::OnDisconnect(uint32_t messageId, bool requireAck) {
    if (requireAck) SendAck(messageId);
    CleanTerminate();
}

void CConversation_v1::OnLogon(uint32_t messageId, bool requireAck, const char* user,
                               uint32_t length) {
    LogInfo("Received logon from user [%s] at IP address [%s].", std::string(user, length).c_str(),
            GetRemoteIPAddress().c_str());
    if (requireAck) SendAck(messageId);
}

void CConversation_v1::OnPing(uint32_t messageId, bool requireAck) {
    if (requireAck) SendAck(messageId);
}

void CConversation_v1::OnSynchronizeStart(uint32_t messageId, bool requireAck) {
    m_synchronize.Start(messageId, requireAck);
}
void CConversation_v1::OnSynchronizeRecordSet(const char* name, uint32_t length) {
    m_synchronize.AddRecordSet(name, length);
}
void CConversation_v1::OnSynchronizeRecord(const char* name, uint32_t length) {
    m_synchronize.AddRecord(name, length);
}
void CConversation_v1::OnFieldUpdateStart(uint32_t messageId, bool requireAck) {
    m_fieldUpdate.Start(messageId, requireAck);
}
void CConversation_v1::OnFieldUpdateRecordSet(const char* name, uint32_t length) {
    m_fieldUpdate.AddRecordSet(name, length);
}
void CConversation_v1::OnFieldUpdateRecord(const char* name, uint32_t length) {
    m_fieldUpdate.AddRecord(name, length);
}
void CConversation_v1::OnFieldUpdateField(const char* name, uint32_t length) {
    m_fieldUpdate.AddField(name, length);
}
void CConversation_v1::OnFieldUpdateValue(const char* value, uint32_t length) {
    if (ConvertValue(value, length, m_converted)) {
        m_fieldUpdate.AddFieldValue(m_converted.data(), static_cast<uint32_t>(m_converted.size()));
    } else {
        m_fieldUpdate.AddFieldValue(value, length);
    }
}
void CConversation_v1::OnRecordUpdateStart(uint32_t messageId, bool requireAck) {
    m_recordUpdate.Start(messageId, requireAck);
}
void CConversation_v1::OnRecordUpdateRecordSet(const char* name, uint32_t length) {
    m_recordUpdate.AddRecordSet(name, length);
}
void CConversation_v1::OnRecordUpdateRecord(const char* name, uint32_t length, char action) {
    m_recordUpdate.AddRecord(name, length, action);
}

template <typename Command, typename Apply>
void CConversation_v1::EndCommand(Command& command, bool wellFormed, const char* malformedText,
                                  const char* failedPrefix, bool isFieldUpdate, Apply apply) {
    std::string error;
    bool success = false;
    if (!wellFormed) {
        error = malformedText;
    } else {
        // An error escaping the data model refuses this command only; the client resends.
        try {
            success = apply(error);
        } catch (const std::exception& e) {
            error = e.what();
            success = false;
        }
    }
    if (success && m_engine->ActivityLoggingOn()) {
        std::list<std::string> lines;
        command.Dump(lines);
        m_engine->GetActivityLogger()->WriteActivity(lines, GetRemoteIPAddress());
    }
    if (command.RequireAck()) {
        if (success) {
            SendAck(command.GetMessageId());
            return;
        }
        SendNak(command.GetMessageId(), error.c_str());
    }
    if (success) return;
    if (!isFieldUpdate) {
        LogWarn("%s:[%s]", failedPrefix, error.c_str());
        return;
    }
    if (m_fieldUpdateWarnings < kMaxFieldUpdateWarnings) {
        LogWarn("%s:[%s]", failedPrefix, error.c_str());
        ++m_fieldUpdateWarnings;
    } else if (m_fieldUpdateWarnings == kMaxFieldUpdateWarnings) {
        LogWarn("Too many field update failure warnings logged, stopped warning until handler is "
                "restarted");
        ++m_fieldUpdateWarnings;
    }
}

void CConversation_v1::OnSynchronizeEnd(bool wellFormed) {
    EndCommand(m_synchronize, wellFormed, "Synchronize message is not correctly formed.",
               "Synchronize failed", false, [this](std::string& error) {
                   return m_sink->OnSynchronize(m_synchronize, error, *this);
               });
}

void CConversation_v1::OnFieldUpdateEnd(bool wellFormed) {
    EndCommand(m_fieldUpdate, wellFormed, "Field update message is not correctly formed.",
               "Field update failed", true, [this](std::string& error) {
                   return m_sink->OnFieldUpdate(m_fieldUpdate, error, *this);
               });
}

void CConversation_v1::OnRecordUpdateEnd(bool wellFormed) {
    EndCommand(m_recordUpdate, wellFormed, "Record update message is not correctly formed.",
               "Record update failed", false, [this](std::string& error) {
                   return m_sink->OnRecordUpdate(m_recordUpdate, error, *this);
               });
}

}  // namespace tcpi
