#pragma once

// nvldata::CDataXactApplicator replays one data transaction onto a local data model: it adds,
// edits and removes handlers, record sets, field definitions and records, sets their
// properties and writes field values, partial updates and post users. Every item is addressed
// relative to the item opened before it, so the applicator tracks the open handler, record set,
// field definition and record while one transaction is replayed; it keeps nothing between
// transactions. Build one on the stack per received transaction and run it inside a data
// transaction scope on the model (CDataXact::Apply with skipUnpopulated false).
//
// Failures: a structural fault of the transaction throws CDataXactApplyException ("Invalid
// data transaction: <detail>"); the containers' and property sets' own exceptions pass through
// unchanged. A failure stops the replay; what was applied before it stays applied.
//
// Threads: the caller holds whatever guards the model for the whole replay.

#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataModelException.h>
#include <PlexaroCore/DataXact.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvldata {

// clang-format off
NVLDATA_DETAIL_EXCEPTION(CDataXactApplyException, CDataModelException, "Invalid data transaction")
// clang-format on

class CDataXactApplicator : public IDataXactApply {
public:
    // `replaceExistingHandler`: an added handler whose name exists replaces it (images).
    // `clearBeforeUpdate`: every field update first empties the value, so it is always a change.
    CDataXactApplicator(CData& data, bool replaceExistingHandler, bool clearBeforeUpdate);

    void OnApplyBegin() override { Reset(); }
    void OnApplyEnd() override { Reset(); }
    void OnBeginAdd(CDataXact::Entity entity, const std::string& name) override;
    void OnBeginEditById(CDataXact::Entity entity, std::int32_t id) override;
    void OnBeginEditByName(CDataXact::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditPropertyArray(std::uint32_t propertyId,
                             const std::vector<std::int32_t>& value) override;
    void OnEditPropertyString(std::uint32_t propertyId, const std::string& value) override;
    void OnEditPropertyBool(std::uint32_t propertyId, bool value) override;
    void OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) override;
    void OnEditPropertyNull(std::uint32_t propertyId) override;
    void OnRemove(CDataXact::Entity entity, const std::string& name) override;
    void OnUpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue* value) override;
    void OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer, const std::string& text,
                              std::uint64_t offset, std::int64_t time,
                              CValue::EOrigReprHint hint) override;
    void OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer, std::uint32_t address,
                          std::uint32_t id) override;
    void OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) override;
    void OnBeginChunk(const std::int32_t*, const std::int32_t*) override {}
    void OnEndChunk() override {}

    CDataXact::Entity GetLevel() const { return m_eLevel; }
    CHandler* GetCurrentHandler() const { return m_pHandler; }
    CRecordSet* GetCurrentRecordSet() const { return m_pRecordSet; }
    CFieldDef* GetCurrentFieldDef() const { return m_pFieldDef; }
    CRecord* GetCurrentRecord() const { return m_pRecord; }

private:
    void Reset();
    CHandler& RequireHandler(const char* operation, const std::string& name) const;
    CRecordSet& RequireRecordSet(const char* operation, const std::string& name) const;
    CField& RecordField(const char* what, std::uint64_t fieldId) const;
    template <class Edit>
    void EditProperties(Edit&& edit);

    CData& m_data;
    CHandler* m_pHandler = nullptr;
    CRecordSet* m_pRecordSet = nullptr;
    CFieldDef* m_pFieldDef = nullptr;
    CRecord* m_pRecord = nullptr;
    CDataXact::Entity m_eLevel = CDataXact::ent_Data;
    bool m_bReplaceExistingHandler;
    bool m_bClearBeforeUpdate;
};

}  // namespace nvldata
