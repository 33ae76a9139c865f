// The stream form of a value.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPersist.h>

#include "calendar/DateTimeStreamText.h"
#include "values/ValuePayload.h"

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

}  // namespace

void CValue::Stream(btl::IBTLOutStream& out) const {
    out.WriteInt(m_eType);
    out.WriteInt64(m_timestamp);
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
    out.WriteBool(m_pPostUser != nullptr);
    if (m_pPostUser) m_pPostUser->Stream(out);
}

void CValue::Stream(btl::IBTLInStream& in) {
    std::int32_t type = 0;
    in.ReadInt(type);
    if (type < type_Null || type > type_Bytes) {
        btl::LogErr("Unknown value type %d in a value's stream form", type);
        throw CDataModelValueException();
    }
    in.ReadInt64(m_timestamp);
    const EType kind = static_cast<EType>(type);
    switch (kind) {
        case type_String:
            ChangeKind(type_String);
            m_text.Stream(in);
            break;
        case type_Bool:
            ChangeKind(kind);
            in.ReadBool(Payload<bool>());
            break;
        case type_Long:
            ChangeKind(kind);
            in.ReadLong(Payload<std::int32_t>());
            break;
        case type_Decimal:
            ChangeKind(kind);
            Payload<CDecimal>().Stream(in);
            break;
        case type_Double:
            ChangeKind(kind);
            in.ReadDouble(Payload<double>());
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
            break;
        }
        case type_Bytes: {
            ChangeKind(kind);
            std::uint64_t count = 0;
            in.ReadUInt64(count);
            ReadByteStore(in, count, Payload<ByteStore>());
            break;
        }
        default:
            ChangeKind(kind);
            break;
    }
    bool tracked = false;
    in.ReadBool(tracked);
    if (tracked) {
        if (!m_pPostUser) m_pPostUser = std::make_unique<CPostUser>();
        m_pPostUser->Stream(in);
    } else {
        m_pPostUser.reset();
    }
    m_bTextCurrent = m_eType == type_String;
}

}  // namespace nvldata
