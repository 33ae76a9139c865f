// The handler base's calls into its chain and page components.

#include <Brantel/BTLException.h>

#include "HandlerBaseImpl.h"

BTL_DETAIL_EXCEPTION(BTLChainsAndPagesGoneException, BTLException,
                     "Chains and pages are not available")

namespace nvlhand::impl {

CChainsAndPages& CHandlerBaseImpl::GetChainsAndPages() {
    if (!m_chainsAndPages) throw btl::BTLChainsAndPagesGoneException("the handler left the data model");
    return *m_chainsAndPages;
}

void CHandlerBaseImpl::EnableAutomaticPageStripping(bool enable) {
    // Page stripping is decided as the configuration arrives: a later switch would leave the
    // record sets configured so far unstripped.
    if (m_state == ERunState::Starting || m_state == ERunState::Running) return;
    m_autoPageStripping = enable;
}

nvldata::CRecordSet* CHandlerBaseImpl::GetPageStrippingDestinationRecordSet(
    const nvldata::CRecordSet& source) {
    return m_chainsAndPages ? m_chainsAndPages->GetPageStrippingDestinationRecordSet(source)
                            : nullptr;
}

void CHandlerBaseImpl::RegisterPageFormattingEngine(CPFSEngine* engine) {
    if (m_chainsAndPages) m_chainsAndPages->RegisterPageFormattingEngine(engine, GetConfigHandler());
}

void CHandlerBaseImpl::DeregisterPageFormattingEngine(CPFSEngine* engine) {
    if (m_chainsAndPages) m_chainsAndPages->DeregisterPageFormattingEngine(engine);
}

}  // namespace nvlhand::impl
