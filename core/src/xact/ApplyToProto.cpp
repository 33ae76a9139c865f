// The text form of a transaction for the protocol log.

#include <PlexaroCore/DataXact.h>

#include <algorithm>
#include <string>

namespace nvldata {

namespace {

// Entities nest at most five deep in a valid transaction; the indentation stops deeper than
// this, so that a damaged transaction's text grows with its size, not with its square.
constexpr std::size_t c_maxIndentLevels = 8;

void AppendField(std::string& out, std::uint64_t fieldId, std::uint64_t layer) {
    out += " fid ";
    out += std::to_string(fieldId);
    out += " lid ";
    out += std::to_string(layer);
}

}  // namespace

const char* GetReprHintLabel(std::int32_t hint) {
    switch (hint) {
        case CValue::orh_ASCII:
            return " (ASCII)";
        case CValue::orh_TraditionalChinese:
            return " (QUTEX/ISO 2022 Traditional Chinese)";
        case CValue::orh_Japanese:
            return " (QUTEX/ISO 2022 Japanese)";
        case CValue::orh_Unicode:
            return " (Unicode)";
        default:
            return " (unknown ORH)";
    }
}

void ApplyToProto::OnApplyBegin() {
    m_out += "<xact>";
}

void ApplyToProto::OnApplyEnd() {
    m_out += "</xact>";
}

void ApplyToProto::Open(const char* tag, CDataXact::Entity entity, const std::string& name) {
    m_out += "\r\n";
    m_out.append(4 * std::min(m_open.size(), c_maxIndentLevels), ' ');
    const char* entityName = CDataXact::GetEntityName(entity);
    m_out += tag;
    m_out += entityName;
    m_out += ' ';
    m_out += name;
    m_out += '>';
    m_open.push_back(entityName);
}

void ApplyToProto::OnBeginAdd(CDataXact::Entity entity, const std::string& name) {
    Open("<Add ", entity, name);
}

void ApplyToProto::OnBeginEditById(CDataXact::Entity entity, std::int32_t id) {
    Open("<Edit ", entity, std::to_string(id));
}

void ApplyToProto::OnBeginEditByName(CDataXact::Entity entity, const std::string& name) {
    Open("<Edit ", entity, name);
}

void ApplyToProto::OnEndEdit() {
    if (m_open.empty()) return;
    m_out += "</";
    m_out += m_open.back();
    m_out += '>';
    m_open.pop_back();
}

void ApplyToProto::OnEditPropertyArray(std::uint32_t propertyId, const std::vector<std::int32_t>&) {
    m_out += " pid " + std::to_string(propertyId) + " = array ";
}

void ApplyToProto::OnEditPropertyString(std::uint32_t propertyId, const std::string& value) {
    m_out += " pid " + std::to_string(propertyId) + " = \"";
    m_out += value;
    m_out += "\" ";
}

void ApplyToProto::OnEditPropertyBool(std::uint32_t propertyId, bool value) {
    m_out += " pid " + std::to_string(propertyId) + (value ? " = true " : " = false ");
}

void ApplyToProto::OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) {
    m_out += " pid " + std::to_string(propertyId) + " = " + std::to_string(value) + " ";
}

void ApplyToProto::OnEditPropertyNull(std::uint32_t propertyId) {
    m_out += " pid " + std::to_string(propertyId) + " = null ";
}

void ApplyToProto::OnRemove(CDataXact::Entity entity, const std::string& name) {
    m_out += " Remove ";
    m_out += CDataXact::GetEntityName(entity);
    m_out += " \"";
    m_out += name;
    m_out += "\" ";
}

void ApplyToProto::OnUpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue* value) {
    AppendField(m_out, fieldId, layer);
    m_out += " = \"";
    if (value != nullptr) m_out += value->GetRawString();
    m_out += '"';
    if (value != nullptr && value->GetType() == CValue::type_String)
        m_out += GetReprHintLabel(value->GetOrigReprHint());
}

void ApplyToProto::OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer,
                                        const std::string& text, std::uint64_t offset, std::int64_t,
                                        CValue::EOrigReprHint hint) {
    AppendField(m_out, fieldId, layer);
    m_out += " [offset " + std::to_string(offset) + "] = \"";
    m_out += text;
    m_out += '"';
    m_out += GetReprHintLabel(hint);
}

void ApplyToProto::OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer,
                                    std::uint32_t address, std::uint32_t id) {
    AppendField(m_out, fieldId, layer);
    // Printed as signed 32-bit numbers, as every other number of the trace.
    m_out += " [post user address] = " + std::to_string(static_cast<std::int32_t>(address)) +
             ", [post user id] = " + std::to_string(static_cast<std::int32_t>(id));
}

void ApplyToProto::OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) {
    AppendField(m_out, fieldId, layer);
    m_out += " [ Reset post user ]";
}

void ApplyToProto::OnBeginChunk(const std::int32_t* first, const std::int32_t* last) {
    m_out += " CHUNK [";
    for (const std::int32_t* id = first; id != nullptr && id < last; ++id) {
        if (id != first) m_out += '+';
        m_out += std::to_string(*id);
    }
    m_out += "] {";
}

void ApplyToProto::OnEndChunk() {
    m_out += " }";
}

std::string GetXactTraceText(const CDataXact& xact) {
    std::string text = "[" + std::to_string(xact.GetOpsCount()) + " entries]";
    ApplyToProto proto(text);
    xact.Apply(&proto, false);
    return text;
}

}  // namespace nvldata
