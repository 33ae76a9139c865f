#pragma once

// A live output handler for the mapping engine's tests: its configuration, its data model
// kept in step by the core's synchronisation, and the engine writing layer 1; plus a builder of
// the data transactions an input handler sends.

#include <HandlerFrame/MpgEngine.h>
#include <HandlerFrame/MpgSourceRecordSets.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/PostUser.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mpgtest {

namespace cfg = nvlcfg;
using nvldata::CDataXact;
using nvldata::CDataXactInfo;
using nvldata::CValue;

constexpr std::int32_t c_inputId = 1;

struct OutputHandler {
    cfg::CConfig config;
    nvldata::CData data{true};
    std::unique_ptr<nvldata::CConfigDataSync> sync;
    std::unique_ptr<nvlhand::impl::mpg::CMpgEngine> engine;
    cfg::CHandler* handler = nullptr;

    explicit OutputHandler(bool softRemoval = false) {
        sync = std::make_unique<nvldata::CConfigDataSync>(config, data, false);
        engine = std::make_unique<nvlhand::impl::mpg::CMpgEngine>(config, data, 1, softRemoval);
        handler = &config.Handlers().Add("Out");
        nvldata::CHandler& dh = data.Handlers().GetByName("Out");
        dh.AllocateLayer("Outgoing Data");
        dh.AllocateLayer("Incoming Data");
    }
    ~OutputHandler() {
        engine->OnTick();
        engine.reset();
        sync.reset();
    }

    cfg::CRecordSet& AddRecordSet(const std::string& name, bool pageBased, int width = 0,
                                  int height = 0, bool dynamicRecords = false,
                                  bool dynamicFields = false) {
        cfg::CRecordSet& rs = handler->RecordSets().Add(name);
        if (pageBased) {
            rs.Properties().SetPropertyLong(cfg::CRecordSet::rt_PageWidth, width, true);
            rs.Properties().SetPropertyLong(cfg::CRecordSet::rt_PageHeight, height, true);
        }
        rs.Properties().SetPropertyBool(cfg::CRecordSet::PageBased, pageBased, true);
        rs.Properties().SetPropertyBool(cfg::CRecordSet::DynRecdBased, dynamicRecords, true);
        if (dynamicFields)
            rs.Properties().SetPropertyBool(cfg::CRecordSet::DynFldBased, true, true);
        return rs;
    }
    static cfg::CSource& AddSource(cfg::CRecordSet& rs, const std::string& name,
                                   const std::string& handlerName, const std::string& setName) {
        cfg::CSource& s = rs.Sources().Add(name);
        s.Properties().SetPropertyString(cfg::CSource::Handler, handlerName, true);
        s.Properties().SetPropertyString(cfg::CSource::RecordSet, setName, true);
        s.Properties().SetPropertyNull(cfg::CSource::DRNameSourceField, true);
        return s;
    }
    // A field of a logical record set mapped from `source`'s field `sourceField`.
    static cfg::CField& AddField(cfg::CRecordSet& rs, const std::string& name,
                                 const std::string& source, const std::string& sourceField) {
        cfg::CField& f = rs.Fields().Add(name);
        f.Properties().SetPropertyString(cfg::CField::Source, source, true);
        f.Properties().SetPropertyString(cfg::CField::SourceField, sourceField, true);
        return f;
    }
    // A field placed on a page row.
    static cfg::CField& AddPageField(cfg::CRecordSet& rs, const std::string& name, int row,
                                     int col, int length, const std::string& source,
                                     const std::string& sourceField) {
        cfg::CField& f = rs.Fields().Add(name);
        f.Properties().SetPropertyLong(cfg::CField::Row, row, true);
        f.Properties().SetPropertyLong(cfg::CField::Col, col, true);
        f.Properties().SetPropertyLong(cfg::CField::Length, length, true);
        f.Properties().SetPropertyString(cfg::CField::Source, source, true);
        f.Properties().SetPropertyString(cfg::CField::SourceField, sourceField, true);
        return f;
    }
    static cfg::CRecord& AddRecord(cfg::CRecordSet& rs, const std::string& name,
                                   const std::string& source, const std::string& sourceRecord) {
        cfg::CRecord& r = rs.Records().Add(name);
        cfg::CSourceMapping& m = r.SourceMappings().Add(source);
        m.Properties().SetPropertyString(cfg::CSourceMapping::Record, sourceRecord, true);
        return r;
    }
    void Complete() { config.NotifyXactComplete(); }

    // Applies a received transaction as the handler base does.
    void Apply(const CDataXact& xact,
               CDataXactInfo::EXactType type = CDataXactInfo::type_DataUpdate,
               std::int32_t from = c_inputId) {
        nvldata::CScopedDataXact scope(data, type, false);
        engine->ApplyXact(from, type, xact);
    }

    const nvldata::CField& Field(const std::string& set, const std::string& record,
                                 const std::string& field) const {
        return data.Handlers()
            .GetByName("Out")
            .RecordSets()
            .GetByName(set)
            .Records()
            .GetByName(record)
            .GetField(field);
    }
    // The layer-1 text of a field, "<null>" for a null or unpopulated value.
    std::string Text(const std::string& set, const std::string& record,
                     const std::string& field) const {
        const CValue& v = Field(set, record, field).GetValue(1);
        return v.IsNull() ? "<null>" : v.GetRawString();
    }
};

// Builds the transactions of an input handler named "In": a record set with its field IDs and
// records, then updates of records by record set ID.
class InputXact {
public:
    explicit InputXact(const std::string& handler = "In", bool announceHandler = false) {
        if (announceHandler)
            x.BeginAdd(CDataXact::ent_Handler, handler);
        else
            x.BeginEdit(CDataXact::ent_Handler, handler);
    }
    // Adds a record set; std::nullopt sends no ID.
    InputXact& AddSet(const std::string& name, std::optional<std::int32_t> id, bool pageBased,
                      const std::vector<std::string>& fields) {
        x.BeginAdd(CDataXact::ent_RecordSet, name);
        if (id) x.EditProperty(1u, *id);
        x.EditProperty(4u, pageBased);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            x.BeginAdd(CDataXact::ent_FieldDef, fields[k]);
            x.EditProperty(2u, static_cast<std::int32_t>(k));
            x.EndEdit(CDataXact::ent_FieldDef);
        }
        return *this;
    }
    InputXact& EditSet(std::int32_t id) {
        x.BeginEdit(CDataXact::ent_RecordSet, id);
        return *this;
    }
    InputXact& AddRecord(const std::string& name) {
        x.BeginAdd(CDataXact::ent_Record, name);
        return *this;
    }
    InputXact& EditRecord(const std::string& name) {
        x.BeginEdit(CDataXact::ent_Record, name);
        return *this;
    }
    InputXact& Set(std::int32_t fid, const std::string& text,
                   CValue::EOrigReprHint hint = CValue::orh_ASCII) {
        values.emplace_back(text, hint);
        x.UpdateField(static_cast<std::uint64_t>(fid), 1, values.back());
        return *this;
    }
    InputXact& SetNull(std::int32_t fid) {
        values.emplace_back();
        x.UpdateField(static_cast<std::uint64_t>(fid), 1, values.back());
        return *this;
    }
    InputXact& Partial(std::int32_t fid, const std::string& text, std::uint64_t offset) {
        x.UpdateFieldPartial(static_cast<std::uint64_t>(fid), 1, text, offset, 0,
                             CValue::orh_ASCII);
        return *this;
    }
    InputXact& PostUser(std::int32_t fid, std::uint32_t address, std::uint32_t id) {
        postUsers.emplace_back(address, id);
        x.UpdatePostUser(static_cast<std::uint64_t>(fid), 1, postUsers.back());
        return *this;
    }
    InputXact& ResetPostUser(std::int32_t fid) {
        x.ResetPostUser(static_cast<std::uint64_t>(fid), 1);
        return *this;
    }
    InputXact& EndRecord() {
        x.EndEdit(CDataXact::ent_Record);
        return *this;
    }
    InputXact& RemoveRecord(const std::string& name) {
        x.Remove(CDataXact::ent_Record, name);
        return *this;
    }
    InputXact& AddField(const std::string& name, std::int32_t fid) {
        x.BeginAdd(CDataXact::ent_FieldDef, name);
        x.EditProperty(2u, fid);
        x.EndEdit(CDataXact::ent_FieldDef);
        return *this;
    }
    InputXact& RemoveField(const std::string& name) {
        x.Remove(CDataXact::ent_FieldDef, name);
        return *this;
    }
    InputXact& EndSet() {
        x.EndEdit(CDataXact::ent_RecordSet);
        return *this;
    }
    const CDataXact& Done() {
        x.EndEdit(CDataXact::ent_Handler);
        return x;
    }

private:
    CDataXact x;
    std::deque<CValue> values;
    std::deque<nvldata::CPostUser> postUsers;
};

}  // namespace mpgtest
