#include "DataEnumToXact.h"

#include <PlexaroCore/DataModel.h>

#include "PropertyToXact.h"

namespace nvldata {

void CDataEnumToXact::Close() {
    m_cursor.CloseAll();
}

void CDataEnumToXact::SelectHandler(const CHandler& handler) {
    if (m_cursor.handler != &handler) m_cursor.SelectHandler(handler, m_addMode);
}

void CDataEnumToXact::SelectRecordSet(const CHandler& handler, const CRecordSet& recordSet) {
    SelectHandler(handler);
    if (m_cursor.recordSet != &recordSet) m_cursor.SelectRecordSet(handler, recordSet, m_addMode);
}

void CDataEnumToXact::BeginRecordSetAdd(const CHandler& handler, const CRecordSet& recordSet) {
    SelectHandler(handler);
    m_cursor.SelectRecordSet(handler, recordSet, true);
}

void CDataEnumToXact::SelectRecord(const CRecord& record) {
    if (m_cursor.record != &record) m_cursor.SelectRecord(record, m_addMode);
}

void CDataEnumToXact::OnHandler(CHandler& handler) {
    SelectHandler(handler);
    m_cursor.CloseRecordSet();
    nvlhand::impl::WritePropertiesToXact(m_xact, handler.Properties(), m_allProperties);
}

void CDataEnumToXact::OnRecordSet(CHandler& handler, CRecordSet& recordSet) {
    SelectRecordSet(handler, recordSet);
    m_cursor.CloseItems();
    nvlhand::impl::WritePropertiesToXact(m_xact, recordSet.Properties(), m_allProperties);
}

void CDataEnumToXact::OnFieldDef(CHandler& handler, CRecordSet& recordSet, CFieldDef& fieldDef) {
    SelectRecordSet(handler, recordSet);
    if (m_cursor.fieldDef != &fieldDef) m_cursor.SelectFieldDef(fieldDef, m_addMode);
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
