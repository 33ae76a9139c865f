#pragma once

// The fault-tolerance settings of a handler: whether the installation runs as a fault-tolerant
// pair (and which side this server is), the partner's and this server's fault-tolerance host
// names, and the handler's slice of the pipe port range with the address of each pipe.
//
// Read from the registry when the handler object is made; the slice comes from the handler's
// configuration item when the handler initialises. Registry values that cannot be read keep
// their defaults. Threads: the handler's event-loop thread.

#include <Brantel/BTLIpcAddress.h>
#include <PlexaroCore/ConfigItems.h>

#include <cstdint>
#include <string>

namespace nvlhand::impl {

class CHandlerFtolSettings {
public:
    CHandlerFtolSettings() { ReadSettings(); }

    void ReadSettings();
    // Takes the handler's slice (properties FtolBasePort and FtolAllocatedPorts). A slice that
    // leaves the allowed range is logged fatally and used all the same.
    void ApplyPipePorts(const nvlcfg::CHandler& handler);
    // The TCP address of pipe `index`; false when the handler has no such pipe.
    bool GetPipeAddress(btl::BTLIpcAddress& address, std::int32_t index) const;

    bool IsFaultTolerant() const { return m_faultTolerant; }
    bool IsPrimary() const { return m_primary; }
    const std::string& GetPartner() const { return m_partner; }
    const std::string& GetNetwork() const { return m_network; }
    std::uint32_t GetTimeoutSeconds() const { return m_timeout_s; }
    bool IsComponentFailover() const { return m_componentFailover; }
    std::int32_t GetFirstPipePort() const { return m_firstPipePort; }
    std::int32_t GetLastPipePort() const { return m_lastPipePort; }
    std::int32_t GetHandlerFirstPort() const { return m_handlerFirstPort; }
    std::int32_t GetHandlerPortCount() const { return m_handlerPortCount; }

private:
    bool m_faultTolerant = false;
    bool m_primary = false;
    std::string m_partner;
    std::string m_network;
    std::int32_t m_firstPipePort = 0;
    std::int32_t m_lastPipePort = 0;
    std::int32_t m_handlerFirstPort = 0;
    std::int32_t m_handlerPortCount = 0;
    std::uint32_t m_timeout_s = 0;
    bool m_componentFailover = false;
};

}  // namespace nvlhand::impl
