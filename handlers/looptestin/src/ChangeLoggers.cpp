#include "ChangeLoggers.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Value.h>

namespace looptest {

CUpdateLogger& CUpdateLogger::Instance() {
    static CUpdateLogger instance;
    return instance;
}

void CUpdateLogger::Register(nvldata::CData& data) {
    m_data = &data;
    data.GetChangeNotifier().RegisterValues(*this, 0);
}

void CUpdateLogger::Deregister(nvldata::CData& data) {
    data.GetChangeNotifier().DeregisterValues(*this, 0);
    if (m_data == &data) m_data = nullptr;
}

const char* CUpdateLogger::KindOf(nvldata::CDataXactInfo::EXactType type) {
    const bool image = type == nvldata::CDataXactInfo::type_InitialConfig ||
                       (type >= nvldata::CDataXactInfo::type_DataImage &&
                        type <= nvldata::CDataXactInfo::type_DataRefresh);
    return image ? "Image" : "Update";
}

void CUpdateLogger::OnRecordUpdateBegin(const nvldata::CRecordSet&, nvldata::CRecord&) {
    m_fields.clear();
}

void CUpdateLogger::OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet,
                                      nvldata::CRecord& record) {
    const nvldata::CDataXactInfo::EXactType type = m_data != nullptr
                                                       ? m_data->GetXactInfo().GetType()
                                                       : nvldata::CDataXactInfo::type_NoTransaction;
    btl::LogProto("%s for Record Set [%s], Record [%s]:%s", KindOf(type),
                  recordSet.GetName().c_str(), record.GetName().c_str(), m_fields.c_str());
}

void CUpdateLogger::OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&,
                                  const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                                  std::uint64_t) {
    m_fields += "\r\n  ";
    m_fields += fieldDef.GetName();
    m_fields += " = [";
    m_fields += field.GetValue(0).GetRawString();
    m_fields += "]";
}

void CUpdateLogger::OnFieldUpdatePartial(const nvldata::CRecordSet& recordSet,
                                         nvldata::CRecord& record,
                                         const nvldata::CFieldDef& fieldDef,
                                         const nvldata::CField& field, std::uint64_t layer,
                                         std::uint64_t, std::uint64_t) {
    OnFieldUpdate(recordSet, record, fieldDef, field, layer);
}

CLogAddsAndDrops& CLogAddsAndDrops::Instance() {
    static CLogAddsAndDrops instance;
    return instance;
}

void CLogAddsAndDrops::OnRecordSetAdd(const nvldata::CHandler&,
                                      const nvldata::CRecordSet& recordSet) {
    btl::LogDbg("Record set [%s] added", recordSet.GetName().c_str());
}

void CLogAddsAndDrops::OnRecordSetRemove(const nvldata::CHandler&,
                                         const nvldata::CRecordSet& recordSet) {
    btl::LogDbg("Record set [%s] removed", recordSet.GetName().c_str());
}

void CLogAddsAndDrops::OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                                   nvldata::CRecord& record) {
    btl::LogDbg("Record [%s] added to record set [%s]", record.GetName().c_str(),
                recordSet.GetName().c_str());
}

void CLogAddsAndDrops::OnRecordRemove(const nvldata::CHandler&,
                                      const nvldata::CRecordSet& recordSet,
                                      nvldata::CRecord& record) {
    btl::LogDbg("Record [%s] removed from record set [%s]", record.GetName().c_str(),
                recordSet.GetName().c_str());
}

void CLogAddsAndDrops::OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                                     const nvldata::CFieldDef& fieldDef) {
    btl::LogDbg("Field definition [%s] added to record set [%s]", fieldDef.GetName().c_str(),
                recordSet.GetName().c_str());
}

void CLogAddsAndDrops::OnFieldDefRemove(const nvldata::CHandler&,
                                        const nvldata::CRecordSet& recordSet,
                                        const nvldata::CFieldDef& fieldDef) {
    btl::LogDbg("Field definition [%s] removed from record set [%s]", fieldDef.GetName().c_str(),
                recordSet.GetName().c_str());
}

}  // namespace looptest
