#pragma once

// The local side of the mapping engine below a local record set: a configured source
// (CMpgLocalSource), a mapped field (CMpgLocalField), a mapped record (CMpgLocalRecord), and
// the link by which a record is mapped from one source record through one source.
//
// A source keeps, while one of its source records is being edited, the links of the local
// records mapped from that record (its current records); a field update of that source then
// reaches exactly those records. Everything runs on the handler's event loop.

#include <Brantel/BTLIsvList.h>
#include <HandlerFrame/MpgTypes.h>

#include <RulesKit/ExcelFormatter.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nvlcfg {
class CSource;
class CField;
}  // namespace nvlcfg
namespace nvldata {
class CFieldDef;
class CRecord;
}  // namespace nvldata

namespace nvlhand::impl::mpg {

class CMpgLocalRecordSet;
class CMpgLocalRecord;
struct CMpgFieldUpdate;

// A property as last seen: unset until the first value, then the value or null.
template <class T>
class TMpgSlot {
public:
    enum EResult { first_value, same_value, changed_value };
    EResult Update(const std::optional<T>& value) {
        if (!m_known) {
            m_known = true;
            m_value = value;
            return first_value;
        }
        if (m_value == value) return same_value;
        m_value = value;
        return changed_value;
    }
    bool IsKnown() const { return m_known; }
    bool IsNull() const { return !m_value.has_value(); }
    const std::optional<T>& Get() const { return m_value; }

private:
    bool m_known = false;
    std::optional<T> m_value;
};

class CMpgLocalSource;

struct CMpgLink : btl::BTLPIsvListNode<CMpgLink> {
    CMpgLink(CMpgLocalSource* s, CMpgLocalRecord* r) : source(s), record(r) {}
    CMpgLocalSource* source;
    CMpgLocalRecord* record;
};

class CMpgLocalSource {
public:
    CMpgLocalSource(CMpgLocalRecordSet& owner, const nvlcfg::CSource& config);
    CMpgLocalSource(const CMpgLocalSource&) = delete;
    CMpgLocalSource& operator=(const CMpgLocalSource&) = delete;
    ~CMpgLocalSource();

    const nvlcfg::CSource& GetConfig() const { return m_config; }
    CMpgRecordSetSub* GetSub() const { return m_sub; }
    const std::string& GetHandlerName() const { return *m_handler.Get(); }
    const std::string& GetRecordSetName() const { return *m_recordSet.Get(); }

    // A source property changed (Handler, RecordSet, DRNameSourceField; null allowed). False
    // when the change cannot be followed step by step (a known value changed).
    bool OnPropertyEdit(unsigned int propertyId, const std::optional<std::string>& value);
    // Leaves the subscription (deferred: the source side keeps its state until the deferred
    // queues are processed, so that a new subscriber finds it).
    void Unsubscribe(bool deferred);

    // The source field whose value names the dynamic records; empty when there is none.
    std::string GetDrNameField() const {
        return m_drNameField.IsKnown() && !m_drNameField.IsNull() ? *m_drNameField.Get()
                                                                   : std::string();
    }

    // Subscription notifications: a source field or record known at subscription or added
    // later (dynamic fields and records follow them).
    void OnKnownSourceField(const std::string& name);
    void OnKnownSourceRecord(CMpgRecordSub& sub);
    void OnSourceFieldAdded(const std::string& name) { OnKnownSourceField(name); }
    void OnSourceRecordAdded(CMpgRecordSub& sub) { OnKnownSourceRecord(sub); }

    // Source records seen while the record set defers its dynamic records, oldest first.
    void Defer(CMpgRecordSub& sub) { m_deferred.push_back(&sub); }
    std::vector<CMpgRecordSub*> TakeDeferred() { return std::exchange(m_deferred, {}); }

    btl::BTLIsvList<CMpgLink>& CurrentRecords() { return m_current; }
    // Applies the update of `field` to every current record.
    void ApplyUpdate(const class CMpgLocalField& field, const CMpgFieldUpdate& update);
    void ApplyPostUser(const class CMpgLocalField& field, std::uint32_t address,
                       std::uint32_t id);
    void ResetPostUser(const class CMpgLocalField& field);

private:
    CMpgLocalRecordSet& m_owner;
    const nvlcfg::CSource& m_config;
    TMpgSlot<std::string> m_handler;
    TMpgSlot<std::string> m_recordSet;
    TMpgSlot<std::string> m_drNameField;
    CMpgRecordSetSub* m_sub = nullptr;
    btl::BTLIsvList<CMpgLink> m_current;
    std::vector<CMpgRecordSub*> m_deferred;
};

class CMpgLocalField {
public:
    // fieldDef: the data field definition written (null until known); config: the configured
    // field (null for fields without one). A formatter is kept for page-based kinds.
    CMpgLocalField(CMpgLocalRecordSet& owner, const nvldata::CFieldDef* fieldDef,
                   const nvlcfg::CField* config, bool withFormatter);
    CMpgLocalField(const CMpgLocalField&) = delete;
    CMpgLocalField& operator=(const CMpgLocalField&) = delete;
    ~CMpgLocalField();

    const nvldata::CFieldDef* GetFieldDef() const { return m_fieldDef; }
    void SetFieldDef(const nvldata::CFieldDef* def) { m_fieldDef = def; }
    const nvlcfg::CField* GetConfig() const { return m_config; }
    nvlrules::CExcelFormatter* GetFormatter() const { return m_formatter.get(); }
    CMpgLocalRecordSet& GetOwner() const { return m_owner; }
    CMpgLocalSource* GetSource() const { return m_source; }
    bool IsDynamicField() const { return m_dynamicField; }
    bool IsDrNameField() const { return m_drNameField; }
    // Makes this a field without configuration that follows `fieldName` of `source` as it is:
    // a dynamic field (with its data field definition) or the field naming dynamic records.
    void SubscribeAs(bool drName, CMpgLocalSource& source, const std::string& fieldName);

    // A configured property changed; the field subscribes anew when its source changed.
    void OnPropertyEdit(unsigned int propertyId);
    void Unsubscribe(bool deferred);

    // Subscription notifications.
    void OnFieldUpdate(const CMpgFieldUpdate& update);
    void OnPostUserUpdate(std::uint32_t address, std::uint32_t id);
    void OnPostUserReset();
    void OnSourceFieldDrop();

private:
    void Resubscribe();

    CMpgLocalRecordSet& m_owner;
    const nvldata::CFieldDef* m_fieldDef;
    const nvlcfg::CField* m_config;
    TMpgSlot<std::string> m_sourceName;
    TMpgSlot<std::string> m_sourceField;
    TMpgSlot<std::int32_t> m_sourceRow;
    CMpgFieldSub* m_sub = nullptr;
    CMpgLocalSource* m_source = nullptr;
    bool m_dynamicField = false;
    bool m_drNameField = false;
    std::unique_ptr<nvlrules::CExcelFormatter> m_formatter;
};

class CMpgLocalRecord {
public:
    CMpgLocalRecord(CMpgLocalRecordSet& owner, nvldata::CRecord* record);
    CMpgLocalRecord(const CMpgLocalRecord&) = delete;
    CMpgLocalRecord& operator=(const CMpgLocalRecord&) = delete;
    ~CMpgLocalRecord();

    nvldata::CRecord* GetRecord() const { return m_record; }
    const std::string& GetName() const;

    // Maps this record from `sourceRecord` of `source` (replacing its earlier mapping through
    // that source).
    void MapSource(CMpgLocalSource& source, const std::string& sourceRecord);
    // The source record mapped through `source`, or null.
    const std::string* FindSourceRecord(const CMpgLocalSource& source) const;
    void UnmapAll(bool deferred);

    // Dynamic records. The key is the name of the source record the record was made for.
    void SetKey(const std::string& key) { m_key = key; }
    const std::string& GetKey() const { return m_key; }
    // Maps this record from `sub` through `source`; with `drName` the record takes its name
    // from that source record's name field.
    void MapDynamic(CMpgLocalSource& source, CMpgRecordSub& sub, bool drName);
    // The source record subscription linked through `source`, or null.
    CMpgRecordSub* FindSubThrough(const CMpgLocalSource& source) const;
    const std::string& GetPendingName() const { return m_pendingName; }
    // The data record was removed by someone else: updates stop writing into it.
    void ForgetRecord() { m_record = nullptr; }
    void OnDrNameUpdate(const CMpgFieldUpdate& update);
    void OnNameAvailable(const std::string& name);

    // Subscription notifications.
    void OnSourceRecordBeginEdit(CMpgRecordSub& sub);
    void OnSourceRecordEndEdit(CMpgRecordSub& sub);
    // Dynamic records: the source record went; the last one takes this record with it (the
    // record set destroys it).
    void OnSourceRecordDrop(CMpgRecordSub& sub);

    // Writes one field update into this record (through `link`'s source).
    void ApplyFieldUpdate(const CMpgLocalField& field, const CMpgFieldUpdate& update);
    void ApplyPostUser(const CMpgLocalField& field, std::uint32_t address, std::uint32_t id);
    void ResetPostUser(const CMpgLocalField& field);

private:
    struct CMapping {
        CMpgRecordSub* sub;
        std::vector<std::unique_ptr<CMpgLink>> links;
    };
    CMapping* FindMapping(const CMpgRecordSub& sub);
    void OnLogicalFieldUpdate(const CMpgLocalField& field, const CMpgFieldUpdate& update);
    void OnPageFieldUpdate(const CMpgLocalField& field, const CMpgFieldUpdate& update);

    void WithdrawWait();
    // Takes the data record out of the data model (deleted flag with soft removal).
    void DiscardDataRecord(nvldata::CRecord& record);

    CMpgLocalRecordSet& m_owner;
    nvldata::CRecord* m_record;
    std::vector<CMapping> m_mappings;
    std::string m_key;
    CMpgRecordSub* m_drSub = nullptr;
    std::string m_pendingName;
};

}  // namespace nvlhand::impl::mpg
