#pragma once

// nvldata::utils::CUpdateTrackerRecordDetails: what one conflating update tracker knows about
// one record: which fields changed since the record was last collected (a bit per FID), for
// text fields optionally which part changed, and the highest transaction type that touched the
// record. Every record keeps one per update tracker slot of its handler (Record.h); the
// tracker links the details of its dirty records into its dirty list, so a record is dirty
// exactly while its details are in a list.
//
// Moving a details object (the record's vector does when it grows) moves its place in the
// dirty list to the new object and leaves the source clean. A details object destroyed while
// dirty leaves its list first.
//
// Partial ranges: created on the first partial update, one (from, to) pair of 16-bit
// positions per FID; from == to means the whole field changed.

#include <PlexaroCore/DataXactInfo.h>

#include <Brantel/BTLBitVec.h>
#include <Brantel/BTLIsvList.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace nvldata {

class CRecord;
class CRecordSet;
class CValue;

namespace utils {

// Receives the dirty fields of a record with their current values on the tracker's layer.
class IUpdateTrackerFieldEnum {
public:
    virtual void OnUTEField(CRecord& record, std::uint64_t fieldId, const CValue& value) = 0;
    virtual void OnUTEFieldPartial(CRecord& record, std::uint64_t fieldId, const CValue& value,
                                   std::uint64_t from, std::uint64_t to) = 0;

protected:
    ~IUpdateTrackerFieldEnum() = default;
};

// Receives the dirty fields of a record without values.
class IUpdateTrackerValuelessFieldEnum {
public:
    virtual void OnUTEValuelessField(CRecord& record, std::uint64_t fieldId) = 0;
    virtual void OnUTEValuelessFieldPartial(CRecord& record, std::uint64_t fieldId,
                                            std::uint64_t from, std::uint64_t to) = 0;

protected:
    ~IUpdateTrackerValuelessFieldEnum() = default;
};

class CUpdateTrackerRecordDetails : public btl::BTLPIsvListNode<CUpdateTrackerRecordDetails> {
public:
    using List = btl::BTLIsvList<CUpdateTrackerRecordDetails>;
    using EXactType = CDataXactInfo::EXactType;
    using Range = std::pair<std::uint16_t, std::uint16_t>;

    explicit CUpdateTrackerRecordDetails(CRecord* record = nullptr) : m_record(record) {}
    CUpdateTrackerRecordDetails(CUpdateTrackerRecordDetails&& other) noexcept;
    CUpdateTrackerRecordDetails& operator=(CUpdateTrackerRecordDetails&& other) noexcept;
    CUpdateTrackerRecordDetails(const CUpdateTrackerRecordDetails&) = delete;
    CUpdateTrackerRecordDetails& operator=(const CUpdateTrackerRecordDetails&) = delete;
    ~CUpdateTrackerRecordDetails() = default;

    bool IsDirty() const { return isInIsvList(); }
    bool IsClean() const { return !isInIsvList(); }

    CRecord* GetRecord() const { return m_record; }
    void associateRecord(CRecord* record) { m_record = record; }
    const btl::BTLBitVec& GetBitVec() const { return m_dirty; }
    EXactType GetXactType() const { return m_type; }
    // The merged type becomes the larger of the two; returns it.
    EXactType MergeXactType(EXactType type);
    // Null, or the partial range array.
    const std::vector<Range>* GetPartialRanges() const { return m_ranges.get(); }

    // Bits cleared, type -1 (the ranges become whole fields).
    void Reset();
    // When in `list`: taken out, then Reset.
    void ResetAndRemove(List& list);

    // Dirty and some bit in common.
    bool IsFieldsDirty(const btl::BTLBitVec& fields) const;
    void SetFieldDirty(const CRecordSet& recordSet, std::uint64_t fieldId);
    void SetFieldDirtyPartial(const CRecordSet& recordSet, std::uint64_t fieldId,
                              std::uint64_t from, std::uint64_t to);
    void SetAllFieldsDirty(const CRecordSet& recordSet);
    void Merge(const btl::BTLBitVec& fields);
    void Merge(const CRecordSet& recordSet, const CUpdateTrackerRecordDetails& other);

    // Every dirty field below the record set's field count, in FID order.
    void EnumDirtyFields(CRecord& record, std::uint64_t layer, IUpdateTrackerFieldEnum& sink) const;
    void EnumDirtyFields(CRecord& record, IUpdateTrackerValuelessFieldEnum& sink) const;

    // A field definition was inserted or removed at `fieldId`; `newCount` is the new number
    // of FIDs.
    void NotifFidOp_(std::uint64_t fieldId, bool inserted, std::uint64_t newCount);

private:
    void TakeOver(CUpdateTrackerRecordDetails& other) noexcept;
    void SetBitGrowing(std::uint64_t fieldId, const CRecordSet& recordSet);
    template <class Visit>
    void ForEachDirty(const CRecord& record, Visit&& visit) const;

    CRecord* m_record = nullptr;
    btl::BTLBitVec m_dirty;
    std::unique_ptr<std::vector<Range>> m_ranges;
    EXactType m_type = CDataXactInfo::type_NoTransaction;
};

}  // namespace utils
}  // namespace nvldata
