#pragma once

// nvlhand::impl::mpg::CMpgSourceRecordSet: what the source side knows of one record set of
// another handler: its identity, its field definitions by name and by field ID, and its
// records by name, each with the subscription through which local record sets hear of it.
//
// Every record also keeps the last value of each field it received, so that a local record set
// that subscribes anew (after a configuration change it could not follow step by step) can be
// given the current data at once (Replay).
//
// Owned by CMpgSourceRecordSets; the handler's event loop only.

#include <Brantel/BTLIsvList.h>
#include <HandlerFrame/MpgTypes.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvlhand::impl::mpg {

struct CMpgSourceFieldDef : btl::BTLPIsvListNode<CMpgSourceFieldDef> {
    std::string name;
    std::int32_t fid = -1;
    bool drName = false;
    // Index of this definition's value in each record's value cache; never reused.
    std::size_t slot = 0;
    CMpgFieldSub* sub = nullptr;
};

struct CMpgSourceRecord : btl::BTLPIsvListNode<CMpgSourceRecord> {
    std::string name;
    CMpgRecordSub* sub = nullptr;
    // Last values by field definition slot; unpopulated where nothing was received.
    std::vector<nvldata::CValue> values;
};

class CMpgSourceRecordSet : public IMpgSourceNotif<CMpgRecordSub>,
                            public IMpgSourceNotif<CMpgFieldSub> {
public:
    CMpgSourceRecordSet(std::string name, const std::string& handlerName, std::int32_t handlerId);
    CMpgSourceRecordSet(const CMpgSourceRecordSet&) = delete;
    CMpgSourceRecordSet& operator=(const CMpgSourceRecordSet&) = delete;
    // Destroys every entry (their subscriptions lose this notifier).
    ~CMpgSourceRecordSet();

    const std::string& GetName() const { return m_name; }
    std::int32_t GetHandlerId() const { return m_handlerId; }
    std::int32_t GetRecordSetId() const { return m_recordSetId; }
    void SetRecordSetId(std::int32_t id) { m_recordSetId = id; }
    bool IsPageBased() const { return m_pageBased; }
    void SetPageBased(bool pageBased) { m_pageBased = pageBased; }
    CMpgRecordSetSub& GetSub() const { return m_sub; }
    std::size_t GetRecordCount() const { return m_records.size(); }
    std::size_t GetFieldDefCount() const { return m_fieldsByName.size(); }

    // Transaction cursor.
    CMpgSourceFieldDef* CurrentField() const { return m_curField; }
    CMpgSourceRecord* CurrentRecord() const { return m_curRecord; }
    void ClearCursor() {
        m_curField = nullptr;
        m_curRecord = nullptr;
    }

    // Marks every field definition and record unseen (re-announcement).
    void MarkAllUnseen();
    void RemoveUnseen();

    void BeginAddField(const std::string& name);
    void BeginEditField(const std::string& name);
    void BeginEditField(std::int32_t fid);
    void EndField() { m_curField = nullptr; }
    void SetCurrentFieldId(std::int32_t fid);
    void RemoveField(const std::string& name);

    void BeginAddRecord(const std::string& name);
    void BeginEditRecord(const std::string& name);
    void EndRecord();
    void RemoveRecord(const std::string& name);

    // Field operations on the current record.
    void UpdateField(std::int32_t fid, const nvldata::CValue& value);
    void UpdateFieldPartial(std::int32_t fid, const std::string& text, std::uint64_t offset,
                            std::int64_t time, std::int32_t hint);
    void UpdatePostUser(std::int32_t fid, std::uint32_t address, std::uint32_t id);
    void ResetPostUser(std::int32_t fid);

    // The removal of the whole record set: every subscription loses its notifier and hears
    // of the removal.
    void NotifyRemoval();
    // Sends every record's known values to the subscribers again.
    void Replay();

    bool OnSourceDropNoSubscribers(CMpgRecordSub& sub) override;
    bool OnSourceDropNoSubscribers(CMpgFieldSub& sub) override;

private:
    using FieldMap = std::map<std::string, std::unique_ptr<CMpgSourceFieldDef>>;
    using RecordMap = std::map<std::string, std::unique_ptr<CMpgSourceRecord>>;

    CMpgSourceFieldDef* FieldById(std::int32_t fid, const char* unknownFormat) const;
    void DestroyField(FieldMap::iterator it);
    void DestroyRecord(RecordMap::iterator it);
    nvldata::CValue& Cached(CMpgSourceRecord& record, const CMpgSourceFieldDef& field);

    std::string m_name;
    std::int32_t m_handlerId;
    std::int32_t m_recordSetId = -1;
    bool m_pageBased = false;
    FieldMap m_fieldsByName;
    std::map<std::int32_t, CMpgSourceFieldDef*> m_fieldsById;
    btl::BTLIsvList<CMpgSourceFieldDef> m_unseenFields;
    RecordMap m_records;
    btl::BTLIsvList<CMpgSourceRecord> m_unseenRecords;
    CMpgSourceFieldDef* m_curField = nullptr;
    CMpgSourceRecord* m_curRecord = nullptr;
    std::size_t m_nextSlot = 0;
    CMpgRecordSetSub& m_sub;
};

// Record names are trimmed of leading and trailing spaces.
std::string TrimSpaces(const std::string& name);

}  // namespace nvlhand::impl::mpg
