// Lists stored as numbered values: element i of list N is the value N<i> (zero-based) or
// N<i+1>.
#include "Brantel/BTLRegistryKey.h"
#include "Brantel/BTLStringUtils.h"

namespace btl {

namespace {

// The value that marks "no element" in a numeric list: a stored all-ones number also ends it.
constexpr uint32_t kMissingNumber = 0xFFFFFFFF;

std::string NumberedName(const std::string& name, int number) {
    std::string numbered;
    FormatString(numbered, "%s%d", name.c_str(), number);
    return numbered;
}

// Reads numbered DWORD values until the first missing one, appending convert(value).
template <typename Container, typename Convert>
size_t ReadNumberList(const BTLRegistryKey& key, Container& values, const std::string& name,
                      size_t maxCount, bool zeroBased, std::string* trace, Convert convert) {
    size_t count = 0;
    for (int n = zeroBased ? 0 : 1;; ++n) {
        uint32_t element = kMissingNumber;
        key.ReadDWORD(element, NumberedName(name, n), trace);
        if (element == kMissingNumber) break;
        values.push_back(convert(element));
        if (++count == maxCount) break;
    }
    return count;
}

template <typename Container, typename Convert>
void WriteNumberList(BTLRegistryKey& key, const Container& values, const std::string& name,
                     bool zeroBased, std::string* trace, Convert convert) {
    int n = zeroBased ? 0 : 1;
    for (const auto& element : values)
        key.WriteDWORD(convert(element), NumberedName(name, n++), trace);
}

}  // namespace

size_t BTLRegistryKey::ReadDWORDVector(std::vector<uint32_t>& values, const std::string& name,
                                       size_t maxCount, bool zeroBased, std::string* trace) const {
    return ReadNumberList(*this, values, name, maxCount, zeroBased, trace,
                          [](uint32_t v) { return v; });
}

size_t BTLRegistryKey::ReadIntVector(std::vector<int>& values, const std::string& name,
                                     size_t maxCount, bool zeroBased, std::string* trace) const {
    return ReadNumberList(*this, values, name, maxCount, zeroBased, trace,
                          [](uint32_t v) { return static_cast<int>(v); });
}

size_t BTLRegistryKey::ReadBOOLVector(std::vector<int>& values, const std::string& name,
                                      size_t maxCount, bool zeroBased, std::string* trace) const {
    return ReadNumberList(*this, values, name, maxCount, zeroBased, trace,
                          [](uint32_t v) { return v != 0 ? 1 : 0; });
}

size_t BTLRegistryKey::ReadBoolDeque(std::deque<bool>& values, const std::string& name,
                                     size_t maxCount, bool zeroBased, std::string* trace) const {
    return ReadNumberList(*this, values, name, maxCount, zeroBased, trace,
                          [](uint32_t v) { return v != 0; });
}

size_t BTLRegistryKey::ReadStringVector(std::vector<std::string>& values, const std::string& name,
                                        size_t maxCount, bool zeroBased, std::string* trace) const {
    size_t count = 0;
    for (int n = zeroBased ? 0 : 1;; ++n) {
        std::string element;
        ReadString(element, NumberedName(name, n), trace);
        if (element.empty()) break;
        values.push_back(std::move(element));
        if (++count == maxCount) break;
    }
    return count;
}

void BTLRegistryKey::WriteDWORDVector(const std::vector<uint32_t>& values, const std::string& name,
                                      bool zeroBased, std::string* trace) {
    WriteNumberList(*this, values, name, zeroBased, trace, [](uint32_t v) { return v; });
}

void BTLRegistryKey::WriteIntVector(const std::vector<int>& values, const std::string& name,
                                    bool zeroBased, std::string* trace) {
    WriteNumberList(*this, values, name, zeroBased, trace,
                    [](int v) { return static_cast<uint32_t>(v); });
}

void BTLRegistryKey::WriteBOOLVector(const std::vector<int>& values, const std::string& name,
                                     bool zeroBased, std::string* trace) {
    WriteNumberList(*this, values, name, zeroBased, trace, [](int v) { return v != 0 ? 1u : 0u; });
}

void BTLRegistryKey::WriteBoolDeque(const std::deque<bool>& values, const std::string& name,
                                    bool zeroBased, std::string* trace) {
    WriteNumberList(*this, values, name, zeroBased, trace, [](bool v) { return v ? 1u : 0u; });
}

void BTLRegistryKey::WriteStringVector(const std::vector<std::string>& values,
                                       const std::string& name, bool zeroBased,
                                       std::string* trace) {
    int n = zeroBased ? 0 : 1;
    for (const std::string& element : values) WriteString(element, NumberedName(name, n++), trace);
}

}  // namespace btl
