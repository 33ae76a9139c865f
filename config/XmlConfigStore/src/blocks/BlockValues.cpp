#include "BlockValues.h"

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLStringUtils.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"

namespace xcfgblock {

namespace {

void EscapeValues(CPrivateProperty& bag, const char* name) {
    for (std::string& value : bag.GetProperty(name)->Values()) value = btl::EscapeXMLChars(value);
}

// The number a node name carries after `prefix`, or false when the rest is not plain digits
// or does not fit.
bool NameNumber(const std::string& name, const std::string& prefix, uint64_t& number) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.size() - prefix.size() > 18) return false;
    number = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return true;
}

}  // namespace

void SetText(CPrivateProperty& bag, const char* name, const std::string& text) {
    bag.SetValueToProperty(name, btl::EscapeXMLChars(text));
}

void SetTexts(CPrivateProperty& bag, const char* name, const std::vector<std::string>& texts) {
    bag.SetValueToProperty(name, texts);
    EscapeValues(bag, name);
}

void SetPieces(CPrivateProperty& bag, const char* name, const std::string& text) {
    bag.SetValueToProperty_StringToValues(name, text, kPieceLength);
    EscapeValues(bag, name);
}

void SetChecksummed(CPrivateProperty& bag, const char* name, const std::string& text) {
    std::string stored = text;
    btl::AppendChecksum(stored);
    SetText(bag, name, stored);
}

void SetChecksummedPieces(CPrivateProperty& bag, const char* name, const std::string& text) {
    std::string stored = text;
    btl::AppendChecksum(stored);
    SetPieces(bag, name, stored);
}

void GetChecksummed(const CPrivateProperty& bag, const char* name, std::string& out,
                    const char* detail) {
    std::string empty;
    btl::AppendChecksum(empty);
    std::string stored;
    bag.GetValueFromProperty_ValuesToString(name, stored, empty);
    if (!btl::ValidateChecksum(stored)) throw CPrivatePropertyValidationException(detail);
    btl::RemoveChecksum(stored, out);
}

std::vector<const CPrivateProperty*> NumberedNodes(const CPrivateProperty& parent,
                                                   const std::string& prefix) {
    struct Entry {
        bool unnumbered;
        uint64_t number;
        const CPrivateProperty* node;
    };
    std::vector<Entry> entries;
    for (const auto& [name, node] : parent.Properties()) {
        uint64_t number = 0;
        const bool numbered = NameNumber(name, prefix, number);
        entries.push_back({!numbered, numbered ? number : 0, &node});
    }
    // Stable: equal numbers ("7", "07") and unnumbered names keep the byte-wise map order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.unnumbered, a.number) < std::tie(b.unnumbered, b.number);
    });
    std::vector<const CPrivateProperty*> nodes;
    nodes.reserve(entries.size());
    for (const Entry& entry : entries) nodes.push_back(entry.node);
    return nodes;
}

}  // namespace xcfgblock
