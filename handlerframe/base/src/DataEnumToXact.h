#pragma once

// nvldata::CDataEnumToXact: writes what a data-model enumeration visits into a data
// transaction (images for other handlers and for the Status Tool). Items are begun as
// additions in add mode, else as edits (record sets by their numeric ID); field values go in
// as field updates of one layer, or of every layer of the handler when the layer is -1.
// Records in the excluded set are written with their properties but without field values.
// Close() ends whatever is still open; call it before sending.
//
// The transaction refers to the model's values: the model must not change until the
// transaction has been sent. Thread: the handler's event loop. Property access errors of the
// model pass to the caller.

#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataXact.h>

#include "DataXactCursor.h"

#include <cstdint>
#include <set>

namespace nvldata {

class CDataEnumToXact : public IDataEnum {
public:
    CDataEnumToXact(CDataXact& xact, bool addMode, bool allProperties, std::int64_t layer,
                    const std::set<const CRecord*>* excluded = nullptr)
        : m_xact(xact),
          m_cursor(xact),
          m_addMode(addMode),
          m_allProperties(allProperties),
          m_layer(layer),
          m_excluded(excluded) {}

    void SetAddMode(bool addMode) { m_addMode = addMode; }
    void Close();
    // Makes `handler` current and begins `recordSet` as an addition, whatever the mode (a
    // refresh of a whole record set).
    void BeginRecordSetAdd(const CHandler& handler, const CRecordSet& recordSet);

    void OnHandler(CHandler& handler) override;
    void OnRecordSet(CHandler& handler, CRecordSet& recordSet) override;
    void OnFieldDef(CHandler& handler, CRecordSet& recordSet, CFieldDef& fieldDef) override;
    void OnRecord(CHandler& handler, CRecordSet& recordSet, CRecord& record) override;
    void OnField(CHandler& handler, CRecordSet& recordSet, CRecord& record, CFieldDef& fieldDef,
                 CField& field) override;

private:
    void SelectHandler(const CHandler& handler);
    void SelectRecordSet(const CHandler& handler, const CRecordSet& recordSet);
    void SelectRecord(const CRecord& record);

    CDataXact& m_xact;
    nvlhand::impl::CDataXactCursor m_cursor;
    bool m_addMode;
    bool m_allProperties;
    std::int64_t m_layer;
    const std::set<const CRecord*>* m_excluded;
};

}  // namespace nvldata
