#pragma once

// The fault-tolerance settings of the System Manager key.

#include <cstdint>
#include <string>

struct CFtolRegConfig {
    bool enabled = false;
    bool isPrimary = true;
    std::string partner;
    uint32_t pingTimeout_s = 30;
    std::string port = "9405";
    std::string network;
    bool componentFailover = false;

    // Resets every field but the partner to its default and reads the registry; false (fields
    // at their defaults) when the key cannot be opened.
    bool Read();
    // "Enabled=%c IsPrimary=%c Partner=%s".
    std::string ToText() const;
};
