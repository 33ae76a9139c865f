// Typed registry reads and writes with their traces.
#include <cstdio>

#include "Brantel/BTLProcessUtils.h"
#include "Brantel/BTLRegistryKey.h"
#include "Brantel/BTLStringUtils.h"
#include "platform/RegistryHandle.h"

namespace btl {

using platform::AppendTrace;

namespace {

std::string LittleEndian(uint64_t value, size_t bytes) {
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return data;
}

uint64_t FromLittleEndian(const std::string& data) {
    uint64_t value = 0;
    for (size_t i = data.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// The bytes of a binary read trace: "%02X" each, a blank before every fourth byte and a line
// break before every sixteenth, and a final line break unless the last line is full.
void AppendBinaryReadTrace(std::string& trace, const std::string& data) {
    char hex[3];
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 16 == 0) {
            trace += "\r\n";
        } else if (i > 0 && i % 4 == 0) {
            trace += ' ';
        }
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(data[i]));
        trace += hex;
    }
    if (data.size() % 16 != 0) trace += "\r\n";
}

}  // namespace

bool BTLRegistryKey::ReadDWORD(uint32_t& value, const std::string& name, std::string* trace) const {
    uint32_t type = 0;
    std::string data;
    if (Query(name, type, data) && type == platform::kRegDword && data.size() == 4) {
        value = static_cast<uint32_t>(FromLittleEndian(data));
        AppendTrace(trace, "\r\n%s = %d", name.c_str(), static_cast<int>(value));
        return true;
    }
    AppendTrace(trace, "\r\n%s = %d (default)", name.c_str(), static_cast<int>(value));
    return false;
}

bool BTLRegistryKey::ReadInt(int& value, const std::string& name, std::string* trace) const {
    uint32_t number = static_cast<uint32_t>(value);
    const bool found = ReadDWORD(number, name, trace);
    value = static_cast<int>(number);
    return found;
}

bool BTLRegistryKey::ReadBool(bool& value, const std::string& name, std::string* trace) const {
    uint32_t number = value ? 1 : 0;
    const bool found = ReadDWORD(number, name, trace);
    value = number != 0;
    return found;
}

bool BTLRegistryKey::ReadBOOL(int& value, const std::string& name, std::string* trace) const {
    uint32_t number = value != 0 ? 1 : 0;
    const bool found = ReadDWORD(number, name, trace);
    value = number != 0 ? 1 : 0;
    return found;
}

bool BTLRegistryKey::ReadQWORD(uint64_t& value, const std::string& name, std::string* trace) const {
    uint32_t type = 0;
    std::string data;
    if (Query(name, type, data) && type == platform::kRegQword && data.size() == 8) {
        value = FromLittleEndian(data);
        AppendTrace(trace, "\r\n%s = %lld", name.c_str(), static_cast<long long>(value));
        return true;
    }
    AppendTrace(trace, "\r\n%s = %lld (default)", name.c_str(), static_cast<long long>(value));
    return false;
}

bool BTLRegistryKey::ReadString(std::string& value, const std::string& name,
                                std::string* trace) const {
    uint32_t type = 0;
    std::string data;
    if (Query(name, type, data) && type == platform::kRegSz && !data.empty()) {
        // The stored text less its terminating NUL.
        if (data.front() == '\0') {
            value.clear();
        } else {
            value.assign(data, 0, data.size() - 1);
        }
        AppendTrace(trace, "\r\n%s = %s", name.c_str(), value.c_str());
        return true;
    }
    AppendTrace(trace, "\r\n%s = %s (default)", name.c_str(), value.c_str());
    return false;
}

bool BTLRegistryKey::ReadMultiString(std::vector<std::string>& values, const std::string& name,
                                     std::string* trace) const {
    uint32_t type = 0;
    std::string data;
    if (!Query(name, type, data) || type != platform::kRegMultiSz || data.empty()) {
        AppendTrace(trace, "\r\n%s taking default value\r\n", name.c_str());
        return false;
    }
    values.clear();
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t nul = data.find('\0', pos);
        if (nul == std::string::npos) break;
        if (!values.empty() && nul == pos) break;  // an empty text after the first ends the list
        values.emplace_back(data, pos, nul - pos);
        pos = nul + 1;
    }
    if (trace != nullptr) {
        AppendTrace(trace, "\r\n%s = {\r\n", name.c_str());
        for (const std::string& text : values) *trace += text + "\r\n";
        *trace += "}\r\n";
    }
    return true;
}

bool BTLRegistryKey::ReadBinary(std::vector<unsigned char>& bytes, const std::string& name,
                                std::string* trace) const {
    uint32_t type = 0;
    std::string data;
    if (!Query(name, type, data) || type != platform::kRegBinary) {
        AppendTrace(trace, "\r\n%s taking default value\r\n", name.c_str());
        return false;
    }
    bytes.assign(data.begin(), data.end());
    if (trace != nullptr) {
        AppendTrace(trace, "\r\n%s = {\r\n", name.c_str());
        AppendBinaryReadTrace(*trace, data);
        *trace += "}\r\n";
    }
    return true;
}

void BTLRegistryKey::WriteDWORD(uint32_t value, const std::string& name, std::string* trace) {
    SetValue(name, platform::kRegDword, LittleEndian(value, 4));
    AppendTrace(trace, "\r\nWrote %d to %s", static_cast<int>(value), name.c_str());
}

void BTLRegistryKey::WriteBool(int value, const std::string& name, std::string* trace) {
    WriteDWORD(value != 0 ? 1 : 0, name, trace);
}

void BTLRegistryKey::WriteQWORD(uint64_t value, const std::string& name, std::string* trace) {
    SetValue(name, platform::kRegQword, LittleEndian(value, 8));
    AppendTrace(trace, "\r\nWrote %lld to %s", static_cast<long long>(value), name.c_str());
}

void BTLRegistryKey::WriteString(const std::string& value, const std::string& name,
                                 std::string* trace) {
    std::string data = value;
    data += '\0';
    SetValue(name, platform::kRegSz, std::move(data));
    AppendTrace(trace, "\r\nWrote %s to %s", value.c_str(), name.c_str());
}

void BTLRegistryKey::WriteMultiString(const std::vector<std::string>& values,
                                      const std::string& name, std::string* trace) {
    std::string data;
    for (const std::string& text : values) {
        data += text;
        data += '\0';
    }
    if (values.empty()) data += '\0';
    data += '\0';
    SetValue(name, platform::kRegMultiSz, std::move(data));
    if (trace != nullptr) {
        AppendTrace(trace, "\r\nWrote to %s: {", name.c_str());
        for (const std::string& text : values) *trace += text + "\r\n";
        *trace += "}\r\n";
    }
}

void BTLRegistryKey::WriteBinary(const std::vector<unsigned char>& bytes, const std::string& name,
                                 std::string* trace) {
    if (bytes.empty()) throw RegCantWriteException(name);
    SetValue(name, platform::kRegBinary, std::string(bytes.begin(), bytes.end()));
    if (trace != nullptr) {
        AppendTrace(trace, "\r\nWrote to %s: {\r\n", name.c_str());
        FormatHexDump(*trace, bytes.data(), bytes.size(), 16, 16);
        *trace += "}\r\n";
    }
}

}  // namespace btl
