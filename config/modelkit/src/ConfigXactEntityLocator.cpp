#include "ConfigModelKit/ConfigXactEntityLocator.h"

using nvlcfg::Entity;

const std::string& CConfigXactEntityLocator::GetRequiredName(Entity, const std::string& name) {
    return name;
}

void CConfigXactEntityLocator::Enter(Entity entity, const std::string& name, bool edit) {
    const std::string& written = GetRequiredName(entity, name);
    if (edit)
        m_xact->BeginEdit(entity, written);
    else
        m_xact->BeginAdd(entity, written);
}

void CConfigXactEntityLocator::EndBelowRecord() {
    if (m_mapping != nullptr) {
        m_xact->EndEdit(nvlcfg::SourceMapping);
        m_mapping = nullptr;
    }
}

void CConfigXactEntityLocator::EndSource() {
    if (m_source != nullptr) {
        m_xact->EndEdit(nvlcfg::Source);
        m_source = nullptr;
    }
}

void CConfigXactEntityLocator::EndField() {
    if (m_field != nullptr) {
        m_xact->EndEdit(nvlcfg::Field);
        m_field = nullptr;
    }
}

void CConfigXactEntityLocator::EndRecord() {
    if (m_record != nullptr) {
        EndBelowRecord();
        m_xact->EndEdit(nvlcfg::Record);
        m_record = nullptr;
    }
}

void CConfigXactEntityLocator::EndBelowRecordSet() {
    EndSource();
    EndField();
    EndRecord();
}

void CConfigXactEntityLocator::EndBelowHandler() {
    if (m_recordSet != nullptr) {
        EndBelowRecordSet();
        m_xact->EndEdit(nvlcfg::RecordSet);
        m_recordSet = nullptr;
    }
}

void CConfigXactEntityLocator::GoHandler(const nvlcfg::CHandler* handler, bool closeChildren,
                                         bool edit) {
    if (handler != m_handler) {
        EndBelowHandler();
        if (m_handler != nullptr) m_xact->EndEdit(nvlcfg::Handler);
        if (handler != nullptr) Enter(nvlcfg::Handler, handler->GetName(), edit);
        m_handler = handler;
    }
    if (closeChildren) EndBelowHandler();
}

void CConfigXactEntityLocator::GoRecordSet(const nvlcfg::CRecordSet* recordSet, bool closeChildren,
                                           bool edit) {
    if (recordSet != m_recordSet) {
        EndBelowHandler();
        if (recordSet != nullptr) Enter(nvlcfg::RecordSet, recordSet->GetName(), edit);
        m_recordSet = recordSet;
    }
    if (closeChildren) EndBelowRecordSet();
}

void CConfigXactEntityLocator::GoSource(const nvlcfg::CSource* source, bool edit) {
    if (source == m_source) return;
    EndField();
    EndRecord();
    EndSource();
    if (source != nullptr) Enter(nvlcfg::Source, source->GetName(), edit);
    m_source = source;
}

void CConfigXactEntityLocator::GoField(const nvlcfg::CField* field, bool edit) {
    if (field == m_field) return;
    EndSource();
    EndRecord();
    EndField();
    if (field != nullptr) Enter(nvlcfg::Field, field->GetName(), edit);
    m_field = field;
}

void CConfigXactEntityLocator::GoRecord(const nvlcfg::CRecord* record, bool closeChildren,
                                        bool edit) {
    if (record != m_record) {
        EndSource();
        EndField();
        EndRecord();
        if (record != nullptr) Enter(nvlcfg::Record, record->GetName(), edit);
        m_record = record;
    }
    if (closeChildren) EndBelowRecord();
}

void CConfigXactEntityLocator::GoSourceMapping(const nvlcfg::CSourceMapping* mapping, bool edit) {
    if (mapping == m_mapping) return;
    EndBelowRecord();
    if (mapping != nullptr) Enter(nvlcfg::SourceMapping, mapping->GetName(), edit);
    m_mapping = mapping;
}

void CConfigXactEntityLocator::CloseHandler() {
    if (m_handler == nullptr) return;
    EndBelowHandler();
    m_xact->EndEdit(nvlcfg::Handler);
    m_handler = nullptr;
}
