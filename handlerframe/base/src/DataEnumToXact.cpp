#include "DataEnumToXact.h"

#include <PlexaroCore/DataModel.h>

#include "PropertyToXact.h"

namespace nvldata {

void CDataEnumToXact::Begin(CDataXact::Entity entity, const std::string& name) {
    if (m_addMode) {
        m_xact.BeginAdd(entity, name);
    } else {
        m_xact.BeginEdit(entity, name);
    }
}

void CDataEnumToXact::CloseItem() {
    if (m_fieldDef != nullptr) m_xact.EndEdit(CDataXact::ent_FieldDef);
    if (m_record != nullptr) m_xact.EndEdit(CDataXact::ent_Record);
    m_fieldDef = nullptr;
    m_record = nullptr;
}

void CDataEnumToXact::CloseRecordSet() {
    CloseItem();
    if (m_recordSet != nullptr) m_xact.EndEdit(CDataXact::ent_RecordSet);
    m_recordSet = nullptr;
}

void CDataEnumToXact::Close() {
    CloseRecordSet();
    if (m_handler != nullptr) m_xact.EndEdit(CDataXact::ent_Handler);
    m_handler = nullptr;
}

void CDataEnumToXact::SelectHandler(const CHandler& handler) {
    if (&handler == m_handler) return;
    Close();
    Begin(CDataXact::ent_Handler, handler.GetName());
    m_handler = &handler;
}

void CDataEnumToXact::SelectRecordSet(const CHandler& handler, const CRecordSet& recordSet) {
    SelectHandler(handler);
    if (&recordSet == m_recordSet) return;
    CloseRecordSet();
    if (m_addMode) {
        m_xact.BeginAdd(CDataXact::ent_RecordSet, recordSet.GetName());
    } else {
        m_xact.BeginEdit(CDataXact::ent_RecordSet,
                         recordSet.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId));
    }
    m_recordSet = &recordSet;
}

void CDataEnumToXact::BeginRecordSetAdd(const CHandler& handler, const CRecordSet& recordSet) {
    SelectHandler(handler);
    CloseRecordSet();
    m_xact.BeginAdd(CDataXact::ent_RecordSet, recordSet.GetName());
    m_recordSet = &recordSet;
}

void CDataEnumToXact::SelectRecord(const CRecord& record) {
    if (&record == m_record) return;
    CloseItem();
    Begin(CDataXact::ent_Record, record.GetName());
    m_record = &record;
}

void CDataEnumToXact::OnHandler(CHandler& handler) {
    SelectHandler(handler);
    CloseRecordSet();
    nvlhand::impl::WritePropertiesToXact(m_xact, handler.Properties(), m_allProperties);
}

void CDataEnumToXact::OnRecordSet(CHandler& handler, CRecordSet& recordSet) {
    SelectRecordSet(handler, recordSet);
    CloseItem();
    nvlhand::impl::WritePropertiesToXact(m_xact, recordSet.Properties(), m_allProperties);
}

void CDataEnumToXact::OnFieldDef(CHandler& handler, CRecordSet& recordSet, CFieldDef& fieldDef) {
    SelectRecordSet(handler, recordSet);
    if (&fieldDef != m_fieldDef) {
        CloseItem();
        Begin(CDataXact::ent_FieldDef, fieldDef.GetName());
        m_fieldDef = &fieldDef;
    }
    nvlhand::impl::WritePropertiesToXact(m_xact, fieldDef.Properties(), m_allProperties);
}

void CDataEnumToXact::OnRecord(CHandler& handler, CRecordSet& recordSet, CRecord& record) {
    SelectRecordSet(handler, recordSet);
    SelectRecord(record);
    nvlhand::impl::WritePropertiesToXact(m_xact, record.Properties(), m_allProperties);
}

void CDataEnumToXact::OnField(CHandler& handler, CRecordSet& recordSet, CRecord& record,
                              CFieldDef& fieldDef, CField& field) {
    SelectRecordSet(handler, recordSet);
    SelectRecord(record);
    if (m_excluded != nullptr && m_excluded->count(&record) != 0) return;
    if (m_layer >= 0) {
        m_xact.UpdateField(fieldDef.GetID(), static_cast<std::uint64_t>(m_layer),
                           field.GetValue(static_cast<std::uint64_t>(m_layer)));
        return;
    }
    const std::int32_t layers = handler.Properties().GetPropertyLong(CHandler::prop_LayerCount);
    for (std::int32_t layer = 0; layer < layers; ++layer)
        m_xact.UpdateField(fieldDef.GetID(), static_cast<std::uint64_t>(layer),
                           field.GetValue(static_cast<std::uint64_t>(layer)));
}

}  // namespace nvldata
