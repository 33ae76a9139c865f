#pragma once

// The TC2I wire codec. Every message is one frame: STX, a 4-byte big-endian length L counting
// the whole frame, a type byte, the type's part and ETX. CProtocol_v1 turns one received frame
// into an ordered series of callbacks on its IProtocolSink_v1 and builds the frames the server
// sends. It keeps no state between frames; names and values are passed as pointers into the
// frame (or into the parser's unescape buffer), valid during the callback only.
//
// Every length is checked against the bytes of the frame before it is read: a frame shorter
// than the fixed part of its type is a bad message, never read past its end.

#include <cstdint>
#include <memory>

namespace tcpi {

inline constexpr unsigned char kStx = 0x02;
inline constexpr unsigned char kEtx = 0x03;
inline constexpr unsigned char kVt = 0x0B;
inline constexpr unsigned char kFf = 0x0C;
inline constexpr unsigned char kCr = 0x0D;
inline constexpr unsigned char kSo = 0x0E;
inline constexpr unsigned char kSi = 0x0F;
inline constexpr unsigned char kEsc = 0x1B;

inline constexpr unsigned char kTypeAck = 0x06;
inline constexpr unsigned char kTypeProtocol = 0x07;
inline constexpr unsigned char kTypeHeartbeat = 0x08;
inline constexpr unsigned char kTypeCommand = 0x09;
inline constexpr unsigned char kTypeNak = 0x15;

inline constexpr unsigned char kStateActive = 0x1C;
inline constexpr unsigned char kStateInactive = 0x1D;

inline constexpr uint32_t kProtocolNameLength = 20;
inline constexpr uint32_t kCommandFixedLength = 13;
inline constexpr uint32_t kConnectLength = 17;
inline constexpr uint32_t kNegotiateLength = 28;
inline constexpr uint32_t kMinFrameLength = 7;

inline constexpr char kRevision1_00aOld[] = "TC2I00000000Rev1.00a";
inline constexpr char kRevision1_00a[] = "TC2Ipc000000Rev1.00a";
inline constexpr char kRevision1_00b[] = "TC2Ipc000000Rev1.00b";
inline constexpr char kRevision2_00a[] = "TC2Ipc000000Rev2.00a";
inline constexpr char kRevision2_00b[] = "TC2Ipc000000Rev2.00b";

// Receives the decoded parts of frames. All pointers are valid during the call only.
class IProtocolSink_v1 {
public:
    virtual ~IProtocolSink_v1() = default;
    virtual void SendData(const unsigned char* frame, uint32_t length) = 0;
    virtual void OnBadMessage(const char* reason, const unsigned char* frame, uint32_t length) = 0;
    virtual void OnBadSendCommand(const char* reason) = 0;
    virtual void OnProtocolAck() = 0;
    virtual void OnProtocolNak() = 0;
    virtual void OnHeartbeat() = 0;
    virtual void OnCommandAck(uint32_t messageId, unsigned char serverState) = 0;
    virtual void OnCommandNak(uint32_t messageId, unsigned char serverState, const char* reason,
                              uint32_t reasonLength) = 0;
    virtual void OnProtocolNegotiate(const char* name, uint32_t length) = 0;
    virtual void OnConnect(uint32_t messageId, bool requireAck, uint32_t maxIdleTimeMins,
                           uint32_t serverHeartbeatSecs) = 0;
    virtual void OnDisconnect(uint32_t messageId, bool requireAck) = 0;
    virtual void OnLogon(uint32_t messageId, bool requireAck, const char* user,
                         uint32_t length) = 0;
    virtual void OnPing(uint32_t messageId, bool requireAck) = 0;
    virtual void OnSynchronizeStart(uint32_t messageId, bool requireAck) = 0;
    virtual void OnSynchronizeRecordSet(const char* name, uint32_t length) = 0;
    virtual void OnSynchronizeRecord(const char* name, uint32_t length) = 0;
    virtual void OnSynchronizeEnd(bool wellFormed) = 0;
    virtual void OnFieldUpdateStart(uint32_t messageId, bool requireAck) = 0;
    virtual void OnFieldUpdateRecordSet(const char* name, uint32_t length) = 0;
    virtual void OnFieldUpdateRecord(const char* name, uint32_t length) = 0;
    virtual void OnFieldUpdateField(const char* name, uint32_t length) = 0;
    virtual void OnFieldUpdateValue(const char* value, uint32_t length) = 0;
    virtual void OnFieldUpdateEnd(bool wellFormed) = 0;
    virtual void OnRecordUpdateStart(uint32_t messageId, bool requireAck) = 0;
    virtual void OnRecordUpdateRecordSet(const char* name, uint32_t length) = 0;
    virtual void OnRecordUpdateRecord(const char* name, uint32_t length, char action) = 0;
    virtual void OnRecordUpdateEnd(bool wellFormed) = 0;
};

// The sink of a server-side conversation; adds nothing.
class IServerProtocolSink_v1 : public IProtocolSink_v1 {};

// Parses the body of one field update (current value syntax: ESC escapes the next separator).
class CFieldUpdateParser {
public:
    // `frame` is the whole frame of length `length`; parsing starts at `start`.
    CFieldUpdateParser(const unsigned char* frame, uint32_t length, uint32_t start,
                       IProtocolSink_v1* sink);
    virtual ~CFieldUpdateParser();
    CFieldUpdateParser(const CFieldUpdateParser&) = delete;
    CFieldUpdateParser& operator=(const CFieldUpdateParser&) = delete;

    // true when the body is well formed; the callbacks of its well-formed part have been made.
    bool Parse();

protected:
    // Reads one value from the cursor; leaves the cursor on the separator that ends it.
    virtual bool ParseValue();
    bool IsSeparator(unsigned char byte) const {
        return byte == kEtx || byte == kVt || byte == kFf || byte == kCr;
    }

    uint32_t m_end;  // position of the final ETX
    uint32_t m_cursor;
    uint32_t m_tokenLength = 0;
    uint32_t m_tokenStart = 0;
    uint32_t m_frameLength;
    IProtocolSink_v1* m_sink;
    bool m_escaped = false;
    std::unique_ptr<char[]> m_unescape;
    const unsigned char* m_frame;
};

// Value syntax of revision "TC2I00000000Rev1.00a": an ESC before a separator ends the value.
class CFieldUpdateParser_TC2I00000000Rev1_00a : public CFieldUpdateParser {
public:
    using CFieldUpdateParser::CFieldUpdateParser;

protected:
    bool ParseValue() override;
};

class CProtocol_v1 {
public:
    explicit CProtocol_v1(IProtocolSink_v1* sink) : m_sink(sink) {}
    virtual ~CProtocol_v1() = default;

    // One received frame (STX, length and final ETX already checked by the frame layer).
    void DecodeMessage(const unsigned char* frame, uint32_t length);

    void SendProtocolAck();
    void SendProtocolNak();
    void SendHeartbeat();
    void SendCommandAck(uint32_t messageId, bool active);
    // A null reason sends an empty one.
    void SendCommandNak(uint32_t messageId, const char* reason, bool active);

    static uint32_t ReadUint32(const unsigned char* bytes) {
        return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
               (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
    }
    static void WriteUint32(unsigned char* bytes, uint32_t value) {
        bytes[0] = static_cast<unsigned char>(value >> 24);
        bytes[1] = static_cast<unsigned char>(value >> 16);
        bytes[2] = static_cast<unsigned char>(value >> 8);
        bytes[3] = static_cast<unsigned char>(value);
    }

protected:
    virtual void DecodeCommand(const unsigned char* frame, uint32_t length);
    virtual bool ParseFieldUpdate(const unsigned char* frame, uint32_t length, uint32_t start);

    bool ParseSynchronize(const unsigned char* frame, uint32_t length);
    bool ParseRecordUpdate(const unsigned char* frame, uint32_t length);

    IProtocolSink_v1* m_sink;
};

class CProtocol_TC2I00000000Rev1_00a : public CProtocol_v1 {
public:
    using CProtocol_v1::CProtocol_v1;

protected:
    bool ParseFieldUpdate(const unsigned char* frame, uint32_t length, uint32_t start) override;
};

}  // namespace tcpi
