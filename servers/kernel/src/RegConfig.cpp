#include "RegConfig.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

bool CRegConfig::Load() {
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey());
        key.ReadBool(m_protocolLogging, nvlconst::GetKernelRegValueLogProto());
        key.ReadBool(m_debugLogging, nvlconst::GetKernelRegValueLogDebug());
        key.ReadString(m_strategy, "Strategy");
        for (uint32_t i = 0; i < c_queueSizeCount; ++i) {
            key.ReadDWORD(m_queueSizes[i], nvlconst::GetKernelRegValueMsgDriverQueueSize(
                                               static_cast<nvlconst::EKernelEpType>(i)));
            if (m_queueSizes[i] == 0) m_queueSizes[i] = c_defaultQueueSize;
        }
        key.ReadBool(m_metricsEnabled, "MetricsEnabled");
        m_ovrelMode = nvlconst::IsNuvolarOvrel();
        return true;
    } catch (const btl::RegException&) {
        return false;
    }
}
