#include <PlexaroCore/UpdateTracker.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

namespace nvldata::utils {

CUpdateTracker::CUpdateTracker(CHandler& handler, std::uint64_t layer,
                               IUpdateTrackerRecordAvailable* sink, bool listenValues,
                               IUpdateTrackerFilter* filter)
    : m_handler(handler),
      m_layer(layer),
      m_index(handler.RegisterUpdateTracker_(this)),
      m_sink(sink),
      m_listenValues(listenValues),
      m_filter(filter) {
    CDataChangeNotifier& notifier = handler.GetChangeNotifier();
    try {
        notifier.RegisterSchema(*this);
        if (listenValues) notifier.RegisterValues(*this, layer);
    } catch (...) {
        notifier.DeregisterSchema(*this);
        handler.DeregisterUpdateTracker_(m_index, this);
        throw;
    }
}

CUpdateTracker::~CUpdateTracker() {
    Reset();
    Deregister(false);
}

void CUpdateTracker::Deregister(bool handlerGone) {
    if (!m_registered) return;
    if (!handlerGone) {
        CDataChangeNotifier& notifier = m_handler.GetChangeNotifier();
        if (m_listenValues) notifier.DeregisterValues(*this, m_layer);
        notifier.DeregisterSchema(*this);
    }
    m_handler.DeregisterUpdateTracker_(m_index, this);
    m_registered = false;
}

CDataXactInfo::EXactType CUpdateTracker::CurrentXactType() const {
    return m_handler.GetData().GetXactInfo().GetType();
}

const CUpdateTrackerRecordDetails* CUpdateTracker::DetailsOf(const CRecord* record) const {
    return record == nullptr ? nullptr : record->GetUpdateTrackerDetails(m_index);
}

CRecord* CUpdateTracker::GetFirst() const {
    const CUpdateTrackerRecordDetails* first = m_dirty.getFirst();
    return first == nullptr ? nullptr : first->GetRecord();
}

bool CUpdateTracker::IsRecordDirty(const CRecord* record) const {
    const CUpdateTrackerRecordDetails* details = DetailsOf(record);
    return details != nullptr && details->getIsvList() == &m_dirty;
}

bool CUpdateTracker::IsRecordFieldDirty(const CRecord* record, std::uint64_t fieldId) const {
    const CUpdateTrackerRecordDetails* details = DetailsOf(record);
    if (details == nullptr || fieldId >= details->GetBitVec().Size()) return false;
    return details->GetBitVec().GetBit(fieldId) != 0;
}

bool CUpdateTracker::IsRecordFieldDirty(const CRecord* record, const std::string& fieldName) const {
    if (record == nullptr) return false;
    const CFieldDef* fieldDef = record->GetParent().FieldDefs().FindByName(fieldName);
    return fieldDef != nullptr && IsRecordFieldDirty(record, fieldDef->GetID());
}

bool CUpdateTracker::IsRecordFieldsDirty(const CRecord* record,
                                         const btl::BTLBitVec& fields) const {
    const CUpdateTrackerRecordDetails* details = DetailsOf(record);
    return details != nullptr && details->IsFieldsDirty(fields);
}

const btl::BTLBitVec& CUpdateTracker::GetBitVector(const CRecord* record) const {
    static const btl::BTLBitVec empty;
    const CUpdateTrackerRecordDetails* details = DetailsOf(record);
    return details == nullptr ? empty : details->GetBitVec();
}

bool CUpdateTracker::GetTransactionType(const CRecord* record, EXactType& type) const {
    const CUpdateTrackerRecordDetails* details = DetailsOf(record);
    if (details == nullptr) return false;
    type = details->GetXactType();
    return true;
}

void CUpdateTracker::EnumerateFirstFields(IUpdateTrackerFieldEnum& sink) {
    CUpdateTrackerRecordDetails* first = m_dirty.getFirst();
    if (first != nullptr) first->EnumDirtyFields(*first->GetRecord(), m_layer, sink);
}

bool CUpdateTracker::EnumerateRecordFields(const CRecord* record, IUpdateTrackerFieldEnum& sink) {
    if (!IsRecordDirty(record)) return false;
    // The details hold the record non-const; this is the same object.
    CRecord& mutableRecord = *DetailsOf(record)->GetRecord();
    DetailsOf(record)->EnumDirtyFields(mutableRecord, m_layer, sink);
    return true;
}

bool CUpdateTracker::EnumerateRecordFieldsValueless(const CRecord* record,
                                                    IUpdateTrackerValuelessFieldEnum& sink) {
    if (!IsRecordDirty(record)) return false;
    CRecord& mutableRecord = *DetailsOf(record)->GetRecord();
    DetailsOf(record)->EnumDirtyFields(mutableRecord, sink);
    return true;
}

void CUpdateTracker::Withdraw(CUpdateTrackerRecordDetails& details) {
    details.ResetAndRemove(m_dirty);
    if (m_sink != nullptr && details.GetRecord() != nullptr)
        m_sink->OnRecordUnavailable(*details.GetRecord());
}

void CUpdateTracker::PopFirst() {
    if (CUpdateTrackerRecordDetails* first = m_dirty.getFirst()) Withdraw(*first);
}

void CUpdateTracker::PopRecord(CRecord* record) {
    if (!IsRecordDirty(record)) return;
    Withdraw(*record->GetUpdateTrackerDetails(m_index, false));
}

void CUpdateTracker::Reset() {
    while (CUpdateTrackerRecordDetails* first = m_dirty.getFirst()) first->ResetAndRemove(m_dirty);
    if (m_sink != nullptr) m_sink->OnTrackerReset();
}

CUpdateTrackerRecordDetails* CUpdateTracker::MakeDirty(CRecord& record, bool& newlyDirty) {
    newlyDirty = false;
    CUpdateTrackerRecordDetails* details = record.GetUpdateTrackerDetails(m_index, true);
    if (details == nullptr) return nullptr;
    if (details->IsClean()) {
        m_dirty.pushBack(details);
        newlyDirty = true;
    }
    return details;
}

void CUpdateTracker::Announce(CRecord& record, bool newlyDirty) {
    if (newlyDirty && m_sink != nullptr) m_sink->OnRecordAvailable(record);
}

void CUpdateTracker::MergeUpdatedFields(CRecord* record, const btl::BTLBitVec& fields,
                                        EXactType type) {
    if (record == nullptr || fields.FindFirstSet() == btl::BTLBitVec::npos) return;
    bool newlyDirty = false;
    CUpdateTrackerRecordDetails* details = MakeDirty(*record, newlyDirty);
    if (details == nullptr) return;
    details->Merge(fields);
    details->MergeXactType(type);
    Announce(*record, newlyDirty);
}

void CUpdateTracker::MergeUpdatedFields(CRecord* record, const CUpdateTracker& other,
                                        const CRecord* otherRecord) {
    if (record == nullptr) return;
    if (&other == this && (otherRecord == nullptr || otherRecord == record)) return;
    if (&other.m_handler != &m_handler || other.m_layer != m_layer) return;
    const CUpdateTrackerRecordDetails* source =
        other.DetailsOf(otherRecord != nullptr ? otherRecord : record);
    if (source == nullptr || source->IsClean()) return;
    bool newlyDirty = false;
    CUpdateTrackerRecordDetails* details = MakeDirty(*record, newlyDirty);
    if (details == nullptr) return;
    details->Merge(record->GetParent(), *source);
    details->MergeXactType(source->GetXactType());
    Announce(*record, newlyDirty);
}

void CUpdateTracker::SetAllFieldsDirty(CRecord* record, EXactType type) {
    if (record == nullptr) return;
    bool newlyDirty = false;
    CUpdateTrackerRecordDetails* details = MakeDirty(*record, newlyDirty);
    if (details == nullptr) return;
    details->SetAllFieldsDirty(record->GetParent());
    details->MergeXactType(type);
    Announce(*record, newlyDirty);
}

void CUpdateTracker::OnHandlerEdit(const CHandler& handler, CHandler::PropIds id) {
    if (&handler != &m_handler || id != CHandler::prop_LayerCount) return;
    if (static_cast<std::uint64_t>(handler.GetLayerCount()) <= m_layer) Reset();
}

void CUpdateTracker::OnHandlerRemove(const CHandler& handler) {
    if (&handler != &m_handler) return;
    Reset();
    // The handler's notifier goes with the handler, and our listeners with it.
    Deregister(true);
}

void CUpdateTracker::OnRecordSetRemove(const CHandler& handler, const CRecordSet& recordSet) {
    if (&handler != &m_handler) return;
    CUpdateTrackerRecordDetails* details = m_dirty.getFirst();
    while (details != nullptr) {
        CUpdateTrackerRecordDetails* next = details->getIsvNext();
        if (details->GetRecord() != nullptr && &details->GetRecord()->GetParent() == &recordSet)
            Withdraw(*details);
        details = next;
    }
}

void CUpdateTracker::OnRecordRemove(const CHandler&, const CRecordSet&, CRecord& record) {
    CUpdateTrackerRecordDetails* details = record.GetUpdateTrackerDetails(m_index, false);
    if (details == nullptr) return;
    details->ResetAndRemove(m_dirty);
    if (m_sink != nullptr) m_sink->OnRecordUnavailable(record);
}

void CUpdateTracker::OnFieldUpdate(const CRecordSet& recordSet, CRecord& record,
                                   const CFieldDef& fieldDef, const CField& field, std::uint64_t) {
    if (m_filter != nullptr && !m_filter->IsTracked(record, fieldDef)) return;
    bool newlyDirty = false;
    CUpdateTrackerRecordDetails* details = MakeDirty(record, newlyDirty);
    if (details == nullptr) return;
    details->MergeXactType(CurrentXactType());
    details->SetFieldDirty(recordSet, field.GetFID());
    Announce(record, newlyDirty);
}

void CUpdateTracker::OnFieldUpdatePartial(const CRecordSet& recordSet, CRecord& record,
                                          const CFieldDef& fieldDef, const CField& field,
                                          std::uint64_t, std::uint64_t from, std::uint64_t to) {
    if (m_filter != nullptr && !m_filter->IsTracked(record, fieldDef)) return;
    bool newlyDirty = false;
    CUpdateTrackerRecordDetails* details = MakeDirty(record, newlyDirty);
    if (details == nullptr) return;
    details->MergeXactType(CurrentXactType());
    details->SetFieldDirtyPartial(recordSet, field.GetFID(), from, to);
    Announce(record, newlyDirty);
}

}  // namespace nvldata::utils
