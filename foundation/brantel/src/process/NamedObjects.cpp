#include "Brantel/BTLNamedObjects.h"

#include <unistd.h>

#include <cstdio>

namespace btl {
namespace {

std::string Entry(BTLNamedKind kind, const char* name) {
    std::string entry = NamedObjectPrefix();
    entry += static_cast<char>(kind);
    entry += '.';
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (plain) {
            entry += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            entry += hex;
        }
    }
    return entry;
}

}  // namespace

std::string NamedObjectPrefix() {
    return "plexaro." + std::to_string(static_cast<unsigned>(getuid())) + ".";
}

std::string NamedObjectShmName(BTLNamedKind kind, const char* name) {
    return "/" + Entry(kind, name);
}

std::string NamedObjectPath(BTLNamedKind kind, const char* name) {
    return "/dev/shm/" + Entry(kind, name);
}

}  // namespace btl
