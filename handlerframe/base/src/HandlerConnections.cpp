// The handler's links and their per-tick work.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/LoggingProc.h>

#include "HandlerBaseImpl.h"
#include "OvrelSupport.h"

namespace nvlhand::impl {

namespace {

constexpr unsigned int kRetryPeriod_ms = 10000;

}  // namespace

void CHandlerBaseImpl::ConnectConfig() {
    std::string address = nvlconst::GetConfigServerDefaultServerAddress();
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey());
        std::string configured;
        if (key.ReadString(configured, nvlconst::GetConfigServerRegValueServerAddress())) {
            address = configured;
        }
    } catch (const std::exception&) {
        // No key: the default address stands.
    }
    btl::BTLIpcAddress parsed;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(address, parsed, false)) {
        btl::LogFatal("ConfigServer address [%s] is invalid", address.c_str());
        return;
    }
    m_configConnector.reset();
    m_configConnector = std::make_unique<TClientConnector<CConfigEP>>(
        "ConfigServer", &m_evtMgr, parsed, this, nullptr, kRetryPeriod_ms);
}

void CHandlerBaseImpl::ConnectOther() {
    // The Kernel links join here as their endpoints are built.
    const std::string auditAddress = nvlconst::GetAuditServerClientIPC();
    btl::BTLIpcAddress audit;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(auditAddress, audit, false)) {
        btl::LogFatal("Kernel-Audit address [%s] is invalid", auditAddress.c_str());
        return;
    }
    m_auditConnector = std::make_unique<nvlaudit::CAuditConnector>(
        "", &m_evtMgr, audit, nvlaudit::CAuditClientEndpoint::InitParams{}, nullptr,
        kRetryPeriod_ms);

    const std::string controlAddress = nvlconst::GetKernelHandlerControlAddress(m_id);
    btl::BTLIpcAddress control;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(controlAddress, control, false)) {
        btl::LogFatal("Kernel-Status and Control address [%s] is invalid", controlAddress.c_str());
        return;
    }
    m_statusConnector = std::make_unique<TClientConnector<CStatusAndControlEP>>(
        "Kernel-StatusAndControl", &m_evtMgr, control, this, this, kRetryPeriod_ms);
    ConnectHandlerData(kRetryPeriod_ms);
    if (m_ovrel) m_ovrel->Connect(m_id);
    ConnectStatusTool(kRetryPeriod_ms);
}

void CHandlerBaseImpl::Disconnect() {
    m_ovrel.reset();
    m_rawTransfer.reset();
    m_configConnector.reset();
    m_handlerConnector.reset();
    m_statusToolConnector.reset();
    m_statusConnector.reset();
    m_auditConnector.reset();
}

void CHandlerBaseImpl::TickConnectorsEtc() {
    if (m_configConnector) m_configConnector->Connect(false);
    if (m_statusConnector) m_statusConnector->Connect(false);
    if (m_handlerConnector) m_handlerConnector->Connect(false);
    if (m_statusToolConnector) m_statusToolConnector->Connect(false);
    if (m_auditConnector) m_auditConnector->Connect(false);
    if (m_transport) m_transport->OnHandlerTimer();
    if (m_mappingEngine) m_mappingEngine->OnTick();
    if (m_ovrel) m_ovrel->OnTick();
    if (m_rawTransfer) m_rawTransfer->OnTimer();
    // The forwarder's tick serialises with the logging callback on the logging mutex itself.
    nvllog::CLoggingProc::Instance()->Tick();
}

}  // namespace nvlhand::impl
