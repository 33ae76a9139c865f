#include <PlexaroCore/FullTickUpdateTracker.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <limits>

namespace nvldata::utils {

namespace {

std::int64_t ToSigned(std::uint64_t maximum) {
    return maximum > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(maximum);
}

const CHandler& HandlerOf(const CRecord& record) {
    return record.GetParent().GetParent();
}

}  // namespace

CFullTickUpdateTracker::CFullTickUpdateTracker(CHandler& handler, std::uint64_t layer,
                                               std::uint64_t maximum,
                                               IUpdateTrackerRecordAvailable* sink,
                                               bool listenValues, IUpdateTrackerFilter* filter)
    : m_handler(handler),
      m_data(handler.GetData()),
      m_layer(layer),
      m_index(handler.RegisterFullTickUpdateTracker_(this)),
      m_sink(sink),
      m_listenValues(listenValues),
      m_filter(filter),
      m_configuredMaximum(ToSigned(maximum)) {
    try {
        handler.GetChangeNotifier().RegisterSchema(*this);
        if (listenValues) {
            m_data.GetChangeNotifier().RegisterValues(*this, layer);
            m_valuesRegistered = true;
        }
    } catch (...) {
        handler.GetChangeNotifier().DeregisterSchema(*this);
        handler.DeregisterFullTickUpdateTracker_(m_index, this);
        throw;
    }
}

CFullTickUpdateTracker::~CFullTickUpdateTracker() {
    Deregister(false);
    // The root notifier outlives the handler: its value listener goes in every case.
    if (m_valuesRegistered) m_data.GetChangeNotifier().DeregisterValues(*this, m_layer);
}

void CFullTickUpdateTracker::Deregister(bool handlerGone) {
    if (!m_registered) return;
    if (!handlerGone) m_handler.GetChangeNotifier().DeregisterSchema(*this);
    m_handler.DeregisterFullTickUpdateTracker_(m_index, this);
    m_registered = false;
}

void CFullTickUpdateTracker::LogQueueFull(std::int64_t maximum,
                                          const std::string& recordName) const {
    btl::LogErr(
        "Insert queue has reached the maximum size [%lld], new update for record [%s] is "
        "abandoned",
        static_cast<long long>(maximum), recordName.c_str());
}

CRecordFullTickUpdate* CFullTickUpdateTracker::GetFirstUpdatedRecord() const {
    return m_queue.empty() ? nullptr : m_queue.front().get();
}

std::unique_ptr<CRecordFullTickUpdate> CFullTickUpdateTracker::DequeueSendingQueue() {
    if (m_queue.empty()) return nullptr;
    std::unique_ptr<CRecordFullTickUpdate> first = std::move(m_queue.front());
    m_queue.pop_front();
    return first;
}

bool CFullTickUpdateTracker::EnqueueSendingQueue(std::unique_ptr<CRecordFullTickUpdate>& update) {
    if (!update) return false;
    if (IsAtLimit()) {
        LogQueueFull(m_effectiveMaximum,
                     update->GetRecord() != nullptr ? update->GetRecord()->GetName() : "");
        return false;
    }
    m_queue.push_back(std::move(update));
    return true;
}

bool CFullTickUpdateTracker::IsSendingQueueFull() {
    m_effectiveMaximum = m_configuredMaximum;
    if (IsAtLimit()) {
        LogQueueFull(m_configuredMaximum, m_lastRecordName);
        return false;
    }
    return true;
}

void CFullTickUpdateTracker::OnRecordUpdateBegin(const CRecordSet&, CRecord& record) {
    // The root notifier brackets the records of every handler; only ours are queued.
    if (&HandlerOf(record) != &m_handler) {
        m_open.reset();
        return;
    }
    m_open = std::make_unique<CRecordFullTickUpdate>(&record);
}

void CFullTickUpdateTracker::OnFieldUpdate(const CRecordSet& recordSet, CRecord& record,
                                           const CFieldDef& fieldDef, const CField& field,
                                           std::uint64_t layer) {
    if (!m_open || m_open->GetRecord() != &record) return;
    const CValue& value = field.GetValue(layer);
    // The newer value replaces an earlier one of the same bracket: the queued update must end
    // in the state the record reached, or the last tick of that field is lost downstream.
    auto [slot, inserted] = m_open->GetFields().try_emplace(field.GetFID(), value);
    if (!inserted) slot->second = value;
    if (btl::GetLoggingLevel() >= btl::LOG_LEVEL_DEBUG)
        btl::LogDbg(
            "Incoming FullTickUpdateTracker record set : [%s], record: [%s], field: [%s], data: "
            "[%s], Layer: [%d]",
            recordSet.GetName().c_str(), record.GetName().c_str(), fieldDef.GetName().c_str(),
            field.GetValueString(layer).c_str(), static_cast<int>(layer));
    m_lastRecordName = record.GetName();
}

void CFullTickUpdateTracker::OnRecordUpdateEnd(const CRecordSet&, CRecord&) {
    if (!m_open) return;
    std::unique_ptr<CRecordFullTickUpdate> update = std::move(m_open);
    if (IsAtLimit()) {
        LogQueueFull(m_effectiveMaximum, update->GetRecord()->GetName());
        return;
    }
    m_queue.push_back(std::move(update));
}

template <class Match>
void CFullTickUpdateTracker::DropQueued(Match&& match) {
    auto kept = std::remove_if(m_queue.begin(), m_queue.end(),
                               [&](const std::unique_ptr<CRecordFullTickUpdate>& update) {
                                   if (!match(*update->GetRecord())) return false;
                                   btl::LogInfo(
                                       "Record Update [%s] is removed from insert queue due to "
                                       "this record is removed from Data Model",
                                       update->GetRecord()->GetName().c_str());
                                   return true;
                               });
    m_queue.erase(kept, m_queue.end());
}

void CFullTickUpdateTracker::OnRecordRemove(const CHandler&, const CRecordSet&, CRecord& record) {
    DropQueued([&](const CRecord& queued) { return &queued == &record; });
}

void CFullTickUpdateTracker::OnRecordSetRemove(const CHandler&, const CRecordSet& recordSet) {
    DropQueued([&](const CRecord& queued) { return &queued.GetParent() == &recordSet; });
}

void CFullTickUpdateTracker::OnFieldDefRemove(const CHandler& handler, const CRecordSet& recordSet,
                                              const CFieldDef& fieldDef) {
    if (handler.RecordSets().FindByName(recordSet.GetName()) == nullptr) return;
    const std::uint64_t removed = fieldDef.GetID();
    // Field IDs are dense: the definitions after the removed one move down by one, and so must
    // the keys of the values queued for them, or they would go out under their neighbour's ID.
    auto renumber = [&](CRecordFullTickUpdate& update) {
        CRecordFullTickUpdate::FieldMap& fields = update.GetFields();
        fields.erase(removed);
        for (auto it = fields.upper_bound(removed); it != fields.end();) {
            auto node = fields.extract(it++);
            node.key() -= 1;
            fields.insert(std::move(node));
        }
    };
    const std::string& name = recordSet.GetName();
    for (std::unique_ptr<CRecordFullTickUpdate>& update : m_queue)
        if (update->GetRecord()->GetParent().GetName() == name) renumber(*update);
    if (m_open && m_open->GetRecord()->GetParent().GetName() == name) renumber(*m_open);
}

void CFullTickUpdateTracker::OnHandlerRemove(const CHandler& handler) {
    if (&handler != &m_handler) return;
    Deregister(true);
}

}  // namespace nvldata::utils
