#pragma once

// nvldata::utils::CUpdateTracker: collects, for an output path, which records of one handler
// changed on one data layer since they were last collected, conflating: per record the fields
// that changed (and, for text fields, which part), and the highest transaction type that
// touched it; records are kept in the order in which they first became dirty. Collecting takes
// the record's current values, so several changes of one field go out once.
//
// The usual collection loop: GetFirst, EnumerateFirstFields, send, PopFirst, until IsEmpty.
//
// The tracker registers with its handler for a slot (every record keeps this tracker's details,
// UpdateTrackerRecordDetails.h, at that index), as schema listener on the handler's notifier
// and, with listenValues, as value listener of its layer there. It follows record, record set
// and handler removals, and resets when the handler's layer count drops to its layer or below.
// Destroy trackers before the data model; a tracker outlives its handler safely.
//
// Marking is constant time per field and allocates nothing once a record's details exist. All
// of it runs on the data model's thread.

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/UpdateTrackerRecordDetails.h>

#include <Brantel/BTLBitVec.h>

#include <cstdint>
#include <string>

namespace nvldata {

class CHandler;
class CRecord;
class CRecordSet;
class CFieldDef;
class CField;

namespace utils {

// Told when a record becomes dirty, leaves the dirty list, or all records are cleaned at once.
class IUpdateTrackerRecordAvailable {
public:
    virtual void OnRecordAvailable(CRecord& record) = 0;
    virtual void OnRecordUnavailable(CRecord& record) = 0;
    virtual void OnTrackerReset() = 0;

protected:
    ~IUpdateTrackerRecordAvailable() = default;
};

// false makes the tracker ignore that field update.
class IUpdateTrackerFilter {
public:
    virtual bool IsTracked(CRecord& record, const CFieldDef& fieldDef) = 0;

protected:
    ~IUpdateTrackerFilter() = default;
};

// Schema callbacks a tracker does not need, as no-ops.
class CTrackerSchemaListener : public IDataChangeSchema {
public:
    void OnDataEdit(const CData&, CData::PropIds) override {}
    void OnHandlerAdd(const CHandler&) override {}
    void OnHandlerEdit(const CHandler&, CHandler::PropIds) override {}
    void OnHandlerRemove(const CHandler&) override {}
    void OnHandlerRename(const CHandler&, const std::string&) override {}
    void OnRecordSetAdd(const CHandler&, const CRecordSet&) override {}
    void OnRecordSetEdit(const CHandler&, const CRecordSet&, CRecordSet::PropIds) override {}
    void OnRecordSetRemove(const CHandler&, const CRecordSet&) override {}
    void OnRecordSetRename(const CHandler&, const CRecordSet&, const std::string&) override {}
    void OnRecordAdd(const CHandler&, const CRecordSet&, CRecord&) override {}
    void OnRecordRemove(const CHandler&, const CRecordSet&, CRecord&) override {}
    void OnRecordRename(const CHandler&, const CRecordSet&, const CRecord&,
                        const std::string&) override {}
    void OnRecordEdit(const CHandler&, const CRecordSet&, const CRecord&,
                      CRecord::PropIds) override {}
    void OnFieldDefAdd(const CHandler&, const CRecordSet&, const CFieldDef&) override {}
    void OnFieldDefEdit(const CHandler&, const CRecordSet&, const CFieldDef&,
                        CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const CHandler&, const CRecordSet&, const CFieldDef&) override {}
    void OnFieldDefRename(const CHandler&, const CRecordSet&, const CFieldDef&,
                          const std::string&) override {}

protected:
    ~CTrackerSchemaListener() = default;
};

class CUpdateTracker : public CTrackerSchemaListener, public IDataChangeValues {
public:
    using EXactType = CDataXactInfo::EXactType;

    // Neither the sink nor the filter is owned.
    CUpdateTracker(CHandler& handler, std::uint64_t layer,
                   IUpdateTrackerRecordAvailable* sink = nullptr, bool listenValues = true,
                   IUpdateTrackerFilter* filter = nullptr);
    CUpdateTracker(const CUpdateTracker&) = delete;
    CUpdateTracker& operator=(const CUpdateTracker&) = delete;
    // Resets, then withdraws from the handler (when it still exists).
    ~CUpdateTracker();

    std::uint64_t GetLayer() const { return m_layer; }
    std::uint64_t GetIndex() const { return m_index; }
    bool IsRegistered() const { return m_registered; }

    bool IsEmpty() const { return m_dirty.empty(); }
    std::uint64_t GetRecordCount() const { return m_dirty.size(); }
    // The first dirty record, or null.
    CRecord* GetFirst() const;
    bool IsRecordDirty(const CRecord* record) const;
    // The field's dirty bit, whether or not the record is listed; false without details or
    // beyond the bits.
    bool IsRecordFieldDirty(const CRecord* record, std::uint64_t fieldId) const;
    // False for a null record or an unknown field name.
    bool IsRecordFieldDirty(const CRecord* record, const std::string& fieldName) const;
    bool IsRecordFieldsDirty(const CRecord* record, const btl::BTLBitVec& fields) const;
    // The record's dirty bits, or an empty vector when it has no details.
    const btl::BTLBitVec& GetBitVector(const CRecord* record) const;
    // False for a null record or one without details; else the merged type (-1 when clean).
    bool GetTransactionType(const CRecord* record, EXactType& type) const;

    // The dirty fields of the first record, with their current values (nothing when empty).
    void EnumerateFirstFields(IUpdateTrackerFieldEnum& sink);
    // False when the record is not dirty. Enumerating does not clean the record.
    bool EnumerateRecordFields(const CRecord* record, IUpdateTrackerFieldEnum& sink);
    bool EnumerateRecordFieldsValueless(const CRecord* record,
                                        IUpdateTrackerValuelessFieldEnum& sink);
    // Cleans and unlinks the first record (OnRecordUnavailable).
    void PopFirst();
    void PopRecord(CRecord* record);
    // Cleans every record at once (OnTrackerReset).
    void Reset();

    // Marks fields dirty without a value update (nothing when `fields` has no set bit).
    void MergeUpdatedFields(CRecord* record, const btl::BTLBitVec& fields, EXactType type);
    // Takes over what another tracker of the same handler and layer holds for otherRecord
    // (record when null).
    void MergeUpdatedFields(CRecord* record, const CUpdateTracker& other,
                            const CRecord* otherRecord);
    void SetAllFieldsDirty(CRecord* record, EXactType type);

    // Schema listener.
    void OnHandlerEdit(const CHandler& handler, CHandler::PropIds id) override;
    void OnHandlerRemove(const CHandler& handler) override;
    void OnRecordSetRemove(const CHandler& handler, const CRecordSet& recordSet) override;
    void OnRecordRemove(const CHandler& handler, const CRecordSet& recordSet,
                        CRecord& record) override;
    // Value listener.
    void OnFieldUpdate(const CRecordSet& recordSet, CRecord& record, const CFieldDef& fieldDef,
                       const CField& field, std::uint64_t layer) override;
    void OnFieldUpdatePartial(const CRecordSet& recordSet, CRecord& record,
                              const CFieldDef& fieldDef, const CField& field, std::uint64_t layer,
                              std::uint64_t from, std::uint64_t to) override;

private:
    void Deregister(bool handlerGone);
    const CUpdateTrackerRecordDetails* DetailsOf(const CRecord* record) const;
    // Fetches (creating) the record's details and lists them; newlyDirty tells whether they
    // were clean. Null when the record has no slot for this tracker.
    CUpdateTrackerRecordDetails* MakeDirty(CRecord& record, bool& newlyDirty);
    void Announce(CRecord& record, bool newlyDirty);
    // Cleans and unlinks listed details, and tells the sink.
    void Withdraw(CUpdateTrackerRecordDetails& details);
    EXactType CurrentXactType() const;

    CHandler& m_handler;
    const std::uint64_t m_layer;
    std::uint64_t m_index;
    bool m_registered = true;
    CUpdateTrackerRecordDetails::List m_dirty;
    IUpdateTrackerRecordAvailable* m_sink;
    const bool m_listenValues;
    IUpdateTrackerFilter* m_filter;
};

}  // namespace utils
}  // namespace nvldata
