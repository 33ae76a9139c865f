#pragma once

// The listener interfaces of the data change notifiers (DataChangeNotifier.h):
//   IDataChangeXact    the transaction bracket;
//   IDataChangeSchema  objects added, edited, removed and renamed;
//   IDataChangeValues  field values, per data layer, with the per-record update bracket of
//                      layer 0;
//   IDataChange        the union of the three, for listeners that want every event (register
//                      each part on its own).
//
// Listeners are called synchronously on the data model's thread, in registration order, while
// the change is being made. They are not owned by the notifier and deregister themselves
// before they are destroyed. An exception thrown by a listener leaves the entry point: the
// listeners after it do not hear that event.

#include <PlexaroCore/Data.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <cstdint>
#include <string>

namespace nvldata {

class IDataChangeXact {
public:
    virtual void OnXactBegin(const CData& data) = 0;
    virtual void OnXactEnding(const CData& data) = 0;
    virtual void OnXactFinaliseDataTransport(const CData& data) {}
    virtual void OnXactEnded(const CData& data) = 0;

protected:
    ~IDataChangeXact() = default;
};

// The property IDs are those of the item's PropIds enumeration. A rename passes the old name;
// the object already carries its new one.
class IDataChangeSchema {
public:
    virtual void OnDataEdit(const CData& data, CData::PropIds id) = 0;
    virtual void OnHandlerAdd(const CHandler& handler) = 0;
    virtual void OnHandlerEdit(const CHandler& handler, CHandler::PropIds id) = 0;
    virtual void OnHandlerRemove(const CHandler& handler) = 0;
    virtual void OnHandlerRename(const CHandler& handler, const std::string& oldName) = 0;
    virtual void OnRecordSetAdd(const CHandler& handler, const CRecordSet& recordSet) = 0;
    virtual void OnRecordSetEdit(const CHandler& handler, const CRecordSet& recordSet,
                                 CRecordSet::PropIds id) = 0;
    virtual void OnRecordSetRemove(const CHandler& handler, const CRecordSet& recordSet) = 0;
    virtual void OnRecordSetRename(const CHandler& handler, const CRecordSet& recordSet,
                                   const std::string& oldName) = 0;
    virtual void OnRecordAdd(const CHandler& handler, const CRecordSet& recordSet,
                             CRecord& record) = 0;
    virtual void OnRecordRemove(const CHandler& handler, const CRecordSet& recordSet,
                                CRecord& record) = 0;
    virtual void OnRecordRename(const CHandler& handler, const CRecordSet& recordSet,
                                const CRecord& record, const std::string& oldName) = 0;
    virtual void OnRecordEdit(const CHandler& handler, const CRecordSet& recordSet,
                              const CRecord& record, CRecord::PropIds id) = 0;
    virtual void OnFieldDefAdd(const CHandler& handler, const CRecordSet& recordSet,
                               const CFieldDef& fieldDef) = 0;
    virtual void OnFieldDefEdit(const CHandler& handler, const CRecordSet& recordSet,
                                const CFieldDef& fieldDef, CFieldDef::PropIds id) = 0;
    virtual void OnFieldDefRemove(const CHandler& handler, const CRecordSet& recordSet,
                                  const CFieldDef& fieldDef) = 0;
    virtual void OnFieldDefRename(const CHandler& handler, const CRecordSet& recordSet,
                                  const CFieldDef& fieldDef, const std::string& oldName) = 0;

protected:
    ~IDataChangeSchema() = default;
};

class IDataChangeValues {
public:
    // The update bracket: only listeners of layer 0 on the root notifier receive it.
    virtual void OnRecordUpdateBegin(const CRecordSet& recordSet, CRecord& record) {}
    virtual void OnRecordUpdateEnd(const CRecordSet& recordSet, CRecord& record) {}
    virtual void OnFieldUpdate(const CRecordSet& recordSet, CRecord& record,
                               const CFieldDef& fieldDef, const CField& field,
                               std::uint64_t layer) = 0;
    // A partial update of a text value: the columns from `from` up to `to` changed. By default
    // a whole-field update.
    virtual void OnFieldUpdatePartial(const CRecordSet& recordSet, CRecord& record,
                                      const CFieldDef& fieldDef, const CField& field,
                                      std::uint64_t layer, std::uint64_t from, std::uint64_t to) {
        OnFieldUpdate(recordSet, record, fieldDef, field, layer);
    }

protected:
    ~IDataChangeValues() = default;
};

class IDataChange : public IDataChangeXact, public IDataChangeSchema, public IDataChangeValues {
protected:
    ~IDataChange() = default;
};

}  // namespace nvldata
