// The stream form of a value.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPersist.h>

#include "calendar/DateTimeStreamText.h"
#include "values/ValuePayload.h"

#include <cstring>

namespace nvldata {

namespace {

// Byte vectors from a stream that cannot tell its length grow by this much at a time, so that
// a hostile count allocates no more than the bytes that actually arrive.
constexpr std::size_t c_byteChunk = 64 * 1024;

void ReadByteStore(btl::IBTLInStream& in, std::uint64_t count, CValue::ByteStore& bytes) {
    btl::CheckRemaining(in, count);
    bytes.clear();
    if (in.GetRemaining() != btl::c_nRemainingUnknown) {
        bytes.resize(count);
        if (count != 0) in.ReadBytes(bytes.data(), count);
        return;
    }
    while (bytes.size() < count) {
        const std::size_t done = bytes.size();
        const std::size_t step = count - done < c_byteChunk ? count - done : c_byteChunk;
        bytes.resize(done + step);
        in.ReadBytes(bytes.data() + done, step);
    }
}

// The fixed head of every value's stream form: type (4) and timestamp (8).
constexpr std::size_t c_headBytes = 12;
// The longest fixed form: head, a decimal's 16 bytes, the post user flag.
constexpr std::size_t c_maxFixedBytes = c_headBytes + 16 + 1;

// Numbers travel little-endian, as the binary streams write them on this machine.
template <class T>
unsigned char* PutRaw(unsigned char* out, T value) {
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// A bool of the stream: any non-zero byte is true.
bool ReadFlag(btl::IBTLInStream& in) {
    unsigned char flag = 0;
    in.GetRaw(flag);
    return flag != 0;
}

template <class T>
T GetRaw(const unsigned char* in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// The payload bytes of the fixed forms by type, -1 for a type whose form has a variable length.
constexpr signed char c_fixedPayloadBytes[] = {0, -1, 1, 4, 16, 8, -1, -1, -1, 0, -1};
static_assert(sizeof c_fixedPayloadBytes == CValue::type_Bytes + 1);

// The payload bytes of the fixed forms, or -1 for any other type number.
int FixedPayloadBytes(std::int32_t type) {
    return static_cast<std::uint32_t>(type) < sizeof c_fixedPayloadBytes ? c_fixedPayloadBytes[type]
                                                                         : -1;
}

}  // namespace

void CValue::WriteFixedForm(unsigned char* bytes) const {
    unsigned char* end = PutRaw(PutRaw(bytes, static_cast<std::int32_t>(m_eType)), m_timestamp);
    switch (m_eType) {
        case type_Bool:
            end = PutRaw<unsigned char>(end, Payload<bool>() ? 1 : 0);
            break;
        case type_Long:
            end = PutRaw(end, Payload<std::int32_t>());
            break;
        case type_Double:
            end = PutRaw(end, Payload<double>());
            break;
        case type_Decimal: {
            unsigned char decimal[16];
            Payload<CDecimal>().ToBytes(decimal);
            std::memcpy(end, decimal, sizeof decimal);
            end += sizeof decimal;
            break;
        }
        default:
            break;
    }
    *end = 0;  // no post user
}

void CValue::Stream(btl::IBTLOutStream& out) const {
    // A value without text or post user has a fixed form: it is encoded in place in the stream's
    // buffer when there is room, else in one write (the bytes are the same).
    if (!m_pPostUser) {
        const int payload = FixedPayloadBytes(m_eType);
        if (payload >= 0) {
            const std::size_t size = c_headBytes + static_cast<std::size_t>(payload) + 1;
            if (unsigned char* room = out.ReserveRoom(size)) {
                WriteFixedForm(room);
                out.CommitRoom(size);
            } else {
                unsigned char bytes[c_maxFixedBytes];
                WriteFixedForm(bytes);
                out.PutBytes(bytes, size);
            }
            return;
        }
        if (m_eType == type_String && !m_text.HasQUTEX()) {
            // A plain string: head, counted text, encoding, Qutex flag and post user flag.
            const std::string& text = m_text.PeekText();
            const std::size_t size = c_headBytes + 4 + text.size() + 4 + 1 + 1;
            if (unsigned char* room = out.ReserveRoom(size)) {
                unsigned char* end =
                    PutRaw(PutRaw(room, static_cast<std::int32_t>(m_eType)), m_timestamp);
                end = PutRaw(end, static_cast<std::uint32_t>(text.size()));
                if (!text.empty()) std::memcpy(end, text.data(), text.size());
                end = PutRaw(end + text.size(), static_cast<std::int32_t>(m_text.GetEncoding()));
                end[0] = 0;  // no Qutex text
                end[1] = 0;  // no post user
                out.CommitRoom(size);
                return;
            }
        }
    }
    // Every other form, kept out of line so that the paths above stay lean.
    const auto writeOther = [ this, &out ]() __attribute__((noinline)) {
        out.PutRaw(static_cast<std::int32_t>(m_eType));
        out.PutRaw(m_timestamp);
        switch (m_eType) {
            case type_String:
                m_text.Stream(out);
                break;
            case type_Bool:
                out.WriteBool(Payload<bool>());
                break;
            case type_Long:
                out.WriteLong(Payload<std::int32_t>());
                break;
            case type_Decimal:
                Payload<CDecimal>().Stream(out);
                break;
            case type_Double:
                out.WriteDouble(Payload<double>());
                break;
            case type_DateTime: {
                // Its raw text would name the zone only by its abbreviation.
                std::string text;
                calendar::AppendDateTimeStreamText(Payload<DateTime>(), text);
                out << text;
                break;
            }
            case type_Date:
            case type_Time:
                out << GetRawString();
                break;
            case type_Bytes: {
                const ByteStore& bytes = Payload<ByteStore>();
                out.WriteUInt64(bytes.size());
                if (!bytes.empty()) out.WriteBytes(bytes.data(), bytes.size());
                break;
            }
            default:
                break;  // null and unpopulated have no payload
        }
        out.PutRaw<unsigned char>(m_pPostUser != nullptr ? 1 : 0);
        if (m_pPostUser) m_pPostUser->Stream(out);
    };
    writeOther();
}

void CValue::Stream(btl::IBTLInStream& in) {
    // Most values lie whole in the source's window: they are read from it in place, with the
    // same checks and result as the reads below, which serve every other case.
    const auto readInPlace = [&]() -> bool {
        const unsigned char* head = in.PeekBytes(c_headBytes);
        if (head == nullptr) return false;
        const auto type = GetRaw<std::int32_t>(head);
        const int payload = type == type_String ? 0 : FixedPayloadBytes(type);
        if (payload < 0 || type < type_Null || type > type_Bytes) return false;
        if (type == type_String) {
            // The text, its encoding and Qutex flag and the post user flag, all in the window.
            const unsigned char* bytes = in.PeekBytes(c_headBytes + 4);
            if (bytes == nullptr) return false;
            const std::size_t length = GetRaw<std::uint32_t>(bytes + c_headBytes);
            const std::size_t size = c_headBytes + 4 + length + 4 + 1 + 1;
            bytes = in.PeekBytes(size);
            if (bytes == nullptr) return false;
            const unsigned char* tail = bytes + c_headBytes + 4 + length;
            const auto encoding = GetRaw<std::int32_t>(tail);
            // A Qutex text or a post user takes the general path.
            if (tail[4] != 0 || tail[5] != 0) return false;
            if (encoding < CValueText::enc_Underived || encoding > CValueText::enc_UTF8)
                throw CDataModelValueException();
            if (m_eType != type_String) ChangeKind(type_String);
            m_text.ReplaceText(static_cast<CValueText::EEncoding>(encoding))
                .assign(reinterpret_cast<const char*>(bytes + c_headBytes + 4), length);
            m_timestamp = GetRaw<std::int64_t>(head + 4);
            if (m_pPostUser) m_pPostUser.reset();
            m_bTextCurrent = true;
            in.SkipPeeked(size);
            return true;
        }
        const std::size_t size = c_headBytes + static_cast<std::size_t>(payload) + 1;
        const unsigned char* bytes = in.PeekBytes(size);
        if (bytes == nullptr || bytes[size - 1] != 0) return false;
        const EType kind = static_cast<EType>(type);
        const unsigned char* at = bytes + c_headBytes;
        switch (kind) {
            case type_Bool:
                if (m_eType != kind) ChangeKind(kind);
                Payload<bool>() = at[0] != 0;
                break;
            case type_Long:
                if (m_eType != kind) ChangeKind(kind);
                Payload<std::int32_t>() = GetRaw<std::int32_t>(at);
                break;
            case type_Double:
                if (m_eType != kind) ChangeKind(kind);
                Payload<double>() = GetRaw<double>(at);
                break;
            case type_Decimal: {
                CDecimal decimal;
                unsigned char form[16];
                std::memcpy(form, at, sizeof form);
                // Throws for a scale beyond 28, leaving the value as it was.
                decimal.FromBytes(form);
                if (m_eType != kind) ChangeKind(kind);
                Payload<CDecimal>() = decimal;
                break;
            }
            default:
                if (m_eType != kind) ChangeKind(kind);
                break;
        }
        m_timestamp = GetRaw<std::int64_t>(head + 4);
        if (m_pPostUser) m_pPostUser.reset();
        m_bTextCurrent = false;
        in.SkipPeeked(size);
        return true;
    };
    if (readInPlace()) return;
    // Every other case, kept out of line so that the path above stays lean.
    const auto readOther = [ this, &in ]() __attribute__((noinline)) {
        unsigned char head[c_headBytes];
        in.GetBytes(head, sizeof head);
        const auto type = GetRaw<std::int32_t>(head);
        if (type < type_Null || type > type_Bytes) {
            btl::LogErr("Unknown value type %d in a value's stream form", type);
            throw CDataModelValueException();
        }
        m_timestamp = GetRaw<std::int64_t>(head + 4);
        const EType kind = static_cast<EType>(type);
        // Fixed payloads are read together with the post user flag that follows them.
        unsigned char tail[16 + 1];
        bool tracked = false;
        switch (kind) {
            case type_Bool:
                in.GetBytes(tail, 2);
                ChangeKind(kind);
                Payload<bool>() = tail[0] != 0;
                tracked = tail[1] != 0;
                break;
            case type_Long:
                in.GetBytes(tail, 5);
                ChangeKind(kind);
                Payload<std::int32_t>() = GetRaw<std::int32_t>(tail);
                tracked = tail[4] != 0;
                break;
            case type_Double:
                in.GetBytes(tail, 9);
                ChangeKind(kind);
                Payload<double>() = GetRaw<double>(tail);
                tracked = tail[8] != 0;
                break;
            case type_Decimal: {
                in.GetBytes(tail, 17);
                ChangeKind(kind);
                unsigned char decimal[16];
                std::memcpy(decimal, tail, sizeof decimal);
                Payload<CDecimal>().FromBytes(decimal);
                tracked = tail[16] != 0;
                break;
            }
            case type_Null:
            case type_Unpopulated:
                in.GetBytes(tail, 1);
                ChangeKind(kind);
                tracked = tail[0] != 0;
                break;
            case type_String:
                ChangeKind(type_String);
                m_text.Stream(in);
                tracked = ReadFlag(in);
                break;
            case type_DateTime:
            case type_Date:
            case type_Time: {
                // Read as an ASCII string, then coerced: a text that does not parse fails the read.
                ChangeKind(type_String);
                std::string text;
                in >> text;
                m_text.SetText(std::move(text), CValueText::enc_ASCII);
                m_bTextCurrent = true;
                if (kind == type_DateTime) {
                    CoerceToDateTime();
                } else if (kind == type_Date) {
                    CoerceToDate();
                } else {
                    CoerceToTime();
                }
                in.ReadBool(tracked);
                break;
            }
            case type_Bytes: {
                ChangeKind(kind);
                std::uint64_t count = 0;
                in.ReadUInt64(count);
                ReadByteStore(in, count, Payload<ByteStore>());
                in.ReadBool(tracked);
                break;
            }
        }
        if (tracked) {
            if (!m_pPostUser) m_pPostUser = std::make_unique<CPostUser>();
            m_pPostUser->Stream(in);
        } else {
            m_pPostUser.reset();
        }
        m_bTextCurrent = m_eType == type_String;
    };
    readOther();
}

}  // namespace nvldata
