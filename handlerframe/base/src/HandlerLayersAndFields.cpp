// The handler's raw data layer, which fields are the handler's own, the persistence layer
// defaults that follow from them, and the copy of its page formatting configuration.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <PLXPageFormatEngine/PFSConfigDef.h>

#include "ConfigDecoder.h"
#include "HandlerBaseImpl.h"

namespace nvlhand {

namespace {

// A boolean property counts only when it is set, of its type, and true.
bool PropertySetAndTrue(const nvldata::CFieldDef& fieldDef, std::uint32_t id) {
    const auto& props = fieldDef.Properties();
    if (id >= props.GetPropertyCount() || props.IsPropertyNull(id)) return false;
    try {
        return props.GetPropertyBool(id);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::uint64_t CHandlerBase::GetRawDataLayer() const {
    return m_impl->GetRawDataLayer();
}

void CHandlerBase::AllocateRawDataLayer(nvldata::CHandler& handler) {
    if (m_impl->GetRawDataLayer() != c_nNoRawDataLayer) return;
    m_impl->SetRawDataLayer(handler.AllocateLayer("Raw Data"));
}

bool CHandlerBase::IsHandlerField(const nvldata::CFieldDef& fieldDef) const {
    if (IsInputHandler()) return !PropertySetAndTrue(fieldDef, nvldata::CFieldDef::prop_Calculated);
    return PropertySetAndTrue(fieldDef, nvldata::CFieldDef::prop_Contributed);
}

void CHandlerBase::ClearRecord(nvldata::CRecord& record) {
    nvldata::CRecordSet& recordSet = record.GetParent();
    recordSet.FieldDefs().ForEachItem([&](nvldata::CFieldDef& fieldDef) {
        if (IsHandlerField(fieldDef)) record.GetField(fieldDef).SetValueNull(GetOutputLayer());
    });
}

std::unique_ptr<CPFSConfigDef> CHandlerBase::GetPFSConfigDefCopy() {
    const nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr) return nullptr;
    return impl::CConfigDecoder::GetPFSConfigDefCopy(*handler);
}

std::size_t CHandlerBase::GetPersistenceSourceLayer() {
    if (PersistsRawBytes() && GetRawDataLayer() != c_nNoRawDataLayer) return GetRawDataLayer();
    return GetOutputLayer();
}

std::size_t CHandlerBase::GetPersistenceDestLayer() {
    if (PersistsRawBytes() && GetRawDataLayer() != c_nNoRawDataLayer) return GetRawDataLayer();
    return GetInputLayer();
}

}  // namespace nvlhand
