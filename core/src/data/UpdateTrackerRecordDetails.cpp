#include <PlexaroCore/UpdateTrackerRecordDetails.h>

#include <PlexaroCore/Field.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <algorithm>

namespace nvldata::utils {

namespace {
constexpr std::uint64_t kMaxPosition = 0xFFFF;
}  // namespace

CUpdateTrackerRecordDetails::CUpdateTrackerRecordDetails(
    CUpdateTrackerRecordDetails&& other) noexcept {
    TakeOver(other);
}

CUpdateTrackerRecordDetails& CUpdateTrackerRecordDetails::operator=(
    CUpdateTrackerRecordDetails&& other) noexcept {
    if (this != &other) {
        removeFromIsvList();
        TakeOver(other);
    }
    return *this;
}

// The new object takes the source's record, bits, ranges, type and place in its dirty list;
// the source is left clean.
void CUpdateTrackerRecordDetails::TakeOver(CUpdateTrackerRecordDetails& other) noexcept {
    m_record = other.m_record;
    m_dirty = std::move(other.m_dirty);
    m_ranges = std::move(other.m_ranges);
    m_type = other.m_type;
    if (List* list = other.getIsvList()) list->replace(&other, this);
    other.m_dirty = btl::BTLBitVec();
    other.m_type = CDataXactInfo::type_NoTransaction;
}

CDataXactInfo::EXactType CUpdateTrackerRecordDetails::MergeXactType(EXactType type) {
    CDataXactInfo::MergeXactType(m_type, type);
    return m_type;
}

void CUpdateTrackerRecordDetails::Reset() {
    m_dirty.ClearAll();
    m_type = CDataXactInfo::type_NoTransaction;
}

void CUpdateTrackerRecordDetails::ResetAndRemove(List& list) {
    if (getIsvList() != &list) return;
    list.remove(this);
    Reset();
}

bool CUpdateTrackerRecordDetails::IsFieldsDirty(const btl::BTLBitVec& fields) const {
    return IsDirty() && m_dirty.HasAnyMatchingSetBits(fields);
}

void CUpdateTrackerRecordDetails::SetFieldDirty(const CRecordSet& recordSet,
                                                std::uint64_t fieldId) {
    if (fieldId >= m_dirty.Size()) m_dirty.Resize(recordSet.GetFieldDefCount(), 0);
    if (fieldId < m_dirty.Size()) m_dirty.SetBit(fieldId, 1);
    if (m_ranges && fieldId < m_ranges->size()) (*m_ranges)[fieldId] = Range(0, 0);
}

void CUpdateTrackerRecordDetails::SetFieldDirtyPartial(const CRecordSet& recordSet,
                                                       std::uint64_t fieldId, std::uint64_t from,
                                                       std::uint64_t to) {
    const bool wasDirty = fieldId < m_dirty.Size() && m_dirty.GetBit(fieldId) != 0;
    if (!wasDirty) SetFieldDirty(recordSet, fieldId);
    const std::uint64_t count = recordSet.GetFieldDefCount();
    if (!m_ranges) {
        m_ranges = std::make_unique<std::vector<Range>>(count, Range(0, 0));
    } else if (fieldId >= m_ranges->size() && m_ranges->size() < count) {
        m_ranges->resize(count, Range(0, 0));
    }
    if (fieldId >= m_ranges->size()) return;
    Range& entry = (*m_ranges)[fieldId];
    // Positions are kept in 16 bits; a change reaching beyond them counts as the whole field.
    if (from > kMaxPosition || to > kMaxPosition) {
        entry = Range(0, 0);
        return;
    }
    const auto from16 = static_cast<std::uint16_t>(from);
    const auto to16 = static_cast<std::uint16_t>(to);
    if (!wasDirty) {
        entry = Range(from16, to16);
    } else if (entry.first != entry.second) {
        entry = Range(std::min(entry.first, from16), std::max(entry.second, to16));
    }
}

void CUpdateTrackerRecordDetails::SetAllFieldsDirty(const CRecordSet& recordSet) {
    const std::uint64_t count = recordSet.GetFieldDefCount();
    if (m_dirty.Size() < count) m_dirty.Resize(count, 0);
    m_dirty.SetAll(1);
    if (m_ranges) std::fill(m_ranges->begin(), m_ranges->end(), Range(0, 0));
}

void CUpdateTrackerRecordDetails::Merge(const btl::BTLBitVec& fields) {
    if (m_dirty.Size() < fields.Size()) m_dirty.Resize(fields.Size(), 0);
    m_dirty.Or(fields);
}

void CUpdateTrackerRecordDetails::SetBitGrowing(std::uint64_t fieldId,
                                                const CRecordSet& recordSet) {
    if (fieldId >= m_dirty.Size())
        m_dirty.Resize(std::max<std::uint64_t>(fieldId + 1, recordSet.GetFieldDefCount()), 0);
    m_dirty.SetBit(fieldId, 1);
}

void CUpdateTrackerRecordDetails::Merge(const CRecordSet& recordSet,
                                        const CUpdateTrackerRecordDetails& other) {
    const std::uint64_t count = recordSet.GetFieldDefCount();
    if (m_dirty.Size() < other.m_dirty.Size() && m_dirty.Size() < count) m_dirty.Resize(count, 0);
    if (!other.m_ranges) {
        m_dirty.Or(other.m_dirty);
        return;
    }
    const std::uint64_t end = std::min<std::uint64_t>(count, other.m_dirty.Size());
    for (std::uint64_t i = 0; i < end; ++i) {
        if (other.m_dirty.GetBit(i) == 0) continue;
        if (i < other.m_ranges->size() &&
            (*other.m_ranges)[i].first != (*other.m_ranges)[i].second) {
            const Range& range = (*other.m_ranges)[i];
            SetFieldDirtyPartial(recordSet, i, range.first, range.second);
        } else {
            SetBitGrowing(i, recordSet);
            if (m_ranges && i < m_ranges->size()) (*m_ranges)[i] = Range(0, 0);
        }
    }
}

template <class Visit>
void CUpdateTrackerRecordDetails::ForEachDirty(const CRecord& record, Visit&& visit) const {
    const std::uint64_t end =
        std::min<std::uint64_t>(record.GetParent().GetFieldDefCount(), m_dirty.Size());
    const std::size_t first = m_dirty.FindFirstSet();
    if (first == btl::BTLBitVec::npos) return;
    for (std::uint64_t i = first; i < end; ++i) {
        if (m_dirty.GetBit(i) == 0) continue;
        if (m_ranges && i < m_ranges->size() && (*m_ranges)[i].first != (*m_ranges)[i].second) {
            visit(i, true, (*m_ranges)[i].first, (*m_ranges)[i].second);
        } else {
            visit(i, false, 0, 0);
        }
    }
}

void CUpdateTrackerRecordDetails::EnumDirtyFields(CRecord& record, std::uint64_t layer,
                                                  IUpdateTrackerFieldEnum& sink) const {
    const CRecord& reader = record;
    ForEachDirty(record,
                 [&](std::uint64_t fid, bool partial, std::uint64_t from, std::uint64_t to) {
                     const CValue& value = reader.GetField(fid).GetValue(layer);
                     if (partial) {
                         sink.OnUTEFieldPartial(record, fid, value, from, to);
                     } else {
                         sink.OnUTEField(record, fid, value);
                     }
                 });
}

void CUpdateTrackerRecordDetails::EnumDirtyFields(CRecord& record,
                                                  IUpdateTrackerValuelessFieldEnum& sink) const {
    ForEachDirty(record,
                 [&](std::uint64_t fid, bool partial, std::uint64_t from, std::uint64_t to) {
                     if (partial) {
                         sink.OnUTEValuelessFieldPartial(record, fid, from, to);
                     } else {
                         sink.OnUTEValuelessField(record, fid);
                     }
                 });
}

void CUpdateTrackerRecordDetails::NotifFidOp_(std::uint64_t fieldId, bool inserted,
                                              std::uint64_t newCount) {
    if (IsClean()) {
        if (!inserted) {
            m_dirty.Resize(newCount, 0);
            if (m_ranges) m_ranges->resize(newCount, Range(0, 0));
        }
        return;
    }
    if (inserted) {
        const std::uint64_t oldSize = m_dirty.Size();
        m_dirty.Resize(newCount, 0);
        for (std::uint64_t k = newCount; k-- > fieldId + 1;)
            m_dirty.SetBit(k, k - 1 < oldSize ? m_dirty.GetBit(k - 1) : 0);
        if (fieldId < m_dirty.Size()) m_dirty.ClearBit(fieldId);
        if (m_ranges && fieldId < m_ranges->size())
            m_ranges->insert(m_ranges->begin() + static_cast<std::ptrdiff_t>(fieldId), Range(0, 0));
        return;
    }
    const std::uint64_t size = m_dirty.Size();
    for (std::uint64_t k = fieldId; k + 1 < size; ++k) m_dirty.SetBit(k, m_dirty.GetBit(k + 1));
    m_dirty.Resize(newCount, 0);
    if (m_ranges && fieldId < m_ranges->size())
        m_ranges->erase(m_ranges->begin() + static_cast<std::ptrdiff_t>(fieldId));
}

}  // namespace nvldata::utils
