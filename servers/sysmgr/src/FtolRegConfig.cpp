#include "FtolRegConfig.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

bool CFtolRegConfig::Read() {
    enabled = false;
    isPrimary = true;
    pingTimeout_s = 30;
    port = "9405";
    network.clear();
    componentFailover = false;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        uint32_t number = enabled;
        if (key.ReadDWORD(number, "FaultTolerant")) enabled = number != 0;
        number = isPrimary;
        if (key.ReadDWORD(number, "FaultTolerantPrimary")) isPrimary = number != 0;
        key.ReadString(partner, "FaultTolerantPartner");
        key.ReadDWORD(pingTimeout_s, "FaultTolerantTimeoutSeconds");
        key.ReadString(port, "FaultTolerantPort");
        key.ReadString(network, "FaultTolerantNetwork");
        number = componentFailover;
        if (key.ReadDWORD(number, "IsComponentFailoverEnabled")) componentFailover = number != 0;
        return true;
    } catch (const btl::RegException&) {
        return false;
    }
}

std::string CFtolRegConfig::ToText() const {
    return std::string("Enabled=") + (enabled ? 'Y' : 'N') +
           " IsPrimary=" + (isPrimary ? 'Y' : 'N') + " Partner=" + partner;
}
