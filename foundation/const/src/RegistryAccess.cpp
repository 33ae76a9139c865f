#include "RegistryAccess.h"

#include <exception>

#include "Brantel/BTLRegistryKey.h"

namespace nvlconst::detail {

namespace {

template <class Read>
void ReadFromKey(const std::string& keyPath, Read read) {
    try {
        const btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, keyPath, false, false);
        read(key);
    } catch (const std::exception&) {
        // A key that cannot be opened leaves the default, silently.
    }
}

}  // namespace

void ReadMachineString(const std::string& keyPath, const std::string& name, std::string& value) {
    ReadFromKey(keyPath, [&](const btl::BTLRegistryKey& key) { key.ReadString(value, name); });
}

void ReadMachineBool(const std::string& keyPath, const std::string& name, bool& value) {
    ReadFromKey(keyPath, [&](const btl::BTLRegistryKey& key) { key.ReadBool(value, name); });
}

}  // namespace nvlconst::detail
