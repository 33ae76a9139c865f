#pragma once

// nvlhand::impl::CDataStatusSync keeps the handler's status tree in step with its own node of
// the data model: an item per record set (identifier kept in the record set's status ID
// property) with its comment (10) and hourly statistics group (101, suspension control 128
// offering command 101), and an item per record (identifier kept in the record's status ID
// property). The handler chooses the control IDs of these items through its virtuals.
// Records reach status subscribers only when one asks for them, so record items are added
// without notification.
//
// Only the handler named at construction is followed; other handlers' items in the data
// model are not this handler's to show. Threads: the handler's event-loop thread.

#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/DataChangeListeners.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>

#include <string>

namespace nvlhand::impl {

class CDataStatusSync final : public CDataSchemaListener {
public:
    // Registers with the data model's change notifier; the destructor deregisters.
    CDataStatusSync(nvldata::CData& data, CHandlerStatusManager& status, CHandlerBase& base,
                    std::string handlerName);
    ~CDataStatusSync();
    CDataStatusSync(const CDataStatusSync&) = delete;
    CDataStatusSync& operator=(const CDataStatusSync&) = delete;

    // Creates the items of every record set and record the handler holds already; called
    // once the root item exists.
    void CreateItems(const nvldata::CHandler& handler);

    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                         nvldata::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;

    // The item of a record set or record; null when it has none.
    nvlstatus::CStatusDataItem* RecordSetItem(const nvldata::CRecordSet& recordSet) const;
    nvlstatus::CStatusDataItem* RecordItem(const nvldata::CRecordSet& recordSet,
                                           const nvldata::CRecord& record) const;

private:
    bool IsOwn(const nvldata::CHandler& handler) const;

    nvldata::CData& m_data;
    CHandlerStatusManager& m_status;
    CHandlerBase& m_base;
    std::string m_name;
};

}  // namespace nvlhand::impl
