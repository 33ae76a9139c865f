// The stream form of a data transaction. Every number is little-endian; a string is a 4-byte
// length and its bytes. After its 4-byte code each operation writes:
//   1, 2, 5  entity (4); name (string)          3   entity (4); ID (4, signed)
//   4        entity (4)                          6   property ID (4); value (4, signed)
//   7        property ID (4); value (1)          8   property ID (4); value (string)
//   10       property ID (4)                     15  group count (4, signed)
//   11       field key (8: fid 2, layer 2, 4 zero bytes); the value's stream form
//   12       field key; offset (8); text (string); time (8, signed); hint (4, then 4 zero)
//   16       field key; post user address (4); post user ID (4)
//   17       field key
//   18       nothing: written once after the last operation
// Chunks (13, 14) write no code: they open and close tear-offs of the routing frame.

#include <PlexaroCore/DataXact.h>

#include <PlexaroCore/RoutingFrame.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPersist.h>

#include <algorithm>
#include <cstring>

namespace nvldata {

namespace {

// The smallest stream form of a field update: code, key, and a value with no payload (type,
// timestamp, post user flag). A group count is checked against the bytes left at this size.
constexpr std::size_t c_minFieldUpdate_bytes = 4 + 8 + 4 + 8 + 1;
// Values reserved at once when the stream cannot tell how many bytes are left; the rest of a
// larger group is reserved as it is used, so a hostile count allocates nothing in advance.
constexpr std::size_t c_maxBlindPool = 4096;
// Values kept across Reset for the next read; a transaction that needed more frees them all.
constexpr std::size_t c_maxKeptValues = 4096;

}  // namespace

void CDataXact::WriteOpCode(btl::IBTLOutStream& out, OpType type) {
    out.PutRaw(static_cast<std::uint32_t>(type));
}

std::uint32_t CDataXact::ReadOpCode(btl::IBTLInStream& in) {
    std::uint32_t code = 0;
    in.GetRaw(code);
    return code;
}

void CDataXact::Stream(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {
    ForEachOp([&](const COperation& op) {
        if (op.type == op_UpdateField) {
            // The commonest operation: its code and key are written in place together.
            const auto code = static_cast<std::uint32_t>(op.type);
            const std::uint64_t key = op.a;
            constexpr std::size_t c_head_bytes = sizeof code + sizeof key;
            if (unsigned char* room = out.ReserveRoom(c_head_bytes)) {
                std::memcpy(room, &code, sizeof code);
                std::memcpy(room + sizeof code, &key, sizeof key);
                out.CommitRoom(c_head_bytes);
            } else {
                out.PutRaw(code);
                out.PutRaw(key);
            }
            // Called as itself, not through the virtual table.
            reinterpret_cast<const CValue*>(op.b)->CValue::Stream(out);
            return;
        }
        if (op.type == op_BeginChunk) {
            const auto* first = reinterpret_cast<const std::int32_t*>(op.a);
            const auto* last = reinterpret_cast<const std::int32_t*>(op.b);
            frame.BeginTearOff(first, first == nullptr ? 0 : static_cast<std::size_t>(last - first),
                               out);
            return;
        }
        if (op.type == op_EndChunk) {
            frame.EndTearOff(out);
            return;
        }
        WriteOpCode(out, op.type);
        switch (op.type) {
            case op_BeginAdd:
            case op_BeginEditByName:
            case op_Remove:
                out.PutRaw(static_cast<std::uint32_t>(op.a));
                out << op.text;
                break;
            case op_BeginEditById:
            case op_EditPropertyLong:
                out.PutRaw(static_cast<std::uint32_t>(op.a));
                out.PutRaw(static_cast<std::int32_t>(op.b));
                break;
            case op_EndEdit:
            case op_EditPropertyNull:
                out.PutRaw(static_cast<std::uint32_t>(op.a));
                break;
            case op_EditPropertyBool:
                out.PutRaw(static_cast<std::uint32_t>(op.a));
                out.PutRaw<unsigned char>(op.b != 0 ? 1 : 0);
                break;
            case op_EditPropertyString:
                out.PutRaw(static_cast<std::uint32_t>(op.a));
                out << op.text;
                break;
            case op_UpdateField:
                out.PutRaw<std::uint64_t>(op.a);
                reinterpret_cast<const CValue*>(op.b)->Stream(out);
                break;
            case op_UpdateFieldPartial:
                out.PutRaw<std::uint64_t>(op.a);
                out.PutRaw<std::uint64_t>(op.b);
                out << op.text;
                out.PutRaw<std::int64_t>(static_cast<std::int64_t>(op.c));
                out.PutRaw<std::uint64_t>(static_cast<std::uint32_t>(op.d));
                break;
            case op_ReserveValues:
                out.PutRaw(static_cast<std::int32_t>(op.b));
                break;
            case op_UpdatePostUser:
                out.PutRaw<std::uint64_t>(op.a);
                out.PutRaw(static_cast<std::uint32_t>(op.b));
                out.PutRaw(static_cast<std::uint32_t>(op.c));
                break;
            case op_ResetPostUser:
                out.PutRaw<std::uint64_t>(op.a);
                break;
            default:
                // No builder stores such a code: the transaction itself is damaged.
                btl::LogFatal(
                    "Error writing CDataXact - unrecognized/unexpected operation type [%d] "
                    "encountered",
                    static_cast<int>(op.type));
                break;
        }
    });
    WriteOpCode(out, op_End);
}

void CDataXact::Stream(btl::IBTLInStream& in) {
    const bool bounded = in.GetRemaining() != btl::c_nRemainingUnknown;
    for (;;) {
        // The commonest operation: its code and key are read in place together.
        if (const unsigned char* head = in.PeekBytes(4 + 8)) {
            std::uint32_t code = 0;
            std::memcpy(&code, head, sizeof code);
            if (code == op_UpdateField) {
                std::uint64_t key = 0;
                std::memcpy(&key, head + 4, sizeof key);
                in.SkipPeeked(4 + 8);
                ReadFieldUpdate(in, key);
                continue;
            }
        }
        const std::uint32_t code = ReadOpCode(in);
        if (code == op_End) return;
        if (code == op_ReserveValues) {
            std::int32_t count = 0;
            in.GetRaw(count);
            if (count > 0)
                btl::CheckRemaining(in, static_cast<std::uint64_t>(count), c_minFieldUpdate_bytes);
            ReserveValues(count, bounded);
            continue;
        }
        ReadOp(in, code);
    }
}

void CDataXact::ReadOp(btl::IBTLInStream& in, std::uint32_t code) {
    std::uint32_t word = 0;
    std::int32_t number = 0;
    std::uint64_t key = 0;
    switch (code) {
        case op_BeginAdd:
        case op_BeginEditByName:
        case op_Remove:
        case op_EditPropertyString: {
            in.GetRaw(word);
            COperation& op = StoreOp(static_cast<OpType>(code), word);
            in >> op.text;
            NoteText(op);
            return;
        }
        case op_BeginEditById:
        case op_EditPropertyLong:
            in.GetRaw(word);
            in.GetRaw(number);
            StoreOp(static_cast<OpType>(code), word, static_cast<std::uint32_t>(number));
            return;
        case op_EndEdit:
        case op_EditPropertyNull:
            in.GetRaw(word);
            StoreOp(static_cast<OpType>(code), word);
            return;
        case op_EditPropertyBool: {
            bool value = false;
            in.GetRaw(word);
            in.ReadBool(value);
            StoreOp(op_EditPropertyBool, word, value ? 1 : 0);
            return;
        }
        case op_UpdateField:
            in.GetRaw(key);
            ReadFieldUpdate(in, key);
            return;
        case op_UpdateFieldPartial: {
            std::uint64_t offset = 0;
            std::int64_t time = 0;
            std::uint64_t hint = 0;
            in.GetRaw(key);
            in.GetRaw(offset);
            in >> m_readText;
            in.GetRaw(time);
            in.GetRaw(hint);
            COperation& op = StoreOp(op_UpdateFieldPartial, key & 0xFFFFFFFF, offset,
                                     static_cast<std::uint64_t>(time), hint & 0xFFFFFFFF);
            // The record takes the text read, and the read text the record's kept storage.
            op.text.swap(m_readText);
            NoteText(op);
            return;
        }
        case op_UpdatePostUser: {
            std::uint32_t id = 0;
            in.GetRaw(key);
            in.GetRaw(word);
            in.GetRaw(id);
            StoreOp(op_UpdatePostUser, key & 0xFFFFFFFF, word, id);
            return;
        }
        case op_ResetPostUser:
            in.GetRaw(key);
            StoreOp(op_ResetPostUser, key & 0xFFFFFFFF);
            return;
        default:
            // A peer's transaction must not end this process: the message is refused instead.
            btl::LogErr(
                "Error reading CDataXact - unrecognized/unexpected operation type [%d] encountered",
                static_cast<int>(code));
            throw CDataXactStreamException("unrecognized operation type " + std::to_string(code));
    }
}

void CDataXact::ReadFieldUpdate(btl::IBTLInStream& in, std::uint64_t key) {
    // The pool's next value, taken here while the group lasts.
    CValue* value =
        m_handedOut < m_reserved ? &m_pools[m_poolsUsed - 1].values[m_handedOut++] : AllocValue();
    value->CValue::Stream(in);
    StoreOp(op_UpdateField, key & 0xFFFFFFFF, reinterpret_cast<std::uintptr_t>(value));
}

void CDataXact::ReserveValues(std::int32_t count, bool bounded) {
    if (count <= 0) {
        btl::LogErr(
            "Logic error: CDataXact::ReserveValues called with a count of %d.  Please contact "
            "technical support.",
            count);
        return;
    }
    if (m_handedOut != m_reserved || m_pendingValues != 0) {
        btl::LogErr(
            "Logic error: CDataXact::ReserveValues( %d ) called with unused values allocated "
            "(next index = %zu, count = %zu).",
            count, m_handedOut, m_reserved + m_pendingValues);
    }
    // A group's pool is allocated when its first value arrives, and values left unused by an
    // earlier group serve this one first: a stream of group counts without the values they
    // announce costs nothing, and what is allocated stays within the values actually read plus
    // one group (itself checked against the bytes left).
    const std::size_t unused = m_reserved - m_handedOut;
    const auto wanted = static_cast<std::size_t>(count);
    m_pendingValues = wanted > unused ? wanted - unused : 0;
    m_boundedGroup = bounded;
}

void CDataXact::AppendPool(std::size_t count) {
    if (m_poolsUsed == m_pools.size()) m_pools.emplace_back();
    CValuePool& pool = m_pools[m_poolsUsed];
    // A kept pool serves a group no larger than itself; a smaller one is replaced.
    if (pool.size < count) {
        pool.values.reset();  // before the new one, so that both never exist at once
        m_keptValues -= pool.size;
        pool.size = 0;
        pool.values = std::make_unique<CValue[]>(count);
        pool.size = count;
        m_keptValues += count;
    }
    ++m_poolsUsed;
    m_reserved = count;
    m_handedOut = 0;
    m_pendingValues -= std::min(m_pendingValues, count);
}

CValue* CDataXact::AllocValue() {
    if (m_handedOut == m_reserved) {
        if (m_pendingValues != 0) {
            // A count checked against the bytes left gets the rest of its pool at once.
            AppendPool(m_boundedGroup ? m_pendingValues
                                      : std::min(m_pendingValues, c_maxBlindPool));
        } else {
            btl::LogErr(
                "Logic error: CDataXact::AllocValue called when no reserved values available");
            m_pendingValues = 1;
            AppendPool(1);
        }
    }
    return &m_pools[m_poolsUsed - 1].values[m_handedOut++];
}

void CDataXact::RecycleValuePools() {
    if (m_keptValues > c_maxKeptValues) {
        m_pools.clear();
        m_keptValues = 0;
    }
    m_poolsUsed = 0;
}

}  // namespace nvldata
