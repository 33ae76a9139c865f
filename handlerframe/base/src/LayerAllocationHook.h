#pragma once

// Listens to the data model's schema and gives this handler's node its layers as soon as the
// configuration adds it, before any of its record sets exists.

#include <PlexaroCore/DataChange.h>

#include <functional>
#include <string>

namespace nvlhand::impl {

class CLayerAllocationHook : public nvldata::IDataChangeSchema {
public:
    using Allocate = std::function<void(nvldata::CHandler&)>;
    CLayerAllocationHook(nvldata::CData& data, std::string handlerName, Allocate allocate);
    ~CLayerAllocationHook();
    CLayerAllocationHook(const CLayerAllocationHook&) = delete;
    CLayerAllocationHook& operator=(const CLayerAllocationHook&) = delete;

    void OnHandlerAdd(const nvldata::CHandler& handler) override;

    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerEdit(const nvldata::CHandler&, nvldata::CHandler::PropIds) override {}
    void OnHandlerRemove(const nvldata::CHandler&) override {}
    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override {}
    void OnRecordSetAdd(const nvldata::CHandler&, const nvldata::CRecordSet&) override {}
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                         nvldata::CRecordSet::PropIds) override {}
    void OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet&) override {}
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override {}
    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                     nvldata::CRecord&) override {}
    void OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        nvldata::CRecord&) override {}
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override {}
    void OnRecordEdit(const nvldata::CHandler&, const nvldata::CRecordSet&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                       const nvldata::CFieldDef&) override {}
    void OnFieldDefEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CFieldDef&, nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&) override {}
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override {}

private:
    nvldata::CData& m_data;
    std::string m_name;
    Allocate m_allocate;
};

}  // namespace nvlhand::impl
