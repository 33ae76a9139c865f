#include <PlexaroCore/ConfigXact.h>
#include <PlexaroCore/ConfigXactToStr.h>

#include <Brantel/BTLLogging.h>

#include <exception>
#include <sstream>

namespace nvlcfg {

namespace {

int LevelOf(Entity entity) {
    switch (entity) {
        case Config:
            return 0;
        case Handler:
            return 1;
        case RecordSet:
            return 2;
        case Source:
        case Field:
        case Record:
            return 3;
        case SourceMapping:
            return 4;
    }
    return -100;
}

Entity ParentOf(Entity entity) {
    switch (entity) {
        case Handler:
            return Config;
        case RecordSet:
            return Handler;
        case Source:
        case Field:
        case Record:
            return RecordSet;
        case SourceMapping:
            return Record;
        default:
            return Config;
    }
}

constexpr std::size_t c_nTruncationLimit = 16000;

}  // namespace

void CConfigXact::COperation::Stream(btl::IBTLOutStream& out) const {
    out.WriteUChar(static_cast<unsigned char>(m_type));
    switch (m_type) {
        case OT_BeginAdd:
        case OT_BeginEdit:
        case OT_Remove:
            out.WriteUChar(static_cast<unsigned char>(m_argument));
            out << m_text;
            break;
        case OT_EditLong:
            out.WriteUInt(m_argument);
            out.WriteInt(m_long);
            break;
        case OT_EditBool:
            out.WriteUInt(m_argument);
            out.WriteBool(m_long != 0);
            break;
        case OT_EditString:
            out.WriteUInt(m_argument);
            out << m_text;
            break;
        case OT_EditArray:
            out.WriteUInt(m_argument);
            out.WriteUInt64(m_array.size());
            out.WriteBytes(m_array.data(), m_array.size() * sizeof(std::int32_t));
            break;
        case OT_EditNull:
            out.WriteUInt(m_argument);
            break;
        default:
            break;
    }
}

void CConfigXact::COperation::Stream(btl::IBTLInStream& in) {
    // The list reads every operation into one reused object: every member is set here.
    unsigned char type = 0;
    in.ReadUChar(type);
    m_type = type;
    m_argument = 0;
    m_long = 0;
    m_array.clear();
    m_text.clear();
    switch (m_type) {
        case OT_BeginAdd:
        case OT_BeginEdit:
        case OT_Remove: {
            unsigned char entity = 0;
            in.ReadUChar(entity);
            m_argument = entity;
            in >> m_text;
            break;
        }
        case OT_EditLong:
            in.ReadUInt(m_argument);
            in.ReadInt(m_long);
            break;
        case OT_EditBool: {
            in.ReadUInt(m_argument);
            bool value = false;
            in.ReadBool(value);
            m_long = value ? 1 : 0;
            break;
        }
        case OT_EditString:
            in.ReadUInt(m_argument);
            in >> m_text;
            break;
        case OT_EditArray: {
            in.ReadUInt(m_argument);
            std::uint64_t count = 0;
            in.ReadUInt64(count);
            btl::CheckRemaining(in, count, sizeof(std::int32_t));
            for (std::uint64_t k = 0; k < count; ++k) {
                std::int32_t value = 0;
                in.ReadInt(value);
                m_array.push_back(value);
            }
            break;
        }
        case OT_EditNull:
            in.ReadUInt(m_argument);
            break;
        default:
            break;
    }
}

void CConfigXact::Stream(btl::IBTLInStream& in) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, 1);
    m_operations.clear();
    // Each operation is read in place: no copy of its text or array.
    for (std::uint64_t k = 0; k < count; ++k) {
        m_operations.emplace_back();
        m_operations.back().Stream(in);
    }
}

CConfigXact::COperation& CConfigXact::Append(std::int32_t type, std::uint32_t argument) {
    m_operations.emplace_back(type, argument);
    return m_operations.back();
}

void CConfigXact::ValidateBeginEdit(Entity entity) {
    if (LevelOf(entity) - LevelOf(m_current) != 1) {
        btl::LogFatal("logic error: incorrect use of CConfigXact.");
    }
}

void CConfigXact::BeginAdd(Entity entity, const std::string& name) {
    ValidateBeginEdit(entity);
    m_current = entity;
    Append(OT_BeginAdd, static_cast<std::uint32_t>(entity)).m_text = name;
}

void CConfigXact::BeginEdit(Entity entity, const std::string& name) {
    ValidateBeginEdit(entity);
    m_current = entity;
    Append(OT_BeginEdit, static_cast<std::uint32_t>(entity)).m_text = name;
}

void CConfigXact::EndEdit(Entity entity) {
    m_current = ParentOf(entity);
    Append(OT_EndEdit, static_cast<std::uint32_t>(entity));
}

void CConfigXact::Remove(Entity entity, const std::string& name) {
    Append(OT_Remove, static_cast<std::uint32_t>(entity)).m_text = name;
}

void CConfigXact::EditProperty(unsigned int id, std::int32_t value) {
    Append(OT_EditLong, id).m_long = value;
}

void CConfigXact::EditProperty(unsigned int id, bool value) {
    Append(OT_EditBool, id).m_long = value ? 1 : 0;
}

void CConfigXact::EditProperty(unsigned int id, const std::string& value) {
    Append(OT_EditString, id).m_text = value;
}

void CConfigXact::EditProperty(unsigned int id, const char* value) {
    EditProperty(id, std::string(value));
}

void CConfigXact::EditProperty(unsigned int id, const std::int32_t* values, std::size_t count) {
    Append(OT_EditArray, id).m_array.assign(values, values + count);
}

void CConfigXact::EditProperty(unsigned int id, const std::vector<std::int32_t>& values) {
    EditProperty(id, values.data(), values.size());
}

void CConfigXact::EditPropertyNull(unsigned int id) {
    Append(OT_EditNull, id);
}

void CConfigXact::Apply(IConfigXactApply* applier) const {
    applier->OnXactBegin();
    try {
        for (const COperation& op : m_operations) {
            const auto entity = static_cast<Entity>(op.m_argument);
            switch (op.m_type) {
                case OT_BeginAdd:
                    applier->OnBeginAdd(entity, op.m_text);
                    break;
                case OT_BeginEdit:
                    applier->OnBeginEdit(entity, op.m_text);
                    break;
                case OT_EndEdit:
                    applier->OnEndEdit();
                    break;
                case OT_Remove:
                    applier->OnRemove(entity, op.m_text);
                    break;
                case OT_EditLong:
                    applier->OnEditProperty(op.m_argument, op.m_long);
                    break;
                case OT_EditBool:
                    applier->OnEditProperty(op.m_argument, op.m_long != 0);
                    break;
                case OT_EditString:
                    applier->OnEditProperty(op.m_argument, op.m_text);
                    break;
                case OT_EditArray:
                    applier->OnEditProperty(op.m_argument, op.m_array);
                    break;
                case OT_EditNull:
                    applier->OnEditPropertyNull(op.m_argument);
                    break;
                default:
                    break;
            }
        }
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown in CConfigXact::Apply() : [%s]", e.what());
    }
    applier->OnXactEnd();
}

void CConfigXact::ToString(const CConfigXact& xact, std::string& out) {
    std::ostringstream text;
    CConfigXactToStr writer(text);
    writer.Push(Config, false);
    xact.Apply(&writer);
    out = text.str();
    if (out.size() >= c_nTruncationLimit) out.insert(0, "*** dump may be truncated ***\n");
}

}  // namespace nvlcfg
