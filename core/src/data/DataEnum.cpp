#include <PlexaroCore/DataEnum.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

namespace nvldata {

using EType = CDataEnumParams::EType;

void CDataEnumerator::Run(CData& data) {
    m_currentRecord = nullptr;
    switch (m_params.GetType()) {
        case CDataEnumParams::enum_Handlers:
        case CDataEnumParams::enum_AllRecords:
        case CDataEnumParams::enum_Partitions:
            data.Handlers().ForEach(*this);
            break;
        case CDataEnumParams::enum_HandlerRecords:
        case CDataEnumParams::enum_HandlerRecordSets:
            data.Handlers().GetByName(m_params.GetHandler()).RecordSets().ForEach(*this);
            break;
        case CDataEnumParams::enum_RecordSetRecords:
            data.Handlers()
                .GetByName(m_params.GetHandler())
                .RecordSets()
                .GetByName(m_params.GetRecordSet())
                .Records()
                .ForEach(*this);
            break;
        case CDataEnumParams::enum_RecordSetFieldDefs:
        case CDataEnumParams::enum_RecordFields:
            FieldDefsOf(data.Handlers()
                            .GetByName(m_params.GetHandler())
                            .RecordSets()
                            .GetByName(m_params.GetRecordSet()));
            break;
        case CDataEnumParams::enum_InterestedHandler:
            if (m_params.GetHandler().empty()) {
                data.Handlers().ForEach(*this);
            } else {
                OnEnum(data.Handlers().GetByName(m_params.GetHandler()));
            }
            break;
        default:
            break;
    }
}

void CDataEnumerator::FieldDefsOf(CRecordSet& recordSet) {
    recordSet.EnumFieldDefsInFIDOrder(*this);
}

template <class Props>
bool CDataEnumerator::InPartitions(const Props& props) const {
    // Both handlers and record sets keep their partition in property 0.
    return props.IsPropertyNull(0) || m_params.PartitionsContain(props.GetPropertyLong(0));
}

void CDataEnumerator::OnEnum(CHandler& handler) {
    switch (m_params.GetType()) {
        case CDataEnumParams::enum_Handlers:
            m_callback.OnHandler(handler);
            break;
        case CDataEnumParams::enum_AllRecords:
            m_callback.OnHandler(handler);
            handler.RecordSets().ForEach(*this);
            break;
        case CDataEnumParams::enum_InterestedHandler:
            if (m_params.GetRecordSet().empty()) {
                handler.RecordSets().ForEach(*this);
            } else {
                OnEnum(handler.RecordSets().GetByName(m_params.GetRecordSet()));
            }
            break;
        case CDataEnumParams::enum_Partitions:
            if (InPartitions(handler.Properties())) {
                m_callback.OnHandler(handler);
                handler.RecordSets().ForEach(*this);
            }
            break;
        default:
            break;
    }
}

void CDataEnumerator::OnEnum(CRecordSet& recordSet) {
    CHandler& handler = recordSet.GetParent();
    switch (m_params.GetType()) {
        case CDataEnumParams::enum_AllRecords:
        case CDataEnumParams::enum_HandlerRecords:
            m_callback.OnRecordSet(handler, recordSet);
            recordSet.Records().ForEach(*this);
            break;
        case CDataEnumParams::enum_HandlerRecordSets:
            m_callback.OnRecordSet(handler, recordSet);
            break;
        case CDataEnumParams::enum_InterestedHandler:
            if (recordSet.IsInterestedHandler(m_params.GetRTGID())) {
                m_callback.OnRecordSet(handler, recordSet);
                m_currentRecord = nullptr;
                FieldDefsOf(recordSet);
                recordSet.Records().ForEach(*this);
            }
            break;
        case CDataEnumParams::enum_Partitions:
            if (InPartitions(recordSet.Properties())) {
                m_callback.OnRecordSet(handler, recordSet);
                m_currentRecord = nullptr;
                FieldDefsOf(recordSet);
                recordSet.Records().ForEach(*this);
            }
            break;
        default:
            break;
    }
}

void CDataEnumerator::OnEnum(CRecord& record) {
    CRecordSet& recordSet = record.GetParent();
    CHandler& handler = recordSet.GetParent();
    switch (m_params.GetType()) {
        case CDataEnumParams::enum_AllRecords:
        case CDataEnumParams::enum_HandlerRecords:
        case CDataEnumParams::enum_RecordSetRecords:
        case CDataEnumParams::enum_Partitions:
            m_callback.OnRecord(handler, recordSet, record);
            break;
        case CDataEnumParams::enum_InterestedHandler:
            if (record.Properties().IsPropertyNull(CRecord::prop_InterestedHandlers)) {
                m_callback.OnRecord(handler, recordSet, record);
                m_currentRecord = &record;
                FieldDefsOf(recordSet);
            } else if (record.IsInterestedHandler(m_params.GetRTGID())) {
                m_currentRecord = &record;
                FieldDefsOf(recordSet);
            }
            break;
        default:
            break;
    }
}

void CDataEnumerator::OnEnum(CFieldDef& fieldDef) {
    CRecordSet& recordSet = fieldDef.GetParent();
    CHandler& handler = recordSet.GetParent();
    switch (m_params.GetType()) {
        case CDataEnumParams::enum_RecordSetFieldDefs:
        case CDataEnumParams::enum_Partitions:
            m_callback.OnFieldDef(handler, recordSet, fieldDef);
            break;
        case CDataEnumParams::enum_RecordFields:
            if (m_currentRecord == nullptr)
                m_currentRecord = &recordSet.Records().GetByName(m_params.GetRecord());
            m_callback.OnField(handler, recordSet, *m_currentRecord, fieldDef,
                               m_currentRecord->GetField(fieldDef));
            break;
        case CDataEnumParams::enum_InterestedHandler:
            if (m_currentRecord == nullptr) {
                m_callback.OnFieldDef(handler, recordSet, fieldDef);
            } else if (fieldDef.IsInterestedHandler(m_params.GetRTGID())) {
                m_callback.OnField(handler, recordSet, *m_currentRecord, fieldDef,
                                   m_currentRecord->GetField(fieldDef));
            }
            break;
        default:
            break;
    }
}

}  // namespace nvldata
