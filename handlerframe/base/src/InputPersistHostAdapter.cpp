#include "InputPersistHostAdapter.h"

#include <Brantel/BTLException.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/Data.h>

#include "HandlerBaseImpl.h"

BTL_DETAIL_EXCEPTION(BTLInputPersistHostException, BTLException, "Input persistence")

namespace nvlhand::impl {

const std::string& CInputPersistHostAdapter::GetPersistHandlerName() const {
    return m_impl.GetName();
}

nvldata::CData& CInputPersistHostAdapter::GetPersistDataModel() { return m_impl.GetData(); }

nvldata::CHandler& CInputPersistHostAdapter::GetPersistDataHandler() {
    nvldata::CHandler* handler = m_impl.GetDataHandler();
    if (handler == nullptr) {
        throw btl::BTLInputPersistHostException("handler [" + m_impl.GetName() +
                                                 "] is not in the data model");
    }
    return *handler;
}

bool CInputPersistHostAdapter::IsInputHandler() const {
    return (m_impl.GetMode() & CHandlerBase::eModeInput) != 0;
}

bool CInputPersistHostAdapter::IsHandlerRunning() const {
    return m_impl.GetRunState() == ERunState::Running;
}

bool CInputPersistHostAdapter::HasConfiguredRecordSet(const std::string& name) const {
    const nvlcfg::CHandler* handler = m_impl.GetConfigHandler();
    return handler != nullptr && handler->RecordSets().FindByName(name) != nullptr;
}

std::uint64_t CInputPersistHostAdapter::GetPersistenceSourceLayer() const {
    return CHandlerBase::GetOutputLayer();
}

std::uint64_t CInputPersistHostAdapter::GetPersistenceDestLayer() const {
    return CHandlerBase::GetInputLayer();
}

}  // namespace nvlhand::impl
