#include "RegistrySnapshot.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroConst/NvlConst.h>

#include <sys/utsname.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr size_t c_maxNameChars = 255;
constexpr size_t c_maxDataBytes = 1000;

void AppendValue(std::string& out, const std::string& name, const std::string& text) {
    out += "\r\n   " + name + " = " + text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The text of one value; false when the value is too large for the listing.
bool ValueText(const btl::BTLRegistryKey& key, const std::string& name, std::string& text) {
    std::string s;
    uint32_t dword = 0;
    uint64_t qword = 0;
    std::vector<unsigned char> bytes;
    std::vector<std::string> multi;
    if (key.ReadString(s, name)) {
        if (s.size() + 1 > c_maxDataBytes) return false;
        text = Quoted(s);
    } else if (key.ReadDWORD(dword, name)) {
        btl::FormatString(text, "DWORD: %d (0x%x)", static_cast<int>(dword), dword);
    } else if (key.ReadBinary(bytes, name)) {
        if (bytes.size() > c_maxDataBytes) return false;
        text = "Binary Data";
    } else if (key.ReadQWORD(qword, name)) {
        btl::FormatString(text, "Type %d, length %d", 11, 8);
    } else if (key.ReadMultiString(multi, name)) {
        size_t length = 1;
        for (const std::string& m : multi) length += m.size() + 1;
        if (length > c_maxDataBytes) return false;
        btl::FormatString(text, "Type %d, length %d", 7, static_cast<int>(length));
    } else {
        btl::FormatString(text, "Type %d, length %d", 0, 0);
    }
    return true;
}

}  // namespace

void DumpRegistryKey(std::string& out, const std::string& title, const std::string& keyPath,
                     bool subkeys) {
    std::unique_ptr<btl::BTLRegistryKey> key;
    try {
        key = std::make_unique<btl::BTLRegistryKey>(btl::HKEY_LOCAL_MACHINE, keyPath);
    } catch (const btl::RegException&) {
        std::string error;
        btl::GetWin32ErrorString(ENOENT, error);
        btl::LogWarn("Failed to open registry key [%s]. [%d] %s.", keyPath.c_str(), ENOENT,
                     error.c_str());
        return;
    }
    out += title + " Registry:";
    for (const std::string& name : key->GetValueNames()) {
        std::string text;
        if (name.size() > c_maxNameChars || !ValueText(*key, name, text)) {
            std::string error;
            btl::GetWin32ErrorString(EOVERFLOW, error);
            btl::LogWarn("Failed to enumerate registry key [%s]. [%d] %s", keyPath.c_str(),
                         EOVERFLOW, error.c_str());
            break;
        }
        AppendValue(out, name, text);
    }
    out += "\r\n\r\n";
    if (!subkeys) return;
    for (const std::string& subkey : key->GetSubkeyNames()) {
        const std::string path = keyPath + "\\" + subkey;
        try {
            btl::BTLRegistryKey probe(*key, subkey);
        } catch (const btl::RegException&) {
            btl::LogWarn("Failed to open registry key [%s].", path.c_str());
            continue;
        }
        DumpRegistryKey(out, title + "\\" + subkey, path, true);
    }
}

std::string DumpSystemIdentity() {
    std::string out = "System Registry:";
    utsname names{};
    if (uname(&names) == 0) {
        AppendValue(out, "sysname", Quoted(names.sysname));
        AppendValue(out, "nodename", Quoted(names.nodename));
        AppendValue(out, "release", Quoted(names.release));
        AppendValue(out, "version", Quoted(names.version));
        AppendValue(out, "machine", Quoted(names.machine));
    }
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        AppendValue(out, line.substr(0, equals), Quoted(value));
    }
    return out + "\r\n\r\n";
}

void LogRegistrySnapshot() {
    const std::string system = DumpSystemIdentity();
    btl::LogInfo("%s", system.c_str());
    std::string product;
    DumpRegistryKey(product, nvlconst::GetProductName(), nvlconst::GetBaseRegKey(), true);
    if (!product.empty()) btl::LogInfo("%s", product.c_str());
}
