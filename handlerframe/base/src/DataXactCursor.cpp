#include "DataXactCursor.h"

namespace nvlhand::impl {

using nvldata::CDataXact;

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

void CDataXactCursor::SelectHandler(const nvldata::CHandler& h) {
    if (handler == &h) {
        CloseRecordSet();
        return;
    }
    CloseAll();
    xact.BeginEdit(CDataXact::ent_Handler, h.GetName());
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
    if (record == &r && !add) return;
    CloseItems();
    if (add) {
        xact.BeginAdd(CDataXact::ent_Record, r.GetName());
    } else {
        xact.BeginEdit(CDataXact::ent_Record, r.GetName());
    }
    record = &r;
}

void CDataXactCursor::SelectFieldDef(const nvldata::CFieldDef& f, bool add) {
    if (fieldDef == &f && !add) return;
    CloseItems();
    if (add) {
        xact.BeginAdd(CDataXact::ent_FieldDef, f.GetName());
    } else {
        xact.BeginEdit(CDataXact::ent_FieldDef, f.GetName());
    }
    fieldDef = &f;
}

}  // namespace nvlhand::impl
