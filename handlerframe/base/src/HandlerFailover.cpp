// Activation of a handler in a fault-tolerant pair: by the Kernel when this server goes live,
// or by component failover between the two instances of the handler.

#include <Brantel/BTLLogging.h>

#include "HandlerBaseImpl.h"
#include "OvrelSupport.h"

namespace nvlhand::impl {

void CHandlerBaseImpl::OnFTOLActivation() {
    if (m_live) return;
    if (m_failover) {
        if (m_failover->Logic().OnFTOLActivationBegin()) m_failover->Logic().HandlerFTOLActivate();
        return;
    }
    btl::LogInfo("Activating handler...");
    m_live = true;
    ActivateAsPartner();
}

void CHandlerBaseImpl::ActivateAsPartner() {
    m_base.OnActivate(1);
    if (m_ovrel) m_ovrel->OnActivated();
}

void CHandlerBaseImpl::RunMakeLiveCommand() {
    if (!m_failover) {
        btl::LogErr(
            "Ignoring attempt to execute handler make-live action as component failover is not "
            "configured.");
        return;
    }
    m_failover->Logic().DoMakeLiveCommand();
}

void CHandlerBaseImpl::OnComponentFailoverEdited() {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (m_failover && handler != nullptr && m_state != ERunState::Starting) {
        m_failover->Configure(*handler, false);
    }
}

void CHandlerBaseImpl::LoadTradeCaptureSink() {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr || m_statusManager->GetStatusRoot() == nullptr) return;
    m_tradeCapture.LoadTradeCaptureSink(*handler, *m_statusManager);
}

}  // namespace nvlhand::impl
