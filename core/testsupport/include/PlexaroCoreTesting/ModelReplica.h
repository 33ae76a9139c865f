#pragma once

// Test and benchmark support for moving a data model between processes as data transactions:
//
//   CReplicaApplier  replays a transaction onto a data model (call it inside a transaction
//                    scope on that model); unknown names and IDs throw the model's exceptions
//   BuildHandlerImage  writes a whole handler into a transaction (adds with every non-null
//                    property, then every populated field value on every layer); record sets
//                    listed in `chunked` go into a chunk for `chunkRecipients` only
//   DumpModel        a canonical text of a model (sorted names, properties, field values with
//                    their kinds and timestamps), for comparing a replica with its source;
//                    record sets named in `skip` are left out

#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXact.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nvldata::testing {

class CReplicaApplier : public IDataXactApply {
public:
    explicit CReplicaApplier(CData& data) : m_data(data) {}

    void OnBeginAdd(CDataXact::Entity entity, const std::string& name) override;
    void OnBeginEditById(CDataXact::Entity entity, std::int32_t id) override;
    void OnBeginEditByName(CDataXact::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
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

    std::uint64_t GetFieldUpdates() const { return m_fieldUpdates; }

private:
    void Enter(CDataXact::Entity entity, const std::string& name, bool add);
    template <class F>
    void EditProperties(F&& edit);
    CField& CurrentField(std::uint64_t fieldId);

    CData& m_data;
    std::vector<CDataXact::Entity> m_open;
    CHandler* m_handler = nullptr;
    CRecordSet* m_recordSet = nullptr;
    CFieldDef* m_fieldDef = nullptr;
    CRecord* m_record = nullptr;
    std::uint64_t m_fieldUpdates = 0;
};

void BuildHandlerImage(const CHandler& handler, CDataXact& xact,
                       const std::set<std::string>& chunked = {},
                       const std::vector<std::int32_t>* chunkRecipients = nullptr);

std::string DumpModel(const CData& data, const std::set<std::string>& skip = {});

}  // namespace nvldata::testing
