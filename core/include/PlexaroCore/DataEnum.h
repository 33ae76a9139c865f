#pragma once

// Walks over a data model (CData::Enumerate): the caller describes the walk in a
// CDataEnumParams and receives the visited items through its IDataEnum.
//
// Walk types (CDataEnumParams::EType), each visiting in container (name) order, field
// definitions in FID order:
//   0 enum_Handlers            OnHandler for every handler
//   1 enum_AllRecords          per handler: OnHandler, then per record set OnRecordSet and
//                              OnRecord for each record
//   2 enum_HandlerRecords      the named handler's record sets with their records
//   3 enum_HandlerRecordSets   OnRecordSet for the named handler's record sets
//   4 enum_RecordSetRecords    OnRecord for the records of the named record set
//   5 enum_RecordSetFieldDefs  OnFieldDef for its field definitions
//   6 enum_RecordFields        OnField for every field definition with the named record's field
//   7 enum_InterestedHandler   what handler RTGID is interested in (record sets, their field
//                              definitions, then records open to all with OnRecord, and the
//                              fields of interest of every record open to RTGID)
//   8 enum_Partitions          handlers and record sets of the listed partitions (or without
//                              one), with field definitions and records
// Any other number walks nothing. A name that does not exist throws nvlcmn::CNotFoundException
// where the walk needs it; callback exceptions pass to the caller. Callbacks must not add,
// remove or rename model items during the walk. The walk allocates nothing per item.

#include <PlexaroCore/Container.h>

#include <cstdint>
#include <set>
#include <string>

namespace nvldata {

class CData;
class CHandler;
class CRecordSet;
class CFieldDef;
class CRecord;
class CField;

// The per-item callback through which the containers call the enumerator back.
template <class Item>
using IContainerEnum = nvlcmn::IContainerEnum<Item>;

class IDataEnum {
public:
    virtual void OnHandler(CHandler& handler) = 0;
    virtual void OnRecordSet(CHandler& handler, CRecordSet& recordSet) = 0;
    virtual void OnFieldDef(CHandler& handler, CRecordSet& recordSet, CFieldDef& fieldDef) = 0;
    virtual void OnRecord(CHandler& handler, CRecordSet& recordSet, CRecord& record) = 0;
    virtual void OnField(CHandler& handler, CRecordSet& recordSet, CRecord& record,
                         CFieldDef& fieldDef, CField& field) = 0;
};

class CDataEnumParams {
public:
    enum EType : std::int32_t {
        enum_Handlers = 0,
        enum_AllRecords = 1,
        enum_HandlerRecords = 2,
        enum_HandlerRecordSets = 3,
        enum_RecordSetRecords = 4,
        enum_RecordSetFieldDefs = 5,
        enum_RecordFields = 6,
        enum_InterestedHandler = 7,
        enum_Partitions = 8,
    };

    // Type enum_Handlers, RTGID -1, empty names and partitions.
    explicit CDataEnumParams(IDataEnum& callback) : m_callback(callback) {}
    CDataEnumParams(const CDataEnumParams&) = default;

    EType GetType() const { return m_type; }
    void SetType(EType type) { m_type = type; }
    const std::string& GetHandler() const { return m_handler; }
    void SetHandler(const std::string& name) { m_handler = name; }
    const std::string& GetRecordSet() const { return m_recordSet; }
    void SetRecordSet(const std::string& name) { m_recordSet = name; }
    const std::string& GetRecord() const { return m_record; }
    void SetRecord(const std::string& name) { m_record = name; }
    std::int32_t GetRTGID() const { return m_rtgid; }
    void SetRTGID(std::int32_t id) { m_rtgid = id; }
    std::set<std::int32_t>& Partitions() { return m_partitions; }
    const std::set<std::int32_t>& Partitions() const { return m_partitions; }
    bool PartitionsContain(std::int32_t id) const { return m_partitions.count(id) != 0; }
    IDataEnum& GetIDataEnum() const { return m_callback; }

private:
    EType m_type = enum_Handlers;
    std::string m_handler;
    std::string m_recordSet;
    std::string m_record;
    std::int32_t m_rtgid = -1;
    std::set<std::int32_t> m_partitions;
    IDataEnum& m_callback;
};

// The walker of one CData::Enumerate call: called back by the containers level by level.
class CDataEnumerator : public nvlcmn::IContainerEnum<CHandler>,
                        public nvlcmn::IContainerEnum<CRecordSet>,
                        public nvlcmn::IContainerEnum<CRecord>,
                        public nvlcmn::IContainerEnum<CFieldDef> {
public:
    explicit CDataEnumerator(const CDataEnumParams& params) : m_params(params) {}

    // Starts the walk of the parameters' type on the model.
    void Run(CData& data);

    // The handler, record set, record and field definition levels.
    void OnEnum(CHandler& handler) override;
    void OnEnum(CRecordSet& recordSet) override;
    void OnEnum(CRecord& record) override;
    void OnEnum(CFieldDef& fieldDef) override;

private:
    void FieldDefsOf(CRecordSet& recordSet);
    // The item's prop_Partition (ID 0) is null or one of the listed partitions.
    template <class Props>
    bool InPartitions(const Props& props) const;

    const CDataEnumParams& m_params;
    IDataEnum& m_callback = m_params.GetIDataEnum();
    // The record whose fields the field definition level reports.
    CRecord* m_currentRecord = nullptr;
};

}  // namespace nvldata
