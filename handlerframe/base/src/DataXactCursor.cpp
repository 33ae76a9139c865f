#include "DataXactCursor.h"

namespace nvlhand::impl {

using nvldata::CDataXact;

template <class Item>
void CDataXactCursor::SelectItem(const Item*& current, const Item& item, CDataXact::Entity entity,
                                 bool add) {
    if (current == &item && !add) return;
    CloseItems();
    if (add) {
        xact.BeginAdd(entity, item.GetName());
    } else {
        xact.BeginEdit(entity, item.GetName());
    }
    current = &item;
}

void CDataXactCursor::CloseItems() {
    if (record != nullptr) xact.EndEdit(CDataXact::ent_Record);
    if (fieldDef != nullptr) xact.EndEdit(CDataXact::ent_FieldDef);
    record = nullptr;
    fieldDef = nullptr;
}

void CDataXactCursor::CloseRecordSet() {
    CloseItems();
    if (recordSet != nullptr) xact.EndEdit(CDataXact::ent_RecordSet);
    recordSet = nullptr;
}

void CDataXactCursor::CloseAll() {
    CloseRecordSet();
    if (handler != nullptr) xact.EndEdit(CDataXact::ent_Handler);
    handler = nullptr;
}

void CDataXactCursor::Reset() {
    xact.Reset();
    handler = nullptr;
    recordSet = nullptr;
    record = nullptr;
    fieldDef = nullptr;
}

void CDataXactCursor::SelectHandler(const nvldata::CHandler& h, bool add) {
    if (handler == &h) {
        CloseRecordSet();
        return;
    }
    CloseAll();
    if (add) {
        xact.BeginAdd(CDataXact::ent_Handler, h.GetName());
    } else {
        xact.BeginEdit(CDataXact::ent_Handler, h.GetName());
    }
    handler = &h;
}

void CDataXactCursor::SelectRecordSet(const nvldata::CHandler& h, const nvldata::CRecordSet& rs,
                                      bool add) {
    if (handler != &h) {
        CloseAll();
        xact.BeginEdit(CDataXact::ent_Handler, h.GetName());
        handler = &h;
    }
    if (recordSet == &rs && !add) return;
    CloseRecordSet();
    if (add) {
        xact.BeginAdd(CDataXact::ent_RecordSet, rs.GetName());
    } else {
        xact.BeginEdit(CDataXact::ent_RecordSet,
                       rs.Properties().GetPropertyLong(nvldata::CRecordSet::prop_RecordSetId));
    }
    recordSet = &rs;
}

void CDataXactCursor::SelectRecord(const nvldata::CRecord& r, bool add) {
    SelectItem(record, r, CDataXact::ent_Record, add);
}

void CDataXactCursor::SelectFieldDef(const nvldata::CFieldDef& f, bool add) {
    SelectItem(fieldDef, f, CDataXact::ent_FieldDef, add);
}

}  // namespace nvlhand::impl
