#pragma once

// Listens to the data model's schema and gives this handler's node its layers as soon as the
// configuration adds it, before any of its record sets exists.

#include <HandlerFrame/DataChangeListeners.h>

#include <functional>
#include <string>

namespace nvlhand::impl {

class CLayerAllocationHook : public CDataSchemaListener {
public:
    using Allocate = std::function<void(nvldata::CHandler&)>;
    CLayerAllocationHook(nvldata::CData& data, std::string handlerName, Allocate allocate);
    ~CLayerAllocationHook();
    CLayerAllocationHook(const CLayerAllocationHook&) = delete;
    CLayerAllocationHook& operator=(const CLayerAllocationHook&) = delete;

    void OnHandlerAdd(const nvldata::CHandler& handler) override;


private:
    nvldata::CData& m_data;
    std::string m_name;
    Allocate m_allocate;
};

}  // namespace nvlhand::impl
