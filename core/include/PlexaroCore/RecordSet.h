#pragma once

// nvldata::CRecordSet: one named table of a handler: its field definitions, reachable by name
// and by field ID (FID), its named records, its unidentified records and its null record.
//
// FIDs are dense positions: field definitions are numbered 0, 1, 2 ... in creation order, and
// removing one renumbers those after it (in a master model each renumbered definition's
// prop_MasterId edit is announced, so replicas follow). Every record holds its fields in a
// vector indexed by the same FIDs; creating or removing a field definition inserts or removes
// a slot in every named and unidentified record (records parked by deferred deletion are left
// alone) and in the null record.
//
// Unidentified records have no name: listeners do not hear of them until they are identified.
// The null record (no name, every field allocated, every value unpopulated) supplies the
// values read from fields a record has not allocated.
//
// Interest sets: the IDs of the handlers interested in a record set (its own
// prop_InterestedHandlers, or else the union of its field definitions' interests), computed on
// first use and cached until a relevant property changes.

#include <PlexaroCore/Container.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataItem.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>
#include <PlexaroCore/Record.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nvldata {

class CData;
class CHandler;
class CDataEnumerator;
class IDataChangeSchema;

// The field definitions of a record set: a name index (removal deletes at once) and the list
// by FID.
class CFieldDefs
    : public nvlcmn::TContainer<CData, CDataEnumerator, CRecordSet, CFieldDef, 10, false> {
public:
    CFieldDefs(CData& data, CRecordSet& recordSet) : TContainer(data, recordSet) {}

private:
    friend class CRecordSet;
    std::vector<CFieldDef*> m_byFid;
};

class CRecordSet : public CDataItem, public nvlcmn::TParentRef<CHandler> {
public:
    enum PropIds : std::uint32_t {
        prop_Partition = 0,           // long
        prop_RecordSetId = 1,         // long: set by a master model
        prop_DynamicRecords = 2,      // bool: records may be added at run time
        prop_DynamicFields = 3,       // bool: field definitions made at run time, fields JIT
        prop_PageBased = 4,           // bool
        prop_Comment = 5,             // string
        prop_InterestedHandlers = 6,  // array of handler IDs
        prop_MaxDynamicRecords = 7,   // long
        prop_CacheStatus = 8,         // bool: kept by the output data cache
        // 9 to 12, 14, 15, 18 and 19 are carried, not interpreted by the model.
        prop_UsesPageFormatting = 9,
        prop_UsesPageStripping = 10,
        prop_UsesChainFileImport = 11,
        prop_UsesResidual = 12,
        prop_StatusId = 13,  // long: the record set's status item
        prop_FrameworkRecords = 14,
        prop_OutputGateOpen = 15,
        prop_PageBuildBased = 16,  // bool
        prop_DynamicPage = 17,     // bool
        prop_RunTimeCreated = 18,
        prop_ServedRecordSet = 19,  // string
        prop_Count = 20,
    };
    using PropertySet = nvlcmn::TPropertySet<CRecordSet, unsigned int>;
    using RecordContainer =
        nvlcmn::TContainer<CData, CDataEnumerator, CRecordSet, CRecord, 50, true>;

    static constexpr std::int32_t c_rsidNull = -1;

    // Made by a handler's record set container; a master model gives it its ID at once.
    CRecordSet(CData& data, CHandler& handler);
    ~CRecordSet() override;

    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    CDataChangeNotifier& GetChangeNotifier() const { return m_notifier; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    RecordContainer& Records() { return m_records; }
    const RecordContainer& Records() const { return m_records; }
    CFieldDefs& FieldDefs() { return m_fieldDefs; }
    const CFieldDefs& FieldDefs() const { return m_fieldDefs; }

    std::uint64_t GetFieldDefCount() const { return m_fieldDefs.m_byFid.size(); }
    // Throws CInvalidFieldDefException for a FID beyond the count.
    CFieldDef& GetFieldDef(std::uint64_t fid);
    const CFieldDef& GetFieldDef(std::uint64_t fid) const;
    // Hands every field definition, in FID order, to the enumerator.
    void EnumFieldDefsInFIDOrder(CDataEnumerator& enumerator);

    const CRecord& GetNullRecord_() const { return *m_nullRecord; }

    // A record without a name, known only to this record set; nothing is announced.
    CRecord& CreateUnidentifiedRecord(bool singleLayer);
    // Names an unidentified record and makes it a named record of this record set (announced
    // as an add, then one update per populated value). With replaceExisting, a named record
    // of that name whose prop_Deleted is true is removed first. Throws
    // CRecordNotUnidentifiedException, CCantIdentifySingleLayerUnidentifiedRecordException,
    // CUnidentifiedRecordUnknownException, CAlreadyExistsException or CAddRefusedException;
    // the record then stays unidentified with an empty name.
    void IdentifyUnidentifiedRecord(CRecord& record, const std::string& name, bool replaceExisting);
    // Removes a named record (announced) after copying its layer into a new unidentified
    // record, which it returns.
    CRecord& UnidentifyIdentifiedRecord(CRecord& record, std::uint64_t layer);
    // Deletes an unidentified record; nothing is announced.
    void DestroyUnidentifiedRecord(CRecord& record);

    // Records may be added now: prop_DynamicRecords is true (null throws CNullPropValue) and
    // the named records are fewer than prop_MaxDynamicRecords (no limit when null).
    bool IsDynamicRecordAddAllowed() const;

    const std::set<std::int32_t>& GetIntHands() const;
    bool HasInterestedHandlers() const { return !GetIntHands().empty(); }
    bool IsInterestedHandler(std::int32_t handlerId) const {
        return GetIntHands().count(handlerId) != 0;
    }
    void InvalidateIntHandsFromFieldDefs_();

    // With prop_DynamicFields true: removes (logged, announced) every field definition that
    // no named record populates on the layer, inside a data update transaction when none is
    // open.
    void IdentifyAndRemoveUnreferencedFieldDefs(std::uint64_t layer);

    // Called by the field definitions' constructor and destructor only; any other use throws
    // CFieldDefTamperException.
    std::uint64_t AllocFieldDefID_(CFieldDef& fieldDef);
    void DeallocFieldDefID_(CFieldDef& fieldDef);

    // For the records' field slot renumbering: every named and unidentified record.
    template <class F>
    void ForEachLiveRecord(F&& visit) {
        m_records.ForEachItem(visit);
        for (CRecord* record : m_unidentified) visit(*record);
    }

private:
    friend PropertySet;
    friend class CHandler;

    void PropertyChanged(std::uint32_t id);
    [[noreturn]] void ThrowInvalidFieldDefException(std::uint64_t fid) const;
    void MarkPopulatedFields(const CRecord& record, std::vector<std::uint64_t>& counts,
                             std::uint64_t layer) const;
    void RemoveUnreferencedFieldDefs(const std::vector<std::uint64_t>& counts);
    void CheckUnidentified(const CRecord& record) const;

    // Declaration order fixes the order of destruction: the properties, notifier and local
    // data go before the field definitions, and the records go last.
    RecordContainer m_records;
    CFieldDefs m_fieldDefs;
    PropertySet m_properties;
    mutable CDataChangeNotifier m_notifier;
    mutable nvlcmn::CLocalData m_localData;
    mutable std::set<std::int32_t> m_intHands;
    mutable bool m_intHandsComputed = false;
    std::set<CRecord*> m_unidentified;
    std::unique_ptr<CRecord> m_nullRecord;
};

// Holds records whose add announcement is deferred, and delivers them to one schema listener.
class CDataRecordAddDelayer {
public:
    CDataRecordAddDelayer() = default;
    CDataRecordAddDelayer(const CDataRecordAddDelayer&) = default;
    CDataRecordAddDelayer& operator=(const CDataRecordAddDelayer&) = default;

    // False while delivering (the caller announces the add itself); otherwise holds the record
    // (once) and returns true.
    bool DeferAdd(CRecord& record);
    void RemoveDeferAdd(CRecord& record);
    // Calls listener->OnRecordAdd for every held record; an exception from the listener is
    // logged and ends the delivery. The held set is emptied in every case.
    void DoDeferredAdds(IDataChangeSchema* listener);

private:
    std::set<CRecord*> m_records;
    bool m_delivering = false;
};

}  // namespace nvldata
