#include "LayerAllocationHook.h"

#include <PlexaroCore/DataModel.h>

namespace nvlhand::impl {

CLayerAllocationHook::CLayerAllocationHook(nvldata::CData& data, std::string handlerName,
                                           Allocate allocate)
    : m_data(data), m_name(std::move(handlerName)), m_allocate(std::move(allocate)) {
    m_data.GetChangeNotifier().RegisterSchema(*this);
}

CLayerAllocationHook::~CLayerAllocationHook() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
}

void CLayerAllocationHook::OnHandlerAdd(const nvldata::CHandler& handler) {
    if (handler.GetName() != m_name) return;
    // The notifier hands out a const view; the handler is ours to give layers to.
    nvldata::CHandler* own = m_data.Handlers().FindByName(m_name);
    if (own != nullptr) m_allocate(*own);
}

}  // namespace nvlhand::impl
