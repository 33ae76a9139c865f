#include "platform/SocketAddress.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace btl::platform {
namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The first IPv4 address getaddrinfo gives for `node` and `service`.
bool Lookup(const char* node, const char* service, int flags, sockaddr_in& found) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    if (getaddrinfo(node, service, &hints, &list) != 0 || list == nullptr) return false;
    bool ok = false;
    for (const addrinfo* it = list; it != nullptr; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
            std::memcpy(&found, it->ai_addr, sizeof found);
            ok = true;
            break;
        }
    }
    freeaddrinfo(list);
    return ok;
}

bool ResolvePort(const std::string& port, in_port_t& out) {
    if (!port.empty() && IsDigit(port[0])) {
        unsigned long value = 0;
        for (size_t i = 0; i < port.size() && IsDigit(port[i]); ++i) {
            value = value * 10 + static_cast<unsigned long>(port[i] - '0');
            if (value > 65535) return false;
        }
        out = htons(static_cast<uint16_t>(value));
        return true;
    }
    sockaddr_in found{};
    if (port.empty() || !Lookup(nullptr, port.c_str(), AI_PASSIVE, found)) return false;
    out = found.sin_port;
    return true;
}

bool ResolveHost(const std::string& host, in_addr& out) {
    if (host.empty()) {
        out.s_addr = htonl(INADDR_ANY);
        return true;
    }
    sockaddr_in found{};
    const int flags = IsDigit(host[0]) ? AI_NUMERICHOST : 0;
    if (!Lookup(host.c_str(), nullptr, flags, found)) return false;
    out = found.sin_addr;
    return true;
}

}  // namespace

bool ResolveIPv4(const std::string& host, const std::string& port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    return ResolvePort(port, out.sin_port) && ResolveHost(host, out.sin_addr);
}

}  // namespace btl::platform
