#include "HandlerConfigListener.h"

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

CHandlerConfigListener::CHandlerConfigListener(CHandlerBaseImpl& impl, nvlcfg::CConfig& config)
    : m_impl(impl), m_config(config) {
    m_config.GetChangeNotifier().Register(*this);
}

CHandlerConfigListener::~CHandlerConfigListener() { m_config.GetChangeNotifier().Deregister(*this); }

bool CHandlerConfigListener::IsOwn(const nvlcfg::CHandler& handler) const {
    return handler.GetName() == m_impl.GetName();
}

void CHandlerConfigListener::OnHandlerAdd(const nvlcfg::CHandler& handler) {
    // A handler that always persists starts before its record sets arrive.
    if (IsOwn(handler)) m_impl.ConfigureInputHandlerPersistence();
}

void CHandlerConfigListener::OnHandlerEdit(const nvlcfg::CHandler& handler,
                                           nvlcfg::CHandler::PropIds id) {
    if (!IsOwn(handler)) return;
    if (id == nvlcfg::CHandler::PersistData) m_impl.ConfigureInputHandlerPersistence();
    if (id == nvlcfg::CHandler::TradeCapture) m_impl.LoadTradeCaptureSink();
    if (id == nvlcfg::CHandler::ComponentFailover) m_impl.OnComponentFailoverEdited();
    if (id == nvlcfg::CHandler::ChainImport) {
        if (CChainsAndPages* chains = m_impl.FindChainsAndPages())
            chains->OnHandlerChainImportChanged(handler);
    }
}

void CHandlerConfigListener::OnConfigXactComplete(const nvlcfg::CConfig&) {
    if (CChainsAndPages* chains = m_impl.FindChainsAndPages())
        chains->OnConfigXactEnd(m_impl.GetConfigHandler());
    m_impl.OnConfigXactCompleteForPersistence();
}

void CHandlerConfigListener::ChainFileImportChanged(const nvlcfg::CRecordSet& rs) {
    CChainsAndPages* chains = m_impl.FindChainsAndPages();
    nvldata::CHandler* data = m_impl.GetDataHandler();
    if (chains != nullptr && data != nullptr) chains->OnRecordSetChainFileImportChanged(*data, rs);
}

void CHandlerConfigListener::OnRecordSetAdd(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet& rs) {
    if (!IsOwn(handler)) return;
    ChainFileImportChanged(rs);
    if (CChainsAndPages* chains = m_impl.FindChainsAndPages())
        chains->OnRecordSetPageStrippingChanged(rs, m_impl.IsAutomaticPageStrippingEnabled());
}

void CHandlerConfigListener::OnRecordSetEdit(const nvlcfg::CHandler& handler,
                                             const nvlcfg::CRecordSet& rs,
                                             nvlcfg::CRecordSet::PropIds id) {
    if (!IsOwn(handler)) return;
    if (id == nvlcfg::CRecordSet::ChainFileImport) ChainFileImportChanged(rs);
    if (id == nvlcfg::CRecordSet::PageStripping) {
        if (CChainsAndPages* chains = m_impl.FindChainsAndPages())
            chains->OnRecordSetPageStrippingChanged(rs, m_impl.IsAutomaticPageStrippingEnabled());
    }
}

void CHandlerConfigListener::OnRecordSetRemove(const nvlcfg::CHandler& handler,
                                               const nvlcfg::CRecordSet& rs) {
    if (!IsOwn(handler)) return;
    if (CChainsAndPages* chains = m_impl.FindChainsAndPages()) chains->OnRecordSetRemoved(rs);
}

void CHandlerConfigListener::FieldsChanged(const nvlcfg::CHandler& handler,
                                           const nvlcfg::CRecordSet& rs) {
    if (!IsOwn(handler)) return;
    CChainsAndPages* chains = m_impl.FindChainsAndPages();
    nvldata::CHandler* data = m_impl.GetDataHandler();
    if (chains != nullptr && data != nullptr) chains->OnRecordSetFieldsChanged(*data, rs);
}

void CHandlerConfigListener::OnFieldAdd(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& rs, const nvlcfg::CField&) {
    FieldsChanged(handler, rs);
}

void CHandlerConfigListener::OnFieldRemove(const nvlcfg::CHandler& handler,
                                           const nvlcfg::CRecordSet& rs, const nvlcfg::CField&) {
    FieldsChanged(handler, rs);
}

void CHandlerConfigListener::OnFieldRename(const nvlcfg::CHandler& handler,
                                           const nvlcfg::CRecordSet& rs, const nvlcfg::CField&,
                                           const std::string&) {
    FieldsChanged(handler, rs);
}

}  // namespace nvlhand::impl
