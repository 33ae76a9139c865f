#include "Reconfiguration.h"

#include <HandlerFrame/DataTransportNotifiers.h>

#include <PlexaroCore/DataModel.h>

#include "CacheRecordSetStatus.h"

namespace nvlhand::impl::dxp {

namespace {

constexpr std::uint64_t c_noFieldId = static_cast<std::uint64_t>(-1);

void SetBit(btl::BTLBitVec& bits, std::uint64_t index) {
    if (bits.Size() <= index) bits.Resize(static_cast<std::size_t>(index) + 1, 0);
    bits.SetBit(static_cast<std::size_t>(index), 1);
}

}  // namespace

// ---- recording ----

void CReconfigurationRecorder::RecordFieldDef(CCacheRecordSetStatus& recordSet,
                                              const nvldata::CFieldDef& fieldDef, bool resend,
                                              bool recompute, bool historyReset) {
    if (m_set)
        m_set->Add(std::make_unique<CReconfigurationFieldDef>(recordSet, fieldDef, resend,
                                                              recompute, historyReset));
}

void CReconfigurationRecorder::RecordValidationChange(CCacheRecordSetStatus& recordSet) {
    if (m_set)
        m_set->Add(std::make_unique<CReconfigurationRecordset>(
            recordSet, CReconfigurationRecordset::kind_AllFields));
}

void CReconfigurationRecorder::RecordTriggerChange(CCacheRecordSetStatus& recordSet) {
    if (m_set)
        m_set->Add(std::make_unique<CReconfigurationRecordset>(
            recordSet, CReconfigurationRecordset::kind_ForgetStores));
}

void CReconfigurationRecorder::RecordSuspensionChange(CCacheRecordSetStatus& recordSet) {
    if (m_set)
        m_set->Add(std::make_unique<CReconfigurationRecordset>(
            recordSet, CReconfigurationRecordset::kind_ReapplySuspension));
}

void CReconfigurationRecorder::RecordStaticTextChange(CCacheRecordSetStatus& recordSet,
                                                      CCacheRecordStatus& record) {
    if (m_set) m_set->Add(std::make_unique<CReconfigurationPage>(recordSet, record));
}

// ---- applying ----

void CReconfigurationFieldDef::Apply(CReconfigurationHandlerFilter& filter) {
    const std::uint64_t id = m_fieldDef.GetID();
    if (id == c_noFieldId) return;
    CReconfigurationRecordsetFilter& set = filter.GetRecordsetFilter(m_recordSet);
    if (m_resend) set.SetResend(id);
    if (m_recompute) set.SetRecompute(id);
    if (m_historyReset) set.HistoryResets().push_back(id);
}

void CReconfigurationRecordset::Apply(CReconfigurationHandlerFilter& filter) {
    CReconfigurationRecordsetFilter& set = filter.GetRecordsetFilter(m_recordSet);
    switch (m_kind) {
        case kind_AllFields: set.allFields = true; break;
        case kind_ForgetStores: set.forgetStores = true; break;
        case kind_ReapplySuspension: set.reapplySuspension = true; break;
    }
}

void CReconfigurationPage::Apply(CReconfigurationHandlerFilter& filter) {
    filter.GetRecordsetFilter(m_recordSet).RecordsToResend().insert(&m_record);
}

CReconfigurationRecordsetFilter::CReconfigurationRecordsetFilter(CCacheRecordSetStatus& recordSet)
    : m_recordSet(recordSet) {
    const std::size_t count =
        static_cast<std::size_t>(recordSet.GetRecordSet().GetFieldDefCount());
    m_resend.Resize(count, 0);
    m_recompute.Resize(count, 0);
}

void CReconfigurationRecordsetFilter::SetResend(std::uint64_t fieldId) { SetBit(m_resend, fieldId); }

void CReconfigurationRecordsetFilter::SetRecompute(std::uint64_t fieldId) {
    SetBit(m_recompute, fieldId);
}

CReconfigurationRecordsetFilter& CReconfigurationHandlerFilter::GetRecordsetFilter(
    CCacheRecordSetStatus& recordSet) {
    auto& slot = m_filters[&recordSet];
    if (!slot) slot = std::make_unique<CReconfigurationRecordsetFilter>(recordSet);
    return *slot;
}

void CReconfigurationHandlerFilter::Execute() {
    for (auto& [cache, filter] : m_filters)
        cache->ApplyReconfiguration(*filter, filter->allFields, filter->forgetStores,
                                    filter->reapplySuspension);
}

}  // namespace nvlhand::impl::dxp
