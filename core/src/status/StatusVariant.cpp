#include <PlexaroCore/StatusDataItem.h>

#include <Brantel/BTLLogging.h>

namespace nvlstatus {

namespace {

const char* const c_itemTypeNames[] = {"SysMgr",    "Process",      "Kernel",    "Handler",
                                       "RecordSet", "Record",       "ItemGroup", "ItemMultiGroup",
                                       "Naming",    "Control Only", "Other"};

// Position 6 has no name and prints as its number.
const char* const c_positionNames[] = {
    "SysMgr",         "SysMgrSubItem", "Process",          "ProcessSubItem", "Handler",
    "HandlerSubItem", nullptr,         "RecordSetSubItem", "Record",         "RecordSubItem",
    "ClassicPageRow", "Naming",        "Private",          "Unknown"};

}  // namespace

std::string GetStatusItemTypeName(std::uint32_t type) {
    if (type < std::size(c_itemTypeNames)) return c_itemTypeNames[type];
    return std::to_string(type);
}

std::string GetHierarchyPositionName(std::uint32_t position) {
    if (position < std::size(c_positionNames) && c_positionNames[position] != nullptr)
        return c_positionNames[position];
    return std::to_string(position);
}

const char* CNVLStatusVariant::GetTypeName(std::uint32_t type) {
    static const char* const names[] = {"NONE", "BOOL",   "INT",   "FLOAT",
                                        "TIME", "USHORT", "DWORD", "STRING"};
    return type < std::size(names) ? names[type] : "ERROR";
}

template <class V>
bool CNVLStatusVariant::SetValue(EDataType type, V& slot, const V& value) {
    if (m_type == type_None) {
        m_type = type;
        slot = value;
        return true;
    }
    if (m_type != type)
        throw CSetNVLVariantIncorrectException(std::string("Correct type = ") +
                                               GetTypeName(m_type) +
                                               " Incorrect type = " + GetTypeName(type));
    if (slot == value) return false;
    slot = value;
    return true;
}

bool CNVLStatusVariant::Set(bool value) {
    return SetValue(type_Bool, m_value.b, value);
}
bool CNVLStatusVariant::Set(std::int32_t value) {
    return SetValue(type_Int, m_value.i, value);
}
bool CNVLStatusVariant::Set(float value) {
    return SetValue(type_Float, m_value.f, value);
}
bool CNVLStatusVariant::Set(std::int64_t value) {
    return SetValue(type_Time, m_value.t, value);
}
bool CNVLStatusVariant::Set(std::uint16_t value) {
    return SetValue(type_UShort, m_value.us, value);
}
bool CNVLStatusVariant::Set(std::uint32_t value) {
    return SetValue(type_ULong, m_value.ul, value);
}
bool CNVLStatusVariant::Set(const std::string& value) {
    return SetValue(type_String, m_text, value);
}

void CNVLStatusVariant::CheckGet(EDataType type) const {
    if (m_type != type)
        throw CGetNVLVariantIncorrectException(std::string("Correct type = ") +
                                               GetTypeName(m_type) +
                                               " Incorrect type = " + GetTypeName(type));
}

void CNVLStatusVariant::Get(bool& value) const {
    CheckGet(type_Bool);
    value = m_value.b;
}
void CNVLStatusVariant::Get(std::int32_t& value) const {
    CheckGet(type_Int);
    value = m_value.i;
}
void CNVLStatusVariant::Get(float& value) const {
    CheckGet(type_Float);
    value = m_value.f;
}
void CNVLStatusVariant::Get(std::int64_t& value) const {
    CheckGet(type_Time);
    value = m_value.t;
}
void CNVLStatusVariant::Get(std::uint16_t& value) const {
    CheckGet(type_UShort);
    value = m_value.us;
}
void CNVLStatusVariant::Get(std::uint32_t& value) const {
    CheckGet(type_ULong);
    value = m_value.ul;
}
void CNVLStatusVariant::Get(std::string& value) const {
    CheckGet(type_String);
    value = m_text;
}

void CNVLStatusVariant::Stream(btl::IBTLOutStream& out) const {
    out.WriteUInt(m_type);
    switch (m_type) {
        case type_Bool:
            out.WriteBool(m_value.b);
            break;
        case type_Int:
            out.WriteInt(m_value.i);
            break;
        case type_Float:
            out.WriteDouble(m_value.f);
            break;
        case type_Time:
            out.WriteInt64(m_value.t);
            break;
        case type_UShort:
            out.WriteUShort(m_value.us);
            break;
        case type_ULong:
            out.WriteULong(m_value.ul);
            break;
        case type_String:
            out << m_text;
            break;
        default:
            btl::LogErr("CNVLVariant: Unable to stream out unknown type [%d]",
                        static_cast<int>(m_type));
            break;
    }
}

void CNVLStatusVariant::Stream(btl::IBTLInStream& in) {
    std::uint32_t type = 0;
    in.ReadUInt(type);
    switch (type) {
        case type_Bool:
            in.ReadBool(m_value.b);
            break;
        case type_Int:
            in.ReadInt(m_value.i);
            break;
        case type_Float: {
            double value = 0;
            in.ReadDouble(value);
            m_value.f = static_cast<float>(value);
            break;
        }
        case type_Time:
            in.ReadInt64(m_value.t);
            break;
        case type_UShort:
            in.ReadUShort(m_value.us);
            break;
        case type_ULong:
            in.ReadULong(m_value.ul);
            break;
        case type_String:
            in >> m_text;
            break;
        default:
            btl::LogErr("CNVLVariant: Unable to stream out unknown type [%d]",
                        static_cast<int>(type));
            m_type = type_None;
            return;
    }
    m_type = static_cast<EDataType>(type);
}

bool CNVLStatusVariant::operator==(const CNVLStatusVariant& other) const {
    if (m_type != other.m_type) return false;
    switch (m_type) {
        case type_Bool:
            return m_value.b == other.m_value.b;
        case type_Int:
            return m_value.i == other.m_value.i;
        case type_Float:
            return m_value.f == other.m_value.f;
        case type_Time:
            return m_value.t == other.m_value.t;
        case type_UShort:
            return m_value.us == other.m_value.us;
        case type_ULong:
            return m_value.ul == other.m_value.ul;
        case type_String:
            return m_text == other.m_text;
        default:
            return true;
    }
}

}  // namespace nvlstatus
