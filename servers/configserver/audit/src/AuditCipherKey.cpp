#include "ConfigAudit/AuditCipherKey.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <algorithm>
#include <vector>

namespace auditsrv {

AuditCipherKey GetBuiltInAuditCipherKey() {
    return {0x766F725Au, 0x4165616Eu, 0x74696475u, 0x21676F4Cu};
}

AuditCipherKey ReadAuditCipherKey() {
    AuditCipherKey key = GetBuiltInAuditCipherKey();
    std::vector<unsigned char> bytes;
    try {
        btl::BTLRegistryKey serverKey(btl::HKEY_LOCAL_MACHINE,
                                      nvlconst::GetConfigServerBaseRegKey());
        if (!serverKey.ReadBinary(bytes, c_auditCipherKeyValue)) return key;
    } catch (const btl::BTLException&) {
        return key;  // no Configuration Server key: the built-in key
    }
    if (bytes.size() != 16) {
        btl::LogErr(
            "Registry value [%s] holds %zu bytes where 16 are expected; the built-in "
            "audit key is used.",
            c_auditCipherKeyValue, bytes.size());
        return key;
    }
    for (size_t word = 0; word < 4; ++word) {
        const unsigned char* p = bytes.data() + word * 4;
        key[word] = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                    std::uint32_t{p[3]} << 24;
    }
    std::fill(bytes.begin(), bytes.end(), 0);
    return key;
}

}  // namespace auditsrv
