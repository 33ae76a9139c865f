#pragma once

// The 128-bit key that enciphers the bodies of "Audit.aff". It lives in the binary registry
// value "AuditCipherKey" under the Configuration Server's key (16 bytes: four 32-bit words,
// each little-endian); without that value the built-in key below is used. The audit reader
// reads the same value. The key is never logged.

#include <array>
#include <cstdint>

namespace auditsrv {

using AuditCipherKey = std::array<std::uint32_t, 4>;

// The registry value that holds the key.
inline constexpr const char* c_auditCipherKeyValue = "AuditCipherKey";

// The key used when the registry holds none.
AuditCipherKey GetBuiltInAuditCipherKey();

// The key from the registry, or the built-in key when the value is missing. A value of the
// wrong size is logged (its length only) and the built-in key is used.
AuditCipherKey ReadAuditCipherKey();

}  // namespace auditsrv
