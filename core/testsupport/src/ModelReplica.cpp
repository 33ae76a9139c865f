#include <PlexaroCoreTesting/ModelReplica.h>

#include <PlexaroCore/DataExceptions.h>

#include <algorithm>
#include <stdexcept>

namespace nvldata::testing {

void CReplicaApplier::Enter(CDataXact::Entity entity, const std::string& name, bool add) {
    switch (entity) {
        case CDataXact::ent_Handler: {
            CHandler* found = m_data.Handlers().FindByName(name);
            m_handler = found != nullptr || !add ? found : &m_data.Handlers().Add(name);
            if (m_handler == nullptr) throw std::runtime_error("no handler " + name);
            break;
        }
        case CDataXact::ent_RecordSet: {
            CRecordSet* found = m_handler->RecordSets().FindByName(name);
            m_recordSet = found != nullptr || !add ? found : &m_handler->RecordSets().Add(name);
            if (m_recordSet == nullptr) throw std::runtime_error("no record set " + name);
            break;
        }
        case CDataXact::ent_FieldDef: {
            CFieldDef* found = m_recordSet->FieldDefs().FindByName(name);
            m_fieldDef = found != nullptr || !add ? found : &m_recordSet->FieldDefs().Add(name);
            if (m_fieldDef == nullptr) throw std::runtime_error("no field definition " + name);
            break;
        }
        case CDataXact::ent_Record: {
            CRecord* found = m_recordSet->Records().FindByName(name);
            m_record = found != nullptr || !add ? found : &m_recordSet->Records().Add(name);
            if (m_record == nullptr) throw std::runtime_error("no record " + name);
            break;
        }
        default:
            throw std::runtime_error("unexpected entity");
    }
    m_open.push_back(entity);
}

void CReplicaApplier::OnBeginAdd(CDataXact::Entity entity, const std::string& name) {
    Enter(entity, name, true);
}

void CReplicaApplier::OnBeginEditByName(CDataXact::Entity entity, const std::string& name) {
    Enter(entity, name, false);
}

void CReplicaApplier::OnBeginEditById(CDataXact::Entity entity, std::int32_t id) {
    if (entity != CDataXact::ent_RecordSet || m_handler == nullptr)
        throw std::runtime_error("edit by ID of something other than a record set");
    m_recordSet = &m_handler->GetRecordSet(id);
    m_open.push_back(entity);
}

void CReplicaApplier::OnEndEdit() {
    if (m_open.empty()) return;
    switch (m_open.back()) {
        case CDataXact::ent_Handler:
            m_handler = nullptr;
            break;
        case CDataXact::ent_RecordSet:
            m_recordSet = nullptr;
            break;
        case CDataXact::ent_FieldDef:
            m_fieldDef = nullptr;
            break;
        default:
            m_record = nullptr;
            break;
    }
    m_open.pop_back();
}

template <class F>
void CReplicaApplier::EditProperties(F&& edit) {
    if (m_open.empty()) throw std::runtime_error("property edit outside an entity");
    switch (m_open.back()) {
        case CDataXact::ent_Handler:
            edit(m_handler->Properties());
            break;
        case CDataXact::ent_RecordSet:
            edit(m_recordSet->Properties());
            break;
        case CDataXact::ent_FieldDef:
            edit(m_fieldDef->Properties());
            break;
        default:
            edit(m_record->Properties());
            break;
    }
}

void CReplicaApplier::OnEditPropertyString(std::uint32_t id, const std::string& value) {
    EditProperties([&](auto& properties) { properties.SetPropertyString(id, value, true); });
}

void CReplicaApplier::OnEditPropertyBool(std::uint32_t id, bool value) {
    EditProperties([&](auto& properties) { properties.SetPropertyBool(id, value, true); });
}

void CReplicaApplier::OnEditPropertyLong(std::uint32_t id, std::int32_t value) {
    EditProperties([&](auto& properties) { properties.SetPropertyLong(id, value, true); });
}

void CReplicaApplier::OnEditPropertyNull(std::uint32_t id) {
    EditProperties([&](auto& properties) { properties.SetPropertyNull(id, true); });
}

void CReplicaApplier::OnRemove(CDataXact::Entity entity, const std::string& name) {
    switch (entity) {
        case CDataXact::ent_Handler:
            m_data.Handlers().Remove(name);
            break;
        case CDataXact::ent_RecordSet:
            m_handler->RecordSets().Remove(name);
            break;
        case CDataXact::ent_FieldDef:
            m_recordSet->FieldDefs().Remove(name);
            break;
        case CDataXact::ent_Record:
            m_recordSet->Records().Remove(name);
            break;
        default:
            throw std::runtime_error("unexpected entity");
    }
}

CField& CReplicaApplier::CurrentField(std::uint64_t fieldId) {
    if (m_record == nullptr) throw std::runtime_error("field update without a record");
    return m_record->GetField(fieldId);
}

void CReplicaApplier::OnUpdateField(std::uint64_t fieldId, std::uint64_t layer,
                                    const CValue* value) {
    if (value == nullptr) return;
    CurrentField(fieldId).SetValue(layer, *value);
    ++m_fieldUpdates;
}

void CReplicaApplier::OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t time, CValue::EOrigReprHint hint) {
    CurrentField(fieldId).SetValuePartial(layer, text, offset, time, hint);
    ++m_fieldUpdates;
}

void CReplicaApplier::OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer,
                                       std::uint32_t address, std::uint32_t id) {
    CurrentField(fieldId).SetPostUser(layer, address, id);
}

void CReplicaApplier::OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) {
    CurrentField(fieldId).ResetPostUser(layer, false);
}

namespace {

// Every non-null long, bool and string property, in ascending ID.
template <class Set>
void WriteProperties(const Set& properties, CDataXact& xact) {
    for (std::uint32_t id = 0; id < properties.GetPropertyCount(); ++id) {
        if (properties.IsPropertyNull(id)) continue;
        switch (properties.GetPropertyType(id)) {
            case nvlcmn::PT_Long:
                xact.EditProperty(id, properties.GetPropertyLong(id));
                break;
            case nvlcmn::PT_Bool:
                xact.EditProperty(id, properties.GetPropertyBool(id));
                break;
            case nvlcmn::PT_String:
                xact.EditProperty(id, properties.GetPropertyString(id));
                break;
            default:
                break;  // arrays are not carried
        }
    }
}

template <class Set>
std::string PropertiesText(const Set& properties) {
    std::string text;
    for (std::uint32_t id = 0; id < properties.GetPropertyCount(); ++id) {
        if (properties.IsPropertyNull(id)) continue;
        switch (properties.GetPropertyType(id)) {
            case nvlcmn::PT_Long:
                text +=
                    " " + std::to_string(id) + "=" + std::to_string(properties.GetPropertyLong(id));
                break;
            case nvlcmn::PT_Bool:
                text += " " + std::to_string(id) + "=" +
                        (properties.GetPropertyBool(id) ? "true" : "false");
                break;
            case nvlcmn::PT_String:
                text += " " + std::to_string(id) + "=\"" + properties.GetPropertyString(id) + "\"";
                break;
            default:
                break;
        }
    }
    return text;
}

template <class Container>
auto SortedByName(const Container& container) {
    std::vector<typename Container::item_type*> items;
    container.ForEachItem([&](auto& item) { items.push_back(&item); });
    std::sort(items.begin(), items.end(),
              [](const auto* a, const auto* b) { return a->GetName() < b->GetName(); });
    return items;
}

void WriteRecordSet(const CRecordSet& recordSet, CDataXact& xact, std::uint64_t layers) {
    xact.BeginAdd(CDataXact::ent_RecordSet, recordSet.GetName());
    WriteProperties(recordSet.Properties(), xact);
    for (std::uint64_t fid = 0; fid < recordSet.GetFieldDefCount(); ++fid) {
        const CFieldDef& fieldDef = recordSet.GetFieldDef(fid);
        xact.BeginAdd(CDataXact::ent_FieldDef, fieldDef.GetName());
        WriteProperties(fieldDef.Properties(), xact);
        xact.EndEdit(CDataXact::ent_FieldDef);
    }
    for (const CRecord* record : SortedByName(recordSet.Records())) {
        xact.BeginAdd(CDataXact::ent_Record, record->GetName());
        WriteProperties(record->Properties(), xact);
        for (std::uint64_t fid = 0; fid < record->GetFieldCount(); ++fid) {
            if (!record->IsFieldAllocated(fid)) continue;
            const CField& field = record->GetField(fid);
            for (std::uint64_t layer = 0; layer < layers; ++layer) {
                const CValue& value = field.GetValue(layer);
                if (value.GetType() != CValue::type_Unpopulated)
                    xact.UpdateField(fid, layer, value);
            }
        }
        xact.EndEdit(CDataXact::ent_Record);
    }
    xact.EndEdit(CDataXact::ent_RecordSet);
}

}  // namespace

void BuildHandlerImage(const CHandler& handler, CDataXact& xact,
                       const std::set<std::string>& chunked,
                       const std::vector<std::int32_t>* chunkRecipients) {
    const auto layers = static_cast<std::uint64_t>(handler.GetLayerCount());
    xact.BeginAdd(CDataXact::ent_Handler, handler.GetName());
    WriteProperties(handler.Properties(), xact);
    for (const CRecordSet* recordSet : SortedByName(handler.RecordSets())) {
        const bool chunk = chunked.count(recordSet->GetName()) != 0 && chunkRecipients != nullptr;
        if (chunk)
            xact.BeginChunk(chunkRecipients->data(),
                            chunkRecipients->data() + chunkRecipients->size());
        WriteRecordSet(*recordSet, xact, layers);
        if (chunk) xact.EndChunk();
    }
    xact.EndEdit(CDataXact::ent_Handler);
}

std::string DumpModel(const CData& data, const std::set<std::string>& skip) {
    std::string text;
    for (const CHandler* handler : SortedByName(data.Handlers())) {
        text += "handler " + handler->GetName() + PropertiesText(handler->Properties()) + "\n";
        const auto layers = static_cast<std::uint64_t>(handler->GetLayerCount());
        for (const CRecordSet* recordSet : SortedByName(handler->RecordSets())) {
            if (skip.count(recordSet->GetName()) != 0) continue;
            text += " recordset " + recordSet->GetName() + PropertiesText(recordSet->Properties()) +
                    "\n";
            for (std::uint64_t fid = 0; fid < recordSet->GetFieldDefCount(); ++fid) {
                const CFieldDef& fieldDef = recordSet->GetFieldDef(fid);
                text += "  fielddef " + std::to_string(fid) + " " + fieldDef.GetName() +
                        PropertiesText(fieldDef.Properties()) + "\n";
            }
            for (const CRecord* record : SortedByName(recordSet->Records())) {
                text +=
                    "  record " + record->GetName() + PropertiesText(record->Properties()) + "\n";
                for (std::uint64_t fid = 0; fid < record->GetFieldCount(); ++fid) {
                    const CField& field = record->GetField(fid);
                    for (std::uint64_t layer = 0; layer < layers; ++layer) {
                        const CValue& value = field.GetValue(layer);
                        if (value.GetType() == CValue::type_Unpopulated) continue;
                        text += "   " + std::to_string(fid) + "/" + std::to_string(layer) +
                                " type " + std::to_string(value.GetType()) + " @" +
                                std::to_string(value.GetTimestamp()) + " \"" +
                                value.GetRawString() + "\"";
                        if (value.IsPostUserTracked())
                            text += " post " +
                                    std::to_string(value.GetPostUser().GetPostUserAddress()) + ":" +
                                    std::to_string(value.GetPostUser().GetPostUserID());
                        text += "\n";
                    }
                }
            }
        }
    }
    return text;
}

}  // namespace nvldata::testing
