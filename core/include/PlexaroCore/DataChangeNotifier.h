#pragma once

// nvldata::CDataChangeNotifier: the dispatcher of data model changes. The model holds one at
// each of three levels: the root (CData), each handler and each record set. Listeners register
// on the level whose events they want; only the root notifier passes events on to the lower
// levels: to the handler's notifier, then to the record set's.
//
// The model objects and containers call the entry points; listeners never do. Per event:
//   - transaction bracket, data edits, handler adds: root listeners only;
//   - handler edit/remove/rename, record set add: root, then the handler's notifier;
//   - record set edit/remove/rename, every record and field definition event, and field
//     updates: root, then the handler's notifier, then the record set's;
//   - the per-record update bracket (OnRecordUpdateBegin/End): layer-0 listeners of the root.
//
// Adding a record set, record or field definition announces the add and then one edit per
// non-null property in ascending ID (field definitions skip IDs 1, 2 and 3); edits of the
// object while its add is announced are not reported by themselves. A record beyond its record
// set's dynamic-record maximum is refused: OnAdd returns false and nobody hears of it.
//
// Within a transaction (CData::XactBegin .. XactEnd) the events come in this order:
// OnXactBegin; every change in the order made, layer-0 updates of one record enclosed in one
// OnRecordUpdateBegin/End pair (an update of another record closes the pair first); then
// OnXactEnding, the end of the last record's pair, OnXactFinaliseDataTransport and OnXactEnded.
// A record (or the record set or handler holding it) whose bracket is open has its bracket
// closed before its removal is announced.
//
// Listeners are held by plain pointer, at most once per list, and called synchronously in
// registration order; the lists are walked by index, so a listener may register or deregister
// during a callback (a listener added then may or may not hear the current event). Dispatch
// allocates nothing. The notifier belongs to the thread of its data model.

#include <PlexaroCore/DataExceptions.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvldata {

class CData;
class CHandler;
class CRecordSet;
class CRecord;
class CFieldDef;
class CField;
class IDataChangeXact;
class IDataChangeSchema;
class IDataChangeValues;

class CDataChangeNotifier {
public:
    static constexpr std::uint64_t c_cMaxLayers = 8;

    explicit CDataChangeNotifier(bool root);
    CDataChangeNotifier(const CDataChangeNotifier&) = delete;
    CDataChangeNotifier& operator=(const CDataChangeNotifier&) = delete;

    bool IsRoot() const { return m_root; }

    // Registration: a listener already in the list is not added again; deregistering one that
    // is not registered changes nothing. A layer above 7 throws
    // CMaxLayerCountExceededException and changes nothing.
    void RegisterXact(IDataChangeXact& listener);
    void RegisterSchema(IDataChangeSchema& listener);
    void RegisterValues(IDataChangeValues& listener, std::uint64_t layer);
    void DeregisterXact(IDataChangeXact& listener);
    void DeregisterSchema(IDataChangeSchema& listener);
    void DeregisterValues(IDataChangeValues& listener, std::uint64_t layer);

    // Entry points, called by the data model only.
    void OnXactBegin(const CData& data);
    void OnXactEnding(const CData& data);
    void OnXactFinaliseDataTransport(const CData& data);
    void OnXactEnded(const CData& data);

    void OnEdit(const CData& data, std::uint32_t propId);
    void OnEdit(const CHandler& handler, std::uint32_t propId);
    void OnEdit(const CRecordSet& recordSet, std::uint32_t propId);
    void OnEdit(const CRecord& record, std::uint32_t propId);
    void OnEdit(const CFieldDef& fieldDef, std::uint32_t propId);

    bool OnAdd(CHandler& handler);
    bool OnAdd(CRecordSet& recordSet);
    bool OnAdd(CRecord& record);
    bool OnAdd(CFieldDef& fieldDef);

    void OnRemove(CHandler& handler);
    void OnRemove(CRecordSet& recordSet);
    void OnRemove(CRecord& record);
    void OnRemove(CFieldDef& fieldDef);

    void OnRename(CHandler& handler, const std::string& oldName);
    void OnRename(CRecordSet& recordSet, const std::string& oldName);
    void OnRename(CRecord& record, const std::string& oldName);
    void OnRename(CFieldDef& fieldDef, const std::string& oldName);

    // A layer of 8 or more is ignored; a whole-value update of a record without a name too.
    void OnUpdate(const CField& field, std::uint64_t layer);
    void OnUpdatePartial(const CField& field, std::uint64_t layer, std::uint64_t from,
                         std::uint64_t to);

    // The layer-0 update bracket of the root notifier.
    void BeginUpdate(CRecord* record);
    void EndUpdate();
    // Closes the bracket when it is open for this record: called before a record is deleted
    // without an announcement (an unidentified record), so that no bracket outlives its record.
    void EndUpdateOf(const CRecord& record) {
        if (m_openRecord == &record) EndUpdate();
    }

private:
    template <class F>
    void ForXact(F&& call);
    template <class F>
    void ForSchema(F&& call);
    template <class F>
    void ForValues(std::uint64_t layer, F&& call);

    // The record-set-level and handler-level notifiers of an object.
    static CDataChangeNotifier& HandlerNotifier(const CRecordSet& recordSet);
    static CDataChangeNotifier& RecordSetNotifier(const CRecordSet& recordSet);
    void DeliverUpdate(const CRecordSet& recordSet, CRecord& record, const CFieldDef& fieldDef,
                       const CField& field, std::uint64_t layer);
    void DeliverUpdatePartial(const CRecordSet& recordSet, CRecord& record,
                              const CFieldDef& fieldDef, const CField& field, std::uint64_t layer,
                              std::uint64_t from, std::uint64_t to);
    // Raises the edits of the non-null properties of a new object.
    template <class Item>
    void AnnounceProperties(const Item& item, std::uint32_t firstSkipped,
                            std::uint32_t lastSkipped);

    std::vector<IDataChangeXact*> m_xact;
    std::vector<IDataChangeSchema*> m_schema;
    std::vector<IDataChangeValues*> m_values[c_cMaxLayers];
    const bool m_root;
    const CRecord* m_addingRecord = nullptr;
    const CRecordSet* m_addingRecordSet = nullptr;
    const CFieldDef* m_addingFieldDef = nullptr;
    CRecord* m_openRecord = nullptr;
};

}  // namespace nvldata
