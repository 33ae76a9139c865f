#include "HandlerFtolSettings.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

namespace nvlhand::impl {

void CHandlerFtolSettings::ReadSettings() {
    m_faultTolerant = nvlconst::GetShellDefaultFaultTolerant();
    m_primary = nvlconst::GetShellDefaultPrimary();
    m_partner.clear();
    m_network = nvlconst::GetShellDefaultFaultTolerantNetwork();
    m_timeout_s = nvlconst::GetShellDefaultFaultTolerantTimeoutSeconds();
    m_componentFailover = nvlconst::GetShellDefaultComponentFailover();
    m_firstPipePort = nvlconst::GetHandlerDefaultFirstFtolPipePort();
    m_lastPipePort = nvlconst::GetHandlerDefaultLastFtolPipePort();
    try {
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        shell.ReadBool(m_faultTolerant, nvlconst::GetShellRegValueFaultTolerant());
        shell.ReadBool(m_primary, nvlconst::GetShellRegValuePrimary());
        shell.ReadString(m_partner, nvlconst::GetShellRegValueFaultTolerantPartner());
        shell.ReadString(m_network, nvlconst::GetShellRegValueFaultTolerantNetwork());
        shell.ReadBool(m_componentFailover, nvlconst::GetShellRegValueComponentFailover());
        shell.ReadDWORD(m_timeout_s, nvlconst::GetShellRegValueFaultTolerantTimeoutSeconds());
    } catch (const std::exception&) {
        // Values not read keep their defaults.
    }
    try {
        btl::BTLRegistryKey handlers(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey());
        int value = 0;
        if (handlers.ReadInt(value, nvlconst::GetHandlerRegValueFirstFtolPipePort())) {
            m_firstPipePort = value;
        }
        if (handlers.ReadInt(value, nvlconst::GetHandlerRegValueLastFtolPipePort())) {
            m_lastPipePort = value;
        }
    } catch (const std::exception&) {
        // Values not read keep their defaults.
    }
}

void CHandlerFtolSettings::ApplyPipePorts(const nvlcfg::CHandler& handler) {
    const auto& properties = handler.Properties();
    if (!properties.IsPropertyNull(nvlcfg::CHandler::FtolAllocatedPorts)) {
        m_handlerPortCount = properties.GetPropertyLong(nvlcfg::CHandler::FtolAllocatedPorts);
    }
    const std::int32_t offset = properties.IsPropertyNull(nvlcfg::CHandler::FtolBasePort)
                                    ? 0
                                    : properties.GetPropertyLong(nvlcfg::CHandler::FtolBasePort);
    if (m_handlerPortCount == 0) return;
    m_handlerFirstPort = m_firstPipePort + offset;
    const std::int32_t last = m_handlerFirstPort + m_handlerPortCount - 1;
    if (last > m_lastPipePort) {
        btl::LogFatal(
            "Unable to use chosen fault-tolerance pipe port range (%d - %d) as it is outside the "
            "allowed range (%d to %d). Please increase the number of ports allocated in the "
            "registry or decrease the number of handlers.",
            m_handlerFirstPort, last, m_firstPipePort, m_lastPipePort);
    }
}

bool CHandlerFtolSettings::GetPipeAddress(btl::BTLIpcAddress& address, std::int32_t index) const {
    if (m_handlerFirstPort == 0 || index >= m_handlerPortCount) return false;
    const std::string& host = m_primary ? m_partner : m_network;
    address = btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, host,
                                 std::to_string(m_handlerFirstPort + index));
    return true;
}

}  // namespace nvlhand::impl
