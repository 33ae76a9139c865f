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
}

void CHandlerConfigListener::OnConfigXactComplete(const nvlcfg::CConfig&) {
    m_impl.OnConfigXactCompleteForPersistence();
}

}  // namespace nvlhand::impl
