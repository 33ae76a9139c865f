#pragma once

// nvlhand::impl::CDataXactCursor: a data transaction being written from schema change
// notifications, with the items it has open. Selecting an item closes what the new one does
// not lie in and opens the new one, as an edit or as an addition; a record set is opened by
// its numeric ID. The notifiers that repeat this handler's schema changes to other handlers
// and to Status Tool clients each keep one per receiver.
//
// Thread: the data model's (the handler's event-loop) thread. The items are not owned.

#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXact.h>

#include <optional>

namespace nvlhand::impl {

struct CDataXactCursor {
private:
    // The transaction of a cursor that writes into its own.
    std::optional<nvldata::CDataXact> m_own;

public:
    // Writes into a transaction of its own.
    CDataXactCursor() : xact(m_own.emplace()) {}
    // Writes into `target`, which must outlive the cursor.
    explicit CDataXactCursor(nvldata::CDataXact& target) : xact(target) {}
    CDataXactCursor(const CDataXactCursor&) = delete;
    CDataXactCursor& operator=(const CDataXactCursor&) = delete;

    nvldata::CDataXact& xact;
    const nvldata::CHandler* handler = nullptr;
    const nvldata::CRecordSet* recordSet = nullptr;
    const nvldata::CRecord* record = nullptr;
    const nvldata::CFieldDef* fieldDef = nullptr;

    // Leaves the handler open and closes everything inside it; a handler not yet open is
    // begun as an edit, or as an addition with `add`.
    void SelectHandler(const nvldata::CHandler& h, bool add = false);
    // Opens the record set by its numeric ID, or as an addition by name.
    void SelectRecordSet(const nvldata::CHandler& h, const nvldata::CRecordSet& rs, bool add);
    void SelectRecord(const nvldata::CRecord& r, bool add);
    void SelectFieldDef(const nvldata::CFieldDef& f, bool add);
    void CloseItems();
    void CloseRecordSet();
    void CloseAll();
    // Empties the transaction; nothing is open afterwards.
    void Reset();

private:
    // A record or field definition: `current` is the cursor's pointer of that kind.
    template <class Item>
    void SelectItem(const Item*& current, const Item& item, nvldata::CDataXact::Entity entity,
                    bool add);
};

}  // namespace nvlhand::impl
