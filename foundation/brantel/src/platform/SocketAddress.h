#pragma once

// Name resolution for the TCP transport.

#include <netinet/in.h>

#include <string>

namespace btl::platform {

// Fills `out` (zeroed first, family AF_INET) from a transport address's host and port texts.
// Port: leading decimal digits give the number (above 65535 fails); any other text is looked up
// as a service name for TCP. Host: empty gives 0.0.0.0; a text starting with a digit must be a
// numeric IPv4 address; anything else is resolved by name and its first IPv4 address used.
// false when the port or the host cannot be resolved.
bool ResolveIPv4(const std::string& host, const std::string& port, sockaddr_in& out);

}  // namespace btl::platform
