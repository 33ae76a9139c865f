#include <cstdio>

#include "Brantel/BTLProcessUtils.h"
#include "PlexaroTcpInEngine/TcpiConversation.h"

namespace tcpi {

namespace {

const char* YesNo(bool flag) { return flag ? "TRUE" : "FALSE"; }
int Len(uint32_t length) { return static_cast<int>(length); }

}  // namespace

CProtocolLogging_v1::~CProtocolLogging_v1() = default;

std::unique_ptr<CProtocol_v1> CProtocolLogging_v1::CreateProtocol() {
    return std::make_unique<CProtocol_v1>(this);
}

std::unique_ptr<CProtocol_v1> CProtocolLogging_TC2I00000000Rev1_00a::CreateProtocol() {
    return std::make_unique<CProtocol_TC2I00000000Rev1_00a>(this);
}

void CProtocolLogging_v1::LogFrame(bool sent, const unsigned char* frame, uint32_t length) {
    if (!m_protocol) m_protocol = CreateProtocol();
    m_lines.clear();
    std::string dump;
    btl::FormatHexDump(dump, frame, length, 16, 16);
    const std::string header = CGenericTcpiConversation::PrintToBuffer(
        100, "MsgHdr STX[%X] MsgLen[%u] MsgType[%02X]", frame[0],
        length >= 5 ? CProtocol_v1::ReadUint32(frame + 1) : 0u, length > 5 ? frame[5] : 0u);
    std::string second;
    if (length > 5) {
        if (frame[5] == kTypeProtocol && length > 6) {
            second = CGenericTcpiConversation::PrintToBuffer(40, " ProtocolMsgType[%X]", frame[6]);
        } else if (frame[5] == kTypeHeartbeat) {
            second = " HEARTBEAT";
        } else if (frame[5] == kTypeCommand && length >= kCommandFixedLength) {
            second = CGenericTcpiConversation::PrintToBuffer(
                100, " CommandType[%c] MsgId[%u] RequireAck[%c]", frame[6],
                CProtocol_v1::ReadUint32(frame + 7), frame[11]);
        }
    }
    m_protocol->DecodeMessage(frame, length);
    std::string joined;
    for (const auto& line : m_lines) joined += line + "\r\n";
    m_conversation->LogProto(sent, "\r\n%s\r\n%s\r\n%s\r\n%s", dump.c_str(), header.c_str(),
                             second.c_str(), joined.c_str());
    m_lines.clear();
}

#define TCPI_LINE(size, ...) \
    m_lines.push_back(CGenericTcpiConversation::PrintToBuffer(size, __VA_ARGS__))

void CProtocolLogging_v1::OnBadMessage(const char* reason, const unsigned char*, uint32_t) {
    TCPI_LINE(100, "BAD MESSAGE: Reason[%s]", reason);
}
void CProtocolLogging_v1::OnBadSendCommand(const char* reason) {
    TCPI_LINE(100, "BAD SEND COMMAND: Reason[%s]", reason);
}
void CProtocolLogging_v1::OnProtocolAck() { TCPI_LINE(20, "PROTOCOL ACK"); }
void CProtocolLogging_v1::OnProtocolNak() { TCPI_LINE(20, "PROTOCOL NAK"); }
void CProtocolLogging_v1::OnHeartbeat() { TCPI_LINE(20, "HEARTBEAT"); }
void CProtocolLogging_v1::OnCommandAck(uint32_t id, unsigned char state) {
    TCPI_LINE(100, "COMMAND ACK MsgId[%u] ServerState[%c]", id, state);
}
void CProtocolLogging_v1::OnCommandNak(uint32_t id, unsigned char state, const char* reason,
                                       uint32_t length) {
    TCPI_LINE(100, "COMMAND NAK MsgId[%u] ServerState[%c] Reason[%.*s]", id, state, Len(length),
              reason);
}
void CProtocolLogging_v1::OnProtocolNegotiate(const char* name, uint32_t length) {
    TCPI_LINE(100, "PROTOCOL NEGOTIATE: Protocol[%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnConnect(uint32_t id, bool ack, uint32_t idle, uint32_t beat) {
    TCPI_LINE(200,
              "CONNECT MsgId[%u] RequireAck[%s] MaxIdleTimeMins[%u] ServerHeartbeatSecs[%u]", id,
              YesNo(ack), idle, beat);
}
void CProtocolLogging_v1::OnDisconnect(uint32_t id, bool ack) {
    TCPI_LINE(100, "DISCONNECT: MsgId[%u] RequireAck[%s]", id, YesNo(ack));
}
void CProtocolLogging_v1::OnLogon(uint32_t id, bool ack, const char* user, uint32_t length) {
    TCPI_LINE(100, "LOGON: MsgId[%u] RequireAck[%s] Username[%.*s]", id, YesNo(ack), Len(length),
              user);
}
void CProtocolLogging_v1::OnPing(uint32_t id, bool ack) {
    TCPI_LINE(100, "PING: MsgId[%u] RequireAck[%s]", id, YesNo(ack));
}
void CProtocolLogging_v1::OnSynchronizeStart(uint32_t id, bool ack) {
    TCPI_LINE(100, "START SYNCHRONIZE : MsgId[%u] RequireAck[%s]", id, YesNo(ack));
}
void CProtocolLogging_v1::OnSynchronizeRecordSet(const char* name, uint32_t length) {
    TCPI_LINE(100, "   SYNCHRONIZE - RECORDSET: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnSynchronizeRecord(const char* name, uint32_t length) {
    TCPI_LINE(100, "                     RECORD: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnSynchronizeEnd(bool ok) {
    TCPI_LINE(100, "END SYNCHRONIZE : Success[%s]", YesNo(ok));
}
void CProtocolLogging_v1::OnFieldUpdateStart(uint32_t id, bool ack) {
    TCPI_LINE(100, "START FIELD UPDATE : MsgId[%u] RequireAck[%s]", id, YesNo(ack));
}
void CProtocolLogging_v1::OnFieldUpdateRecordSet(const char* name, uint32_t length) {
    TCPI_LINE(100, "   FIELD UPDATE - RECORDSET: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnFieldUpdateRecord(const char* name, uint32_t length) {
    TCPI_LINE(100, "                      RECORD: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnFieldUpdateField(const char* name, uint32_t length) {
    TCPI_LINE(100, "                          FIELD: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnFieldUpdateValue(const char* value, uint32_t length) {
    TCPI_LINE(100, "                          FIELD VALUE: [%.*s]", Len(length), value);
}
void CProtocolLogging_v1::OnFieldUpdateEnd(bool ok) {
    TCPI_LINE(100, "END FIELD UPDATE : Success[%s]", YesNo(ok));
}
void CProtocolLogging_v1::OnRecordUpdateStart(uint32_t id, bool ack) {
    TCPI_LINE(100, "START RECORD UPDATE : MsgId[%u] RequireAck[%s]", id, YesNo(ack));
}
void CProtocolLogging_v1::OnRecordUpdateRecordSet(const char* name, uint32_t length) {
    TCPI_LINE(100, "   RECORD UPDATE - RECORDSET: [%.*s]", Len(length), name);
}
void CProtocolLogging_v1::OnRecordUpdateRecord(const char* name, uint32_t length, char action) {
    TCPI_LINE(100, "                      RECORD [%c]: [%.*s]", action, Len(length), name);
}
void CProtocolLogging_v1::OnRecordUpdateEnd(bool ok) {
    TCPI_LINE(100, "END RECORD UPDATE : Success[%s]", YesNo(ok));
}

#undef TCPI_LINE

}  // namespace tcpi
