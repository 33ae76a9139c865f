#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusXact.h>

#include <Brantel/BTLLogging.h>

namespace nvlstatus {

void WritePath(btl::IBTLOutStream& out, const HierarchyItemID& path) {
    out.WriteUInt64(path.size());
    for (std::uint64_t index : path) out.WriteUInt64(index);
}

void ReadPath(btl::IBTLInStream& in, HierarchyItemID& path) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, sizeof(std::uint64_t));
    path.resize(count);
    for (std::uint64_t& index : path) in.ReadUInt64(index);
}

// --- CStatusAdd ---

void CStatusAdd::Stream(btl::IBTLOutStream& out) const {
    const bool byNumber = m_path.empty();
    out.WriteUChar(byNumber ? 1 : 0);
    out.WriteUShort(m_metadataId);
    out.WriteUShort(m_controlId);
    if (byNumber)
        out.WriteUInt(m_numericId);
    else
        WritePath(out, m_path);
}

void CStatusAdd::Stream(btl::IBTLInStream& in) {
    unsigned char byNumber = 0;
    in.ReadUChar(byNumber);
    in.ReadUShort(m_metadataId);
    in.ReadUShort(m_controlId);
    if (byNumber != 0) {
        m_path.clear();
        in.ReadUInt(m_numericId);
    } else {
        m_numericId = 0;
        ReadPath(in, m_path);
    }
}

// --- CStatusXact ---

CStatusXact::CStatusXact(const CStatusXact& other)
    : m_records(other.m_records.begin(),
                other.m_records.begin() + static_cast<std::ptrdiff_t>(other.m_count)),
      m_count(other.m_count) {}

CStatusXact& CStatusXact::operator=(const CStatusXact& other) {
    if (this != &other) {
        m_records.assign(other.m_records.begin(),
                         other.m_records.begin() + static_cast<std::ptrdiff_t>(other.m_count));
        m_count = other.m_count;
    }
    return *this;
}

CStatusXact::Record& CStatusXact::Append(std::uint32_t kind, std::uint32_t itemType,
                                         std::uint32_t position) {
    if (m_count == m_records.size()) m_records.emplace_back();
    Record& record = m_records[m_count++];
    record.kind = kind;
    record.itemType = itemType;
    record.position = position;
    record.value.t = 0;
    // Kept storage may hold an earlier operation's fields; clear what this kind does not set.
    record.path.clear();
    record.groupPath.clear();
    return record;
}

void CStatusXact::BeginAdd(EStatusItemType type, EHierarchyPosition position,
                           const CStatusAdd& add) {
    Append(op_BeginAdd, type, position).add = add;
}

void CStatusXact::EndAdd(EStatusItemType type, EHierarchyPosition position) {
    Append(op_EndAdd, type, position);
}

void CStatusXact::BeginEdit(EStatusItemType type, EHierarchyPosition position,
                            const HierarchyItemID& path) {
    Record& record = Append(op_BeginEdit, type, position);
    record.path.assign(path.begin(), path.end());
}

void CStatusXact::BeginEdit(EStatusItemType type, EHierarchyPosition position, std::uint32_t id) {
    Append(op_BeginEdit, type, position).value.ul = id;
}

void CStatusXact::EndEdit(EStatusItemType type, EHierarchyPosition position) {
    Append(op_EndEdit, type, position);
}

void CStatusXact::EditStatusData(bool value) {
    Append(op_EditBool).value.b = value;
}
void CStatusXact::EditStatusData(std::int32_t value) {
    Append(op_EditInt).value.i = value;
}
void CStatusXact::EditStatusData(float value) {
    Append(op_EditFloat).value.f = value;
}
void CStatusXact::EditStatusData(std::int64_t value) {
    Append(op_EditTime).value.t = value;
}
void CStatusXact::EditStatusData(std::uint16_t value) {
    Append(op_EditUShort).value.us = value;
}
void CStatusXact::EditStatusData(const std::string& value) {
    Append(op_EditString).text = value;
}
void CStatusXact::EditStatusData(std::uint32_t value) {
    Append(op_EditULong).value.ul = value;
}

void CStatusXact::Remove(const HierarchyItemID& path) {
    Append(op_Remove).path.assign(path.begin(), path.end());
}

void CStatusXact::Remove(std::uint32_t id) {
    Append(op_Remove).value.ul = id;
}

void CStatusXact::RemoveFromGroup(const HierarchyItemID& path, const HierarchyItemID& groupPath) {
    Record& record = Append(op_RemoveFromGroup);
    record.path.assign(path.begin(), path.end());
    record.groupPath.assign(groupPath.begin(), groupPath.end());
}

void CStatusXact::BeginChunk(const std::int32_t* first, const std::int32_t* last) {
    Append(op_BeginChunk).recipients.assign(first, last);
}

void CStatusXact::EndChunk() {
    Append(op_EndChunk);
}

void CStatusXact::Stream(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {
    for (std::size_t k = 0; k < m_count; ++k) {
        const Record& record = m_records[k];
        out.WriteUInt(record.kind);
        if (record.kind >= op_BeginAdd && record.kind <= op_EditULong) {
            out.WriteUInt(record.itemType);
            out.WriteUInt(record.position);
        }
        switch (record.kind) {
            case op_BeginAdd:
                record.add.Stream(out);
                break;
            case op_EndAdd:
            case op_EndEdit:
                break;
            case op_BeginEdit:
            case op_Remove:
                WritePath(out, record.path);
                break;
            case op_RemoveFromGroup:
                WritePath(out, record.path);
                WritePath(out, record.groupPath);
                break;
            case op_EditBool:
                out.WriteBool(record.value.b);
                break;
            case op_EditInt:
                out.WriteInt(record.value.i);
                break;
            case op_EditFloat:
                out.WriteDouble(record.value.f);
                break;
            case op_EditTime:
                out.WriteInt64(record.value.t);
                break;
            case op_EditUShort:
                out.WriteUShort(record.value.us);
                break;
            case op_EditString:
                out << record.text;
                break;
            case op_EditULong:
                out.WriteULong(record.value.ul);
                break;
            case op_BeginChunk:
                frame.BeginTearOff(record.recipients.data(), record.recipients.size(), out);
                break;
            case op_EndChunk:
                frame.EndTearOff(out);
                break;
            default:
                break;  // never built: every operation comes from the builders above
        }
    }
    out.WriteUInt(op_EndOfXact);
}

void CStatusXact::ReadRecord(btl::IBTLInStream& in, std::uint32_t kind) {
    Record& record = Append(kind);
    in.ReadUInt(record.itemType);
    in.ReadUInt(record.position);
    switch (kind) {
        case op_BeginAdd:
            record.add.Stream(in);
            break;
        case op_BeginEdit:
        case op_Remove:
            ReadPath(in, record.path);
            break;
        case op_RemoveFromGroup:
            ReadPath(in, record.path);
            ReadPath(in, record.groupPath);
            break;
        case op_EditBool:
            in.ReadBool(record.value.b);
            break;
        case op_EditInt:
            in.ReadInt(record.value.i);
            break;
        case op_EditFloat: {
            double value = 0;
            in.ReadDouble(value);
            record.value.f = static_cast<float>(value);
            break;
        }
        case op_EditTime:
            in.ReadInt64(record.value.t);
            break;
        case op_EditUShort:
            in.ReadUShort(record.value.us);
            break;
        case op_EditString:
            in >> record.text;
            break;
        case op_EditULong:
            in.ReadULong(record.value.ul);
            break;
        default:
            break;
    }
}

void CStatusXact::Stream(btl::IBTLInStream& in) {
    const std::size_t start = m_count;
    try {
        for (;;) {
            std::uint32_t kind = 0;
            in.ReadUInt(kind);
            if (kind == op_EndOfXact) return;
            if (kind < op_BeginAdd || kind > op_EditULong) {
                std::string text =
                    "Streaming error reading a status transaction.  Cannot "
                    "continue.  Transaction type = [" +
                    std::to_string(kind) + "]";
                btl::LogErr("%s", text.c_str());
                throw CStatusXactStreamException(std::move(text));
            }
            ReadRecord(in, kind);
        }
    } catch (...) {
        // A transaction that does not decode adds nothing.
        m_count = start;
        throw;
    }
}

void CStatusXact::Apply(IStatusXactApply* target) const {
    target->OnBeginXact();
    // The target gets copies (its operations take references); one scratch record, assigned
    // per operation, keeps its storage from one operation to the next.
    Record record;
    for (std::size_t k = 0; k < m_count; ++k) {
        record = m_records[k];
        const auto type = static_cast<EStatusItemType>(record.itemType);
        const auto position = static_cast<EHierarchyPosition>(record.position);
        try {
            switch (record.kind) {
                case op_BeginAdd:
                    target->OnBeginAdd(type, position, record.add);
                    break;
                case op_EndAdd:
                    target->OnEndAdd(type, position);
                    break;
                case op_BeginEdit:
                    target->OnBeginEdit(type, position, record.path);
                    break;
                case op_EndEdit:
                    target->OnEndEdit(type, position);
                    break;
                case op_Remove:
                    target->OnRemove(record.path);
                    break;
                case op_RemoveFromGroup:
                    target->OnRemoveFromGroup(record.path, record.groupPath);
                    break;
                case op_EditBool:
                    target->OnEditStatusData(record.value.b);
                    break;
                case op_EditInt:
                    target->OnEditStatusData(record.value.i);
                    break;
                case op_EditFloat:
                    target->OnEditStatusData(record.value.f);
                    break;
                case op_EditTime:
                    target->OnEditStatusData(record.value.t);
                    break;
                case op_EditUShort:
                    target->OnEditStatusData(static_cast<std::int32_t>(record.value.us));
                    break;
                case op_EditString:
                    target->OnEditStatusData(record.text);
                    break;
                case op_EditULong:
                    target->OnEditStatusData(record.value.ul);
                    break;
                default:
                    break;
            }
        } catch (const CStatusInvalidAddMsgException& e) {
            if (record.kind != op_BeginAdd && record.kind != op_EndAdd) throw;
            btl::LogErr("%s", e.what());
        } catch (const CStatusEditFailureException& e) {
            if (record.kind != op_BeginEdit) throw;
            btl::LogErr("%s", e.what());
        }
    }
    target->OnEndXact();
}

}  // namespace nvlstatus
