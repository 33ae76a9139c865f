#include "PlexaroTcpInEngine/TcpiProtocol.h"

#include <cstring>
#include <vector>

namespace tcpi {

namespace {

// The two ASCII characters as a decimal integer: leading blanks skipped, an optional sign,
// then digits up to the first other character; no digits give 0.
uint32_t ReadTwoDigits(const unsigned char* bytes) {
    uint32_t i = 0;
    while (i < 2 && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < 2 && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    int32_t value = 0;
    while (i < 2 && bytes[i] >= '0' && bytes[i] <= '9') {
        value = value * 10 + (bytes[i] - '0');
        ++i;
    }
    return static_cast<uint32_t>(negative ? -value : value);
}

const char* Chars(const unsigned char* bytes) { return reinterpret_cast<const char*>(bytes); }

}  // namespace

// --- Field update parser ----------------------------------------------------------------------

CFieldUpdateParser::CFieldUpdateParser(const unsigned char* frame, uint32_t length,
                                       uint32_t start, IProtocolSink_v1* sink)
    : m_end(length - 1), m_cursor(start), m_frameLength(length), m_sink(sink), m_frame(frame) {}

CFieldUpdateParser::~CFieldUpdateParser() = default;

bool CFieldUpdateParser::Parse() {
    if (m_cursor >= m_end || m_frame[m_cursor] != kVt) return false;
    for (;;) {
        // Record-set name, ended by FF.
        const uint32_t setStart = ++m_cursor;
        for (; m_frame[m_cursor] != kFf; ++m_cursor) {
            const unsigned char b = m_frame[m_cursor];
            if (b == kEtx || b == kVt || b == kCr || b == kSo) return false;
        }
        if (m_cursor == setStart) return false;
        m_sink->OnFieldUpdateRecordSet(Chars(m_frame + setStart), m_cursor - setStart);
        for (;;) {
            // Record name, ended by CR.
            const uint32_t recordStart = ++m_cursor;
            for (; m_frame[m_cursor] != kCr; ++m_cursor) {
                const unsigned char b = m_frame[m_cursor];
                if (b == kEtx || b == kVt || b == kFf || b == kSo) return false;
            }
            if (m_cursor == recordStart) return false;
            m_sink->OnFieldUpdateRecord(Chars(m_frame + recordStart), m_cursor - recordStart);
            unsigned char next;
            do {
                // Field name, ended by SO.
                const uint32_t fieldStart = ++m_cursor;
                for (; m_frame[m_cursor] != kSo; ++m_cursor) {
                    const unsigned char b = m_frame[m_cursor];
                    if (b == kEtx || b == kVt || b == kFf || b == kCr) return false;
                }
                if (m_cursor == fieldStart) return false;
                m_sink->OnFieldUpdateField(Chars(m_frame + fieldStart), m_cursor - fieldStart);
                ++m_cursor;
                if (!ParseValue()) return false;
                next = m_frame[m_cursor];
            } while (next == kCr);
            if (next == kEtx) return true;
            if (next == kVt) break;
            // FF: the next record of the same set.
        }
    }
}

bool CFieldUpdateParser::ParseValue() {
    m_escaped = false;
    m_tokenStart = m_cursor;
    m_tokenLength = 0;
    for (;;) {
        const unsigned char b = m_frame[m_cursor];
        if (IsSeparator(b)) break;
        if (b == kEsc) {
            // The escaped byte must lie before the final ETX.
            if (m_cursor + 1 >= m_end) return false;
            const unsigned char escaped = m_frame[m_cursor + 1];
            if (!IsSeparator(escaped) && escaped != kEsc) return false;
            if (!m_escaped) {
                if (!m_unescape) m_unescape = std::make_unique<char[]>(m_frameLength);
                m_tokenLength = m_cursor - m_tokenStart;
                std::memcpy(m_unescape.get(), m_frame + m_tokenStart, m_tokenLength);
                m_escaped = true;
            }
            m_unescape[m_tokenLength++] = static_cast<char>(escaped);
            m_cursor += 2;
            continue;
        }
        if (m_escaped) m_unescape[m_tokenLength++] = static_cast<char>(b);
        ++m_cursor;
    }
    if (m_escaped) {
        m_sink->OnFieldUpdateValue(m_unescape.get(), m_tokenLength);
    } else {
        m_sink->OnFieldUpdateValue(Chars(m_frame + m_tokenStart), m_cursor - m_tokenStart);
    }
    return true;
}

bool CFieldUpdateParser_TC2I00000000Rev1_00a::ParseValue() {
    m_escaped = false;
    m_tokenStart = m_cursor;
    for (;;) {
        const unsigned char b = m_frame[m_cursor];
        if (IsSeparator(b)) break;
        if (b == kEsc) {
            // An ESC is never the final ETX, so the byte after it lies inside the frame.
            if (!IsSeparator(m_frame[m_cursor + 1])) return false;
            m_sink->OnFieldUpdateValue(Chars(m_frame + m_tokenStart), m_cursor - m_tokenStart);
            ++m_cursor;
            return true;
        }
        ++m_cursor;
    }
    m_sink->OnFieldUpdateValue(Chars(m_frame + m_tokenStart), m_cursor - m_tokenStart);
    return true;
}

// --- Decoding ---------------------------------------------------------------------------------

void CProtocol_v1::DecodeMessage(const unsigned char* frame, uint32_t length) {
    if (length < kMinFrameLength) {
        m_sink->OnBadMessage("Message too short.", frame, length);
        return;
    }
    switch (frame[5]) {
        case kTypeAck:
            if (length < kCommandFixedLength) {
                m_sink->OnBadMessage("ACK message too short.", frame, length);
            } else if (frame[6] == kTypeCommand) {
                m_sink->OnCommandAck(ReadUint32(frame + 8), frame[7]);
            } else {
                m_sink->OnBadMessage("Unknown ACK message type byte.", frame, length);
            }
            return;
        case kTypeProtocol:
            if (length < 8) {
                m_sink->OnBadMessage("Protocol message too short.", frame, length);
            } else if (frame[6] == 0x06) {
                m_sink->OnProtocolAck();
            } else if (frame[6] == 0x07) {
                if (length < kNegotiateLength) {
                    m_sink->OnBadMessage("Protocol negotiate message too short.", frame, length);
                } else {
                    m_sink->OnProtocolNegotiate(Chars(frame + 7), kProtocolNameLength);
                }
            } else if (frame[6] == 0x15) {
                m_sink->OnProtocolNak();
            } else {
                m_sink->OnBadMessage("Unknown protocol message type byte.", frame, length);
            }
            return;
        case kTypeHeartbeat:
            m_sink->OnHeartbeat();
            return;
        case kTypeCommand:
            DecodeCommand(frame, length);
            return;
        case kTypeNak:
            if (length < kCommandFixedLength) {
                m_sink->OnBadMessage("NAK message too short.", frame, length);
            } else if (frame[6] == kTypeCommand) {
                m_sink->OnCommandNak(ReadUint32(frame + 8), frame[7], Chars(frame + 12),
                                     length - kCommandFixedLength);
            } else {
                m_sink->OnBadMessage("Unknown NAK message type byte.", frame, length);
            }
            return;
        default:
            m_sink->OnBadMessage("Unknown message type byte.", frame, length);
            return;
    }
}

void CProtocol_v1::DecodeCommand(const unsigned char* frame, uint32_t length) {
    if (length < kCommandFixedLength) {
        m_sink->OnBadMessage("Command message too short.", frame, length);
        return;
    }
    const uint32_t id = ReadUint32(frame + 7);
    if (frame[11] != 'Y' && frame[11] != 'N') {
        m_sink->OnBadMessage("Unknown RequireAck byte.", frame, length);
        return;
    }
    const bool requireAck = frame[11] == 'Y';
    switch (frame[6]) {
        case 'C':
            if (length < kConnectLength) {
                m_sink->OnBadMessage("Connect command too short.", frame, length);
                return;
            }
            m_sink->OnConnect(id, requireAck, ReadTwoDigits(frame + 12),
                              ReadTwoDigits(frame + 14));
            return;
        case 'D':
            m_sink->OnDisconnect(id, requireAck);
            return;
        case 'L':
            m_sink->OnLogon(id, requireAck, Chars(frame + 12), length - kCommandFixedLength);
            return;
        case 'P':
            m_sink->OnPing(id, requireAck);
            return;
        case 'S':
            m_sink->OnSynchronizeStart(id, requireAck);
            m_sink->OnSynchronizeEnd(ParseSynchronize(frame, length));
            return;
        case 'F':
            m_sink->OnFieldUpdateStart(id, requireAck);
            m_sink->OnFieldUpdateEnd(ParseFieldUpdate(frame, length, kCommandFixedLength - 1));
            return;
        case 'R':
            m_sink->OnRecordUpdateStart(id, requireAck);
            m_sink->OnRecordUpdateEnd(ParseRecordUpdate(frame, length));
            return;
        default:
            m_sink->OnBadMessage("Unknown CommandType byte.", frame, length);
            return;
    }
}

bool CProtocol_v1::ParseFieldUpdate(const unsigned char* frame, uint32_t length, uint32_t start) {
    CFieldUpdateParser parser(frame, length, start, m_sink);
    return parser.Parse();
}

bool CProtocol_TC2I00000000Rev1_00a::ParseFieldUpdate(const unsigned char* frame,
                                                      uint32_t length, uint32_t start) {
    CFieldUpdateParser_TC2I00000000Rev1_00a parser(frame, length, start, m_sink);
    return parser.Parse();
}

// The frame's final ETX stops every scan, so no scan passes `end`.
bool CProtocol_v1::ParseSynchronize(const unsigned char* frame, uint32_t length) {
    const uint32_t end = length - 1;
    uint32_t cursor = kCommandFixedLength - 1;
    if (cursor >= end || frame[cursor] != kVt) return false;
    for (;;) {
        const uint32_t setStart = ++cursor;
        while (frame[cursor] != kEtx && frame[cursor] != kVt && frame[cursor] != kFf) ++cursor;
        if (cursor == setStart) return false;
        m_sink->OnSynchronizeRecordSet(Chars(frame + setStart), cursor - setStart);
        while (frame[cursor] == kFf) {
            const uint32_t recordStart = ++cursor;
            while (frame[cursor] != kEtx && frame[cursor] != kVt && frame[cursor] != kFf) {
                ++cursor;
            }
            if (cursor == recordStart) return false;
            m_sink->OnSynchronizeRecord(Chars(frame + recordStart), cursor - recordStart);
        }
        if (frame[cursor] == kEtx) return true;
    }
}

bool CProtocol_v1::ParseRecordUpdate(const unsigned char* frame, uint32_t length) {
    const uint32_t end = length - 1;
    uint32_t cursor = kCommandFixedLength - 1;
    if (cursor >= end || frame[cursor] != kVt) return false;
    for (;;) {
        const uint32_t setStart = ++cursor;
        for (; frame[cursor] != kFf; ++cursor) {
            const unsigned char b = frame[cursor];
            if (b == kEtx || b == kVt || b == kSi) return false;
        }
        if (cursor == setStart) return false;
        m_sink->OnRecordUpdateRecordSet(Chars(frame + setStart), cursor - setStart);
        unsigned char next;
        do {
            const uint32_t recordStart = ++cursor;
            for (; frame[cursor] != kSi; ++cursor) {
                const unsigned char b = frame[cursor];
                if (b == kEtx || b == kVt || b == kFf) return false;
            }
            if (cursor == recordStart) return false;
            const uint32_t recordLength = cursor - recordStart;
            ++cursor;
            if (cursor >= end) return false;
            const unsigned char action = frame[cursor];
            if (action != 'A' && action != 'D') return false;
            m_sink->OnRecordUpdateRecord(Chars(frame + recordStart), recordLength,
                                         static_cast<char>(action));
            next = frame[++cursor];
        } while (next == kFf);
        if (next == kEtx) return true;
        if (next != kVt) return false;
    }
}

// --- Building ---------------------------------------------------------------------------------

void CProtocol_v1::SendProtocolAck() {
    const unsigned char frame[8] = {kStx, 0, 0, 0, 8, kTypeProtocol, 0x06, kEtx};
    m_sink->SendData(frame, sizeof frame);
}

void CProtocol_v1::SendProtocolNak() {
    const unsigned char frame[8] = {kStx, 0, 0, 0, 8, kTypeProtocol, 0x15, kEtx};
    m_sink->SendData(frame, sizeof frame);
}

void CProtocol_v1::SendHeartbeat() {
    const unsigned char frame[7] = {kStx, 0, 0, 0, 7, kTypeHeartbeat, kEtx};
    m_sink->SendData(frame, sizeof frame);
}

void CProtocol_v1::SendCommandAck(uint32_t messageId, bool active) {
    unsigned char frame[kCommandFixedLength] = {kStx, 0, 0, 0, kCommandFixedLength, kTypeAck,
                                                kTypeCommand};
    frame[7] = active ? kStateActive : kStateInactive;
    WriteUint32(frame + 8, messageId);
    frame[12] = kEtx;
    m_sink->SendData(frame, sizeof frame);
}

void CProtocol_v1::SendCommandNak(uint32_t messageId, const char* reason, bool active) {
    const size_t reasonLength = reason == nullptr ? 0 : std::strlen(reason);
    const uint32_t length = static_cast<uint32_t>(kCommandFixedLength + reasonLength);
    std::vector<unsigned char> frame(length);
    frame[0] = kStx;
    WriteUint32(frame.data() + 1, length);
    frame[5] = kTypeNak;
    frame[6] = kTypeCommand;
    frame[7] = active ? kStateActive : kStateInactive;
    WriteUint32(frame.data() + 8, messageId);
    if (reasonLength > 0) std::memcpy(frame.data() + 12, reason, reasonLength);
    frame[length - 1] = kEtx;
    m_sink->SendData(frame.data(), length);
}

}  // namespace tcpi
