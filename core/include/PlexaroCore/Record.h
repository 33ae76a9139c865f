#pragma once

// nvldata::CRecord: one row of a record set: one field per field definition, indexed by field
// ID (FID), each field holding one value per data layer of the handler (1 for a single-layer
// record).
//
// Fields are allocated just in time: in a record set with dynamic fields a record starts with
// empty slots and allocates a field on its first write access. Read access never allocates:
// an unallocated field reads as the record set's null record's field (unpopulated on every
// layer). Write access is GetField/GetFieldPtr on a non-const record; read access the const
// forms and their R twins.
//
// Bad FIDs throw CInvalidFieldException, field definitions of another record set
// CInvalidFieldDefException, unknown names nvlcmn::CNotFoundException; the record is unchanged.

#include <PlexaroCore/Container.h>
#include <PlexaroCore/DataItem.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>
#include <PlexaroCore/UpdateTrackerRecordDetails.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace nvldata {

class CData;
class CRecordSet;
class CFieldDef;
class CField;
class CDataChangeNotifier;

class CRecord : public CDataItem, public nvlcmn::TParentRef<CRecordSet> {
public:
    enum PropIds : std::uint32_t {
        prop_InterestedHandlers = 0,  // array of handler IDs
        prop_CacheStatus = 1,         // bool: kept by the output data cache
        prop_StatusId = 2,            // long: the record's status item
        prop_Deleted = 3,             // bool: a named record that an identification may replace
        prop_Reserved4 = 4,           // bool: carried, not interpreted by the model
        prop_Count = 5,
    };
    using PropertySet = nvlcmn::TPropertySet<CRecord, unsigned int>;

    enum EFieldFilter : std::int32_t {
        filter_All = 0,
        filter_NotCalculated = 1,  // definitions whose prop_Calculated is false
        filter_Contributed = 2,    // definitions whose prop_Contributed is true
    };
    enum EFidOp : std::int32_t {
        fidop_Remove = 0,
        fidop_InsertEmpty = 1,
        fidop_InsertAllocated = 2,
    };

    // Made by the record set's records container (named), by CreateUnidentifiedRecord, and as
    // the record set's null record.
    CRecord(CData& data, CRecordSet& recordSet, bool singleLayer = false);
    ~CRecord() override;

    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }
    CDataChangeNotifier& GetRootChangeNotifier() const;
    bool IsSingleLayerUnidentified() const { return m_singleLayer; }

    std::uint64_t GetFieldCount() const { return m_fields.size(); }
    std::uint64_t GetLayerCount() const;

    // Write access: allocates the field when needed.
    CField& GetField(std::uint64_t fid);
    CField& GetField(const CFieldDef& fieldDef);
    CField& GetField(const char* name);
    CField& GetField(const std::string& name);
    // Any integer is a FID (so that GetField(0) does not read as a null name).
    template <class Int, class = std::enable_if_t<std::is_integral_v<Int>>>
    CField& GetField(Int fid) {
        return GetField(static_cast<std::uint64_t>(fid));
    }
    // Null when there is no definition of that name or the filter does not pass it.
    CField* GetFieldPtr(const char* name, EFieldFilter filter);
    CField* GetFieldPtr(const std::string& name, EFieldFilter filter);

    // Read access: never allocates.
    const CField& GetField(std::uint64_t fid) const;
    const CField& GetField(const CFieldDef& fieldDef) const;
    const CField& GetField(const char* name) const;
    const CField& GetField(const std::string& name) const;
    template <class Int, class = std::enable_if_t<std::is_integral_v<Int>>>
    const CField& GetField(Int fid) const {
        return GetField(static_cast<std::uint64_t>(fid));
    }
    template <class Int, class = std::enable_if_t<std::is_integral_v<Int>>>
    const CField& GetFieldR(Int fid) const {
        return GetField(static_cast<std::uint64_t>(fid));
    }
    const CField& GetFieldR(std::uint64_t fid) const { return GetField(fid); }
    const CField& GetFieldR(const CFieldDef& fieldDef) const { return GetField(fieldDef); }
    const CField& GetFieldR(const char* name) const { return GetField(name); }
    const CField& GetFieldR(const std::string& name) const { return GetField(name); }
    const CField* GetFieldPtr(const char* name, EFieldFilter filter) const;
    const CField* GetFieldPtr(const std::string& name, EFieldFilter filter) const;
    const CField* GetFieldPtrR(const char* name, EFieldFilter filter) const {
        return GetFieldPtr(name, filter);
    }
    const CField* GetFieldPtrR(const std::string& name, EFieldFilter filter) const {
        return GetFieldPtr(name, filter);
    }
    // Whether the field of that FID is allocated (FID below the field count).
    bool IsFieldAllocated(std::uint64_t fid) const {
        return fid < m_fields.size() && m_fields[fid] != nullptr;
    }

    // Every field's layer set null (fields allocated as needed).
    void Clear(std::uint64_t layer);
    // Every populated value of the layer made unpopulated (fields allocated as needed).
    void UnpopulatePopulatedValues(std::uint64_t layer);
    // The allocated field's value on the layer made unpopulated; the field stays allocated.
    void RemoveField(std::uint64_t fid, std::uint64_t layer);
    void RemoveAllFields(std::uint64_t layer);
    // Copies the source's readable values of the layer (same record set, same field count).
    void CopyLayer(const CRecord& source, std::uint64_t layer);

    const std::set<std::int32_t>& GetIntHands() const;
    bool IsInterestedHandler(std::int32_t handlerId) const;

    // Adds the field slot count to `slots` and the allocated fields to `allocated`.
    void AddJITFieldStats(std::uint64_t& allocated, std::uint64_t& slots) const;

    // The details of update tracker slot `index`, or null.
    const utils::CUpdateTrackerRecordDetails* GetUpdateTrackerDetails(std::uint64_t index) const;
    // With create, first grows the details to the handler's update tracker slot count.
    utils::CUpdateTrackerRecordDetails* GetUpdateTrackerDetails(std::uint64_t index, bool create);

    // Inserts or removes field slot `fid` (record set use, when a field definition is created
    // or removed), tells the update tracker details and renumbers the later fields.
    void NotifFidOp_(std::uint64_t fid, EFidOp op);

private:
    friend PropertySet;
    friend class CRecordSet;
    friend class CField;

    void PropertyChanged(std::uint32_t id);
    void CheckFid(std::uint64_t fid) const;
    const CField& FindField(std::uint64_t fid) const;
    std::uint64_t GetCheckedFid(const CFieldDef& fieldDef) const;
    CField& Allocated(std::uint64_t fid);
    bool PassesFilter(const CFieldDef& fieldDef, EFieldFilter filter) const;
    void ExtendUpdateTrackerDetails(std::uint64_t count);
    void UnpopulateLayer(std::uint64_t fid, std::uint64_t layer);

    PropertySet m_properties;
    const bool m_singleLayer;
    std::vector<std::unique_ptr<CField>> m_fields;
    mutable nvlcmn::CLocalData m_localData;
    mutable std::set<std::int32_t> m_intHands;
    mutable bool m_intHandsComputed = false;
    std::vector<utils::CUpdateTrackerRecordDetails> m_trackerDetails;
};

}  // namespace nvldata
