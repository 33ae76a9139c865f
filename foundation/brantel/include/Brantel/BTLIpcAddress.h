#pragma once

// The name of one endpoint of the inter-process transport: a protocol, a host and a port,
// written as "protocol:host:port" (for example "tcp:localhost:9400" or "lx:localhost:kdep5").
// The protocol picks the transport; host and port name the endpoint within it. A small value
// type: it parses the text, keeps the three parts and formats them for log lines.

#include <string>

#include "Brantel/BTLString.h"

namespace btl {

class BTLIpcAddress {
public:
    enum EProtocol {
        eProtocolTcp = 0,      // TCP sockets
        eProtocolShmem = 1,    // shared memory
        eProtocolLx = 2,       // the local channel
        eProtocolInvalid = 3,  // no address
    };

    // An invalid address with empty host and port.
    BTLIpcAddress();
    // Takes the three parts as they are, without validation.
    BTLIpcAddress(EProtocol protocol, const BTLString& host, const BTLString& port);
    // Parses `text` (empty host not allowed); the address stays invalid when parsing fails.
    explicit BTLIpcAddress(const std::string& text);
    BTLIpcAddress(const BTLIpcAddress&) = default;
    BTLIpcAddress& operator=(const BTLIpcAddress&) = default;
    ~BTLIpcAddress() = default;

    EProtocol GetProtocol() const { return m_protocol; }
    bool IsInvalid() const { return m_protocol == eProtocolInvalid; }
    const BTLString& GetHost() const { return m_host; }
    const BTLString& GetPort() const { return m_port; }

    // "tcp", "shmem", "lx"; empty for an invalid address.
    BTLString GetProtocolShortString() const;
    // "Sockets", "Shared memory", "Lx"; "Unknown!" for an invalid address.
    BTLString GetProtocolAsString() const;
    // GetProtocolAsString, "-", host, ":", port, e.g. "Sockets-localhost:9400". For log lines.
    BTLString ToString() const;

    // Parses "protocol:host:port". Fields are split at every ':' with empty fields kept and
    // nothing trimmed; the protocol is matched without regard to case; host and port keep
    // theirs. Fails on an unknown protocol, a fourth field, an empty port, or an empty host
    // (unless the protocol is TCP and `allowEmptyTcpHost` is set: "tcp::9400" then names every
    // local interface). On success assigns `target` and returns true; on failure returns false
    // and leaves `target` as it was. Logs nothing, throws nothing but allocation failures.
    static bool ParseProtocolAddress(const std::string& text, BTLIpcAddress& target,
                                     bool allowEmptyTcpHost);

private:
    EProtocol m_protocol;
    BTLString m_host;
    BTLString m_port;
};

}  // namespace btl
