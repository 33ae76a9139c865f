#pragma once

// nvldata::utils::CFullTickUpdateTracker: queues every update of the records of one handler, for
// output paths that must send each tick rather than the latest state. Every update bracket of a
// record (OnRecordUpdateBegin .. OnRecordUpdateEnd of the root notifier's layer 0) becomes one
// queued CRecordFullTickUpdate holding the values given in that bracket; a field set twice in
// one bracket holds the newer value, so the queued update always ends in the record's state.
//
// The queue is unbounded until IsSendingQueueFull is first asked; from then on it counts as
// full when its length equals the configured maximum, and a new update is then abandoned with
// the error "Insert queue has reached the maximum size [%d], new update for record [%s] is
// abandoned". IsSendingQueueFull answers true while the queue has room (the sense the handler
// framework's queue status relies on).
//
// Created for layer 0 (the bracket exists only there). Registers with the handler for a slot,
// as schema listener on the handler's notifier and, with listenValues, as value listener on the
// root notifier of the data model, which outlives the handler: destroy the tracker before the
// data model. Records of other handlers are ignored. The sink and the filter are kept but not
// consulted. Runs on the data model's thread.

#include <PlexaroCore/UpdateTracker.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace nvldata {

class CData;

namespace utils {

// One queued update: the record and the values given in one bracket, by field ID.
class CRecordFullTickUpdate {
public:
    using FieldMap = std::map<std::uint64_t, CValue>;

    explicit CRecordFullTickUpdate(CRecord* record) : m_record(record) {}
    CRecord* GetRecord() const { return m_record; }
    FieldMap& GetFields() { return m_fields; }
    const FieldMap& GetFields() const { return m_fields; }

private:
    CRecord* m_record;
    FieldMap m_fields;
};

class CFullTickUpdateTracker : public CTrackerSchemaListener, public IDataChangeValues {
public:
    // `maximum`: the queue length at which the queue counts as full (once asked).
    CFullTickUpdateTracker(CHandler& handler, std::uint64_t layer, std::uint64_t maximum,
                           IUpdateTrackerRecordAvailable* sink = nullptr, bool listenValues = true,
                           IUpdateTrackerFilter* filter = nullptr);
    CFullTickUpdateTracker(const CFullTickUpdateTracker&) = delete;
    CFullTickUpdateTracker& operator=(const CFullTickUpdateTracker&) = delete;
    // Destroys the open and the queued updates and withdraws its listeners.
    ~CFullTickUpdateTracker();

    std::uint64_t GetIndex() const { return m_index; }
    bool IsRegistered() const { return m_registered; }

    // The oldest queued update (still queued), or null.
    CRecordFullTickUpdate* GetFirstUpdatedRecord() const;
    // Takes the oldest update out of the queue; null when empty.
    std::unique_ptr<CRecordFullTickUpdate> DequeueSendingQueue();
    // Queues the update and takes it (update becomes null, true), unless it is null or the
    // queue is full (logged; the caller keeps it, false).
    bool EnqueueSendingQueue(std::unique_ptr<CRecordFullTickUpdate>& update);
    bool IsSendingQueueEmpty() const { return m_queue.empty(); }
    std::uint64_t GetSendingQueueSize() const { return m_queue.size(); }
    // Fixes the limit at the configured maximum; false (with the error line) when the queue is
    // at it, true while there is room.
    bool IsSendingQueueFull();
    static CRecord* GetRecord(const CRecordFullTickUpdate& update) { return update.GetRecord(); }
    static const CRecordFullTickUpdate::FieldMap& GetRecordUpdateMap(
        const CRecordFullTickUpdate& update) {
        return update.GetFields();
    }

    // Value listener.
    void OnRecordUpdateBegin(const CRecordSet& recordSet, CRecord& record) override;
    void OnFieldUpdate(const CRecordSet& recordSet, CRecord& record, const CFieldDef& fieldDef,
                       const CField& field, std::uint64_t layer) override;
    void OnRecordUpdateEnd(const CRecordSet& recordSet, CRecord& record) override;
    // Schema listener.
    void OnHandlerRemove(const CHandler& handler) override;
    void OnRecordSetRemove(const CHandler& handler, const CRecordSet& recordSet) override;
    void OnRecordRemove(const CHandler& handler, const CRecordSet& recordSet,
                        CRecord& record) override;
    void OnFieldDefRemove(const CHandler& handler, const CRecordSet& recordSet,
                          const CFieldDef& fieldDef) override;

private:
    void Deregister(bool handlerGone);
    bool IsAtLimit() const {
        return static_cast<std::int64_t>(m_queue.size()) == m_effectiveMaximum;
    }
    void LogQueueFull(std::int64_t maximum, const std::string& recordName) const;
    // Drops the queued updates whose record passes `match`, with the info line.
    template <class Match>
    void DropQueued(Match&& match);

    CHandler& m_handler;
    CData& m_data;
    const std::uint64_t m_layer;
    std::uint64_t m_index;
    bool m_registered = true;
    bool m_valuesRegistered = false;
    IUpdateTrackerRecordAvailable* m_sink;
    const bool m_listenValues;
    IUpdateTrackerFilter* m_filter;
    std::unique_ptr<CRecordFullTickUpdate> m_open;
    // -1 never equals a length: unbounded until IsSendingQueueFull is asked.
    std::int64_t m_effectiveMaximum = -1;
    const std::int64_t m_configuredMaximum;
    std::deque<std::unique_ptr<CRecordFullTickUpdate>> m_queue;
    std::string m_lastRecordName;
};

}  // namespace utils
}  // namespace nvldata
