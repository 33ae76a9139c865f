#include "XmlConfigStore/PrivateProperty.h"

#include <Brantel/BTLNumeric.h>
#include <Brantel/BTLStringUtils.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool ReadNumber(const std::string& text, double& value) {
    if (!btl::IsStringNumeric(text, false, false, false)) return false;
    value = btl::ConvertStringToDouble(text, false);
    return true;
}

// Truncation toward zero; a value outside the target range gives the range's lowest value,
// as the processor's truncating conversion does.
int32_t TruncateTo32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t TruncateTo64(double value) {
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

std::string Format(const char* format, long long value) {
    std::string out;
    btl::FormatString(out, format, value);
    return out;
}

std::string FormatUnsigned(unsigned long long value) {
    std::string out;
    btl::FormatString(out, "%llu", value);
    return out;
}

}  // namespace

CPrivateProperty::CPrivateProperty(const std::string& name) : m_name(name) {}
CPrivateProperty::CPrivateProperty(const CPrivateProperty& other) = default;

CPrivateProperty& CPrivateProperty::operator=(const CPrivateProperty& other) {
    if (this != &other) {
        CPrivateProperty copy(other);  // deep copy first, so a failure leaves this bag whole
        m_name.swap(copy.m_name);
        m_values.swap(copy.m_values);
        m_properties.swap(copy.m_properties);
    }
    return *this;
}

CPrivateProperty::~CPrivateProperty() = default;

void CPrivateProperty::PostParseOperations() {}
void CPrivateProperty::ResetConfigData() {}

CPrivateProperty* CPrivateProperty::GetProperty(const std::string& name) {
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &it->second;
}

const CPrivateProperty* CPrivateProperty::GetProperty(const std::string& name) const {
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &it->second;
}

CPrivateProperty& CPrivateProperty::AddProperty(const std::string& name) {
    auto it = m_properties.find(name);
    if (it == m_properties.end()) it = m_properties.emplace(name, CPrivateProperty(name)).first;
    return it->second;
}

void CPrivateProperty::Clear() {
    m_values.clear();
    m_properties.clear();
}

const CPrivateProperty* CPrivateProperty::FirstValueOwner(const char* name) const {
    const CPrivateProperty* sub = GetProperty(name);
    if (sub == nullptr || sub->m_values.empty()) return nullptr;
    return sub;
}

std::vector<std::string>& CPrivateProperty::ValuesOf(const char* name) {
    return AddProperty(name).m_values;
}

// --- Getters --------------------------------------------------------------------------------

void CPrivateProperty::GetValueFromProperty(const char* name, short& out,
                                            short defaultValue) const {
    out = defaultValue;
    double value = 0;
    if (const CPrivateProperty* sub = FirstValueOwner(name);
        sub && ReadNumber(sub->m_values[0], value))
        out = static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(TruncateTo32(value))));
}

void CPrivateProperty::GetValueFromProperty(const char* name, unsigned short& out,
                                            unsigned short defaultValue) const {
    out = defaultValue;
    double value = 0;
    if (const CPrivateProperty* sub = FirstValueOwner(name);
        sub && ReadNumber(sub->m_values[0], value))
        out = static_cast<unsigned short>(static_cast<uint64_t>(TruncateTo64(value)));
}

void CPrivateProperty::GetValueFromProperty(const char* name, int& out, int defaultValue) const {
    out = defaultValue;
    double value = 0;
    if (const CPrivateProperty* sub = FirstValueOwner(name);
        sub && ReadNumber(sub->m_values[0], value))
        out = TruncateTo32(value);
}

void CPrivateProperty::GetValueFromProperty(const char* name, unsigned int& out,
                                            unsigned int defaultValue) const {
    out = defaultValue;
    double value = 0;
    if (const CPrivateProperty* sub = FirstValueOwner(name);
        sub && ReadNumber(sub->m_values[0], value))
        out = static_cast<unsigned int>(static_cast<uint64_t>(TruncateTo64(value)));
}

void CPrivateProperty::GetValueFromProperty(const char* name, bool& out, bool defaultValue) const {
    out = defaultValue;
    const CPrivateProperty* sub = FirstValueOwner(name);
    if (sub == nullptr) return;
    std::string upper = sub->m_values[0];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "TRUE")
        out = true;
    else if (upper == "FALSE")
        out = false;
}

void CPrivateProperty::GetValueFromProperty(const char* name, std::string& out,
                                            const std::string& defaultValue) const {
    const CPrivateProperty* sub = FirstValueOwner(name);
    out = sub ? sub->m_values[0] : defaultValue;
}

void CPrivateProperty::GetValueFromProperty(const char* name, std::vector<int>& out,
                                            const std::vector<int>& defaultValue) const {
    const CPrivateProperty* sub = FirstValueOwner(name);
    if (sub == nullptr) {
        out = defaultValue;
        return;
    }
    out.clear();
    double value = 0;
    for (const std::string& text : sub->m_values)
        if (ReadNumber(text, value)) out.push_back(TruncateTo32(value));
}

void CPrivateProperty::GetValueFromProperty(const char* name, std::set<int>& out,
                                            const std::set<int>& defaultValue) const {
    const CPrivateProperty* sub = FirstValueOwner(name);
    if (sub == nullptr) {
        out = defaultValue;
        return;
    }
    out.clear();
    double value = 0;
    for (const std::string& text : sub->m_values)
        if (ReadNumber(text, value)) out.insert(TruncateTo32(value));
}

void CPrivateProperty::GetValueFromProperty(const char* name, std::vector<std::string>& out,
                                            const std::vector<std::string>& defaultValue) const {
    const CPrivateProperty* sub = GetProperty(name);
    out = sub ? sub->m_values : defaultValue;
}

void CPrivateProperty::GetValueFromProperty(const char* name, std::set<std::string>& out,
                                            const std::set<std::string>& defaultValue) const {
    const CPrivateProperty* sub = GetProperty(name);
    if (sub == nullptr) {
        out = defaultValue;
        return;
    }
    out = std::set<std::string>(sub->m_values.begin(), sub->m_values.end());
}

void CPrivateProperty::GetValueFromProperty_ValuesToString(const char* name, std::string& out,
                                                           const std::string& defaultValue) const {
    const CPrivateProperty* sub = FirstValueOwner(name);
    if (sub == nullptr) {
        out = defaultValue;
        return;
    }
    std::string joined;
    for (const std::string& piece : sub->m_values) joined += piece;
    out.swap(joined);
}

// --- Setters --------------------------------------------------------------------------------

void CPrivateProperty::SetValueToProperty(const char* name, short value) {
    ValuesOf(name).assign(1, Format("%lld", value));
}
void CPrivateProperty::SetValueToProperty(const char* name, unsigned short value) {
    ValuesOf(name).assign(1, FormatUnsigned(value));
}
void CPrivateProperty::SetValueToProperty(const char* name, int value) {
    ValuesOf(name).assign(1, Format("%lld", value));
}
void CPrivateProperty::SetValueToProperty(const char* name, unsigned int value) {
    ValuesOf(name).assign(1, FormatUnsigned(value));
}
void CPrivateProperty::SetValueToProperty(const char* name, bool value) {
    ValuesOf(name).assign(1, value ? "true" : "false");
}
void CPrivateProperty::SetValueToProperty(const char* name, const std::string& value) {
    ValuesOf(name).assign(1, value);
}
void CPrivateProperty::SetValueToProperty(const char* name, const char* value) {
    SetValueToProperty(name, std::string(value != nullptr ? value : ""));
}
void CPrivateProperty::SetValueToProperty(const char* name, const std::vector<int>& value) {
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (int v : value) texts.push_back(Format("%lld", v));
    ValuesOf(name).swap(texts);
}
void CPrivateProperty::SetValueToProperty(const char* name, const std::set<int>& value) {
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (int v : value) texts.push_back(Format("%lld", v));
    ValuesOf(name).swap(texts);
}
void CPrivateProperty::SetValueToProperty(const char* name, const std::vector<std::string>& value) {
    ValuesOf(name) = value;
}
void CPrivateProperty::SetValueToProperty(const char* name, const std::set<std::string>& value) {
    ValuesOf(name).assign(value.begin(), value.end());
}

void CPrivateProperty::SetValueToProperty_StringToValues(const char* name, const std::string& text,
                                                         int pieceLength) {
    const int64_t n = pieceLength < 1 ? 1 : pieceLength;
    std::vector<std::string> pieces;
    int64_t p = 0;
    const int64_t length = static_cast<int64_t>(text.size());
    while (length - n > p) {
        pieces.push_back(text.substr(static_cast<size_t>(p), static_cast<size_t>(n)));
        p += n;
    }
    pieces.push_back(text.substr(static_cast<size_t>(p)));
    ValuesOf(name).swap(pieces);
}

// --- XML text -------------------------------------------------------------------------------

void CPrivateProperty::IndentXML(std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 1);
    out.push_back('\t');
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out.push_back('\t');
    }
    text.swap(out);
}

std::string CPrivateProperty::GetAllValuesAsXML() const {
    std::string out;
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (i != 0) out.push_back('\n');
        out += "<value>";
        out += m_values[i];
        out += "</value>";
    }
    return out;
}

std::string CPrivateProperty::GetAllPrivatePropsAsXML() const {
    std::string out;
    bool first = true;
    for (const auto& entry : m_properties) {
        if (!first) out.push_back('\n');
        first = false;
        out += entry.second.GetThisPrivatePropsAsXML();
    }
    return out;
}

std::string CPrivateProperty::GetThisPrivatePropsAsXML() const {
    std::string out = "<property name=\"";
    out += m_name;
    out += '"';
    if (m_values.empty() && m_properties.empty()) {
        out += "/>";
    } else if (m_values.size() == 1 && m_properties.empty()) {
        out += " value=\"";
        out += m_values[0];
        out += "\"/>";
    } else {
        out += '>';
        if (!m_properties.empty()) {
            std::string inner = GetAllPrivatePropsAsXML();
            IndentXML(inner);
            out.push_back('\n');
            out += inner;
        }
        if (!m_values.empty()) {
            std::string inner = GetAllValuesAsXML();
            IndentXML(inner);
            out.push_back('\n');
            out += inner;
        }
        out += "\n</property>";
    }
    return out;
}

std::string CPrivateProperty::toXML() const {
    std::string out = GetAllPrivatePropsAsXML();
    if (!m_values.empty()) {
        if (!out.empty()) out.push_back('\n');
        out += GetAllValuesAsXML();
    }
    return out;
}
