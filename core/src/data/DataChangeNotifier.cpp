#include <PlexaroCore/DataChangeNotifier.h>

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/Field.h>

#include <algorithm>

namespace nvldata {

namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* listener) {
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

template <class T>
void RemoveFrom(std::vector<T*>& list, T* listener) {
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

// Walks a listener list by index, re-reading its length, so that a listener may register or
// deregister during the walk without invalidating it.
template <class T, class F>
void Walk(const std::vector<T*>& list, F&& call) {
    for (std::size_t i = 0; i < list.size(); ++i) call(*list[i]);
}

void CheckLayer(std::uint64_t layer) {
    if (layer >= CDataChangeNotifier::c_cMaxLayers) throw CMaxLayerCountExceededException();
}

}  // namespace

CDataChangeNotifier::CDataChangeNotifier(bool root) : m_root(root) {}

void CDataChangeNotifier::RegisterXact(IDataChangeXact& listener) {
    AddOnce(m_xact, &listener);
}
void CDataChangeNotifier::RegisterSchema(IDataChangeSchema& listener) {
    AddOnce(m_schema, &listener);
}
void CDataChangeNotifier::RegisterValues(IDataChangeValues& listener, std::uint64_t layer) {
    CheckLayer(layer);
    AddOnce(m_values[layer], &listener);
}
void CDataChangeNotifier::DeregisterXact(IDataChangeXact& listener) {
    RemoveFrom(m_xact, &listener);
}
void CDataChangeNotifier::DeregisterSchema(IDataChangeSchema& listener) {
    RemoveFrom(m_schema, &listener);
}
void CDataChangeNotifier::DeregisterValues(IDataChangeValues& listener, std::uint64_t layer) {
    CheckLayer(layer);
    RemoveFrom(m_values[layer], &listener);
}

template <class F>
void CDataChangeNotifier::ForXact(F&& call) {
    Walk(m_xact, call);
}
template <class F>
void CDataChangeNotifier::ForSchema(F&& call) {
    Walk(m_schema, call);
}
template <class F>
void CDataChangeNotifier::ForValues(std::uint64_t layer, F&& call) {
    Walk(m_values[layer], call);
}

CDataChangeNotifier& CDataChangeNotifier::HandlerNotifier(const CRecordSet& recordSet) {
    return recordSet.GetParent().GetChangeNotifier();
}
CDataChangeNotifier& CDataChangeNotifier::RecordSetNotifier(const CRecordSet& recordSet) {
    return recordSet.GetChangeNotifier();
}

// Transaction bracket ---------------------------------------------------------------------------

void CDataChangeNotifier::OnXactBegin(const CData& data) {
    m_openRecord = nullptr;
    ForXact([&](IDataChangeXact& l) { l.OnXactBegin(data); });
}

void CDataChangeNotifier::OnXactEnding(const CData& data) {
    ForXact([&](IDataChangeXact& l) { l.OnXactEnding(data); });
    EndUpdate();
}

void CDataChangeNotifier::OnXactFinaliseDataTransport(const CData& data) {
    ForXact([&](IDataChangeXact& l) { l.OnXactFinaliseDataTransport(data); });
    EndUpdate();
}

void CDataChangeNotifier::OnXactEnded(const CData& data) {
    ForXact([&](IDataChangeXact& l) { l.OnXactEnded(data); });
}

// Edits -----------------------------------------------------------------------------------------

void CDataChangeNotifier::OnEdit(const CData& data, std::uint32_t propId) {
    const auto id = static_cast<CData::PropIds>(propId);
    ForSchema([&](IDataChangeSchema& l) { l.OnDataEdit(data, id); });
}

void CDataChangeNotifier::OnEdit(const CHandler& handler, std::uint32_t propId) {
    const auto id = static_cast<CHandler::PropIds>(propId);
    ForSchema([&](IDataChangeSchema& l) { l.OnHandlerEdit(handler, id); });
    if (m_root) handler.GetChangeNotifier().OnEdit(handler, propId);
}

void CDataChangeNotifier::OnEdit(const CRecordSet& recordSet, std::uint32_t propId) {
    if (&recordSet == m_addingRecordSet) return;
    const CHandler& handler = recordSet.GetParent();
    const auto id = static_cast<CRecordSet::PropIds>(propId);
    ForSchema([&](IDataChangeSchema& l) { l.OnRecordSetEdit(handler, recordSet, id); });
    if (m_root) {
        HandlerNotifier(recordSet).OnEdit(recordSet, propId);
        RecordSetNotifier(recordSet).OnEdit(recordSet, propId);
    }
}

void CDataChangeNotifier::OnEdit(const CRecord& record, std::uint32_t propId) {
    if (&record == m_addingRecord) return;
    const CRecordSet& recordSet = record.GetParent();
    const auto id = static_cast<CRecord::PropIds>(propId);
    ForSchema([&](IDataChangeSchema& l) {
        l.OnRecordEdit(recordSet.GetParent(), recordSet, record, id);
    });
    if (m_root) {
        HandlerNotifier(recordSet).OnEdit(record, propId);
        RecordSetNotifier(recordSet).OnEdit(record, propId);
    }
}

void CDataChangeNotifier::OnEdit(const CFieldDef& fieldDef, std::uint32_t propId) {
    if (&fieldDef == m_addingFieldDef) return;
    const CRecordSet& recordSet = fieldDef.GetParent();
    const auto id = static_cast<CFieldDef::PropIds>(propId);
    ForSchema([&](IDataChangeSchema& l) {
        l.OnFieldDefEdit(recordSet.GetParent(), recordSet, fieldDef, id);
    });
    if (m_root) {
        HandlerNotifier(recordSet).OnEdit(fieldDef, propId);
        RecordSetNotifier(recordSet).OnEdit(fieldDef, propId);
    }
}

// Adds ------------------------------------------------------------------------------------------

template <class Item>
void CDataChangeNotifier::AnnounceProperties(const Item& item, std::uint32_t firstSkipped,
                                             std::uint32_t lastSkipped) {
    const auto& props = item.Properties();
    const auto count = static_cast<std::uint32_t>(props.GetPropertyCount());
    for (std::uint32_t id = 0; id < count; ++id) {
        if (id >= firstSkipped && id <= lastSkipped) continue;
        if (!props.IsPropertyNull(id)) OnEdit(item, id);
    }
}

namespace {
constexpr std::uint32_t kNoneSkipped = UINT32_MAX;

// Clears the notifier's "being added" pointer however the announcement ends.
template <class T>
struct AddingScope {
    const T*& slot;
    AddingScope(const T*& s, const T* item) : slot(s) { slot = item; }
    ~AddingScope() { slot = nullptr; }
};
}  // namespace

bool CDataChangeNotifier::OnAdd(CHandler& handler) {
    ForSchema([&](IDataChangeSchema& l) { l.OnHandlerAdd(handler); });
    return true;
}

bool CDataChangeNotifier::OnAdd(CRecordSet& recordSet) {
    const CHandler& handler = recordSet.GetParent();
    if (!m_root) {
        ForSchema([&](IDataChangeSchema& l) { l.OnRecordSetAdd(handler, recordSet); });
        return true;
    }
    {
        AddingScope<CRecordSet> adding(m_addingRecordSet, &recordSet);
        ForSchema([&](IDataChangeSchema& l) { l.OnRecordSetAdd(handler, recordSet); });
        HandlerNotifier(recordSet).OnAdd(recordSet);
    }
    AnnounceProperties(recordSet, kNoneSkipped, kNoneSkipped);
    return true;
}

bool CDataChangeNotifier::OnAdd(CRecord& record) {
    CRecordSet& recordSet = record.GetParent();
    const CHandler& handler = recordSet.GetParent();
    if (!m_root) {
        ForSchema([&](IDataChangeSchema& l) { l.OnRecordAdd(handler, recordSet, record); });
        return true;
    }
    const CRecordSet::PropertySet& props = recordSet.Properties();
    if (!props.IsPropertyNull(CRecordSet::prop_DynamicRecords) &&
        props.GetPropertyBool(CRecordSet::prop_DynamicRecords) &&
        !props.IsPropertyNull(CRecordSet::prop_MaxDynamicRecords) &&
        static_cast<std::int64_t>(recordSet.Records().GetCount()) >
            props.GetPropertyLong(CRecordSet::prop_MaxDynamicRecords))
        return false;
    {
        AddingScope<CRecord> adding(m_addingRecord, &record);
        ForSchema([&](IDataChangeSchema& l) { l.OnRecordAdd(handler, recordSet, record); });
        HandlerNotifier(recordSet).OnAdd(record);
        RecordSetNotifier(recordSet).OnAdd(record);
    }
    AnnounceProperties(record, kNoneSkipped, kNoneSkipped);
    return true;
}

bool CDataChangeNotifier::OnAdd(CFieldDef& fieldDef) {
    const CRecordSet& recordSet = fieldDef.GetParent();
    const CHandler& handler = recordSet.GetParent();
    if (!m_root) {
        ForSchema([&](IDataChangeSchema& l) { l.OnFieldDefAdd(handler, recordSet, fieldDef); });
        return true;
    }
    {
        AddingScope<CFieldDef> adding(m_addingFieldDef, &fieldDef);
        ForSchema([&](IDataChangeSchema& l) { l.OnFieldDefAdd(handler, recordSet, fieldDef); });
        HandlerNotifier(recordSet).OnAdd(fieldDef);
        RecordSetNotifier(recordSet).OnAdd(fieldDef);
    }
    AnnounceProperties(fieldDef, CFieldDef::prop_PadToLength, CFieldDef::prop_InterestedHandlers);
    return true;
}

// Removes and renames -------------------------------------------------------------------------

void CDataChangeNotifier::OnRemove(CHandler& handler) {
    if (m_root && m_openRecord != nullptr && &m_openRecord->GetParent().GetParent() == &handler)
        EndUpdate();
    ForSchema([&](IDataChangeSchema& l) { l.OnHandlerRemove(handler); });
    if (m_root) handler.GetChangeNotifier().OnRemove(handler);
}

void CDataChangeNotifier::OnRemove(CRecordSet& recordSet) {
    if (m_root && m_openRecord != nullptr && &m_openRecord->GetParent() == &recordSet) EndUpdate();
    const CHandler& handler = recordSet.GetParent();
    ForSchema([&](IDataChangeSchema& l) { l.OnRecordSetRemove(handler, recordSet); });
    if (m_root) {
        HandlerNotifier(recordSet).OnRemove(recordSet);
        RecordSetNotifier(recordSet).OnRemove(recordSet);
    }
}

void CDataChangeNotifier::OnRemove(CRecord& record) {
    if (m_root && m_openRecord == &record) EndUpdate();
    CRecordSet& recordSet = record.GetParent();
    ForSchema(
        [&](IDataChangeSchema& l) { l.OnRecordRemove(recordSet.GetParent(), recordSet, record); });
    if (m_root) {
        HandlerNotifier(recordSet).OnRemove(record);
        RecordSetNotifier(recordSet).OnRemove(record);
    }
}

void CDataChangeNotifier::OnRemove(CFieldDef& fieldDef) {
    const CRecordSet& recordSet = fieldDef.GetParent();
    ForSchema([&](IDataChangeSchema& l) {
        l.OnFieldDefRemove(recordSet.GetParent(), recordSet, fieldDef);
    });
    if (m_root) {
        HandlerNotifier(recordSet).OnRemove(fieldDef);
        RecordSetNotifier(recordSet).OnRemove(fieldDef);
    }
}

void CDataChangeNotifier::OnRename(CHandler& handler, const std::string& oldName) {
    ForSchema([&](IDataChangeSchema& l) { l.OnHandlerRename(handler, oldName); });
    if (m_root) handler.GetChangeNotifier().OnRename(handler, oldName);
}

void CDataChangeNotifier::OnRename(CRecordSet& recordSet, const std::string& oldName) {
    const CHandler& handler = recordSet.GetParent();
    ForSchema([&](IDataChangeSchema& l) { l.OnRecordSetRename(handler, recordSet, oldName); });
    if (m_root) {
        HandlerNotifier(recordSet).OnRename(recordSet, oldName);
        RecordSetNotifier(recordSet).OnRename(recordSet, oldName);
    }
}

void CDataChangeNotifier::OnRename(CRecord& record, const std::string& oldName) {
    const CRecordSet& recordSet = record.GetParent();
    ForSchema([&](IDataChangeSchema& l) {
        l.OnRecordRename(recordSet.GetParent(), recordSet, record, oldName);
    });
    if (m_root) {
        HandlerNotifier(recordSet).OnRename(record, oldName);
        RecordSetNotifier(recordSet).OnRename(record, oldName);
    }
}

void CDataChangeNotifier::OnRename(CFieldDef& fieldDef, const std::string& oldName) {
    const CRecordSet& recordSet = fieldDef.GetParent();
    ForSchema([&](IDataChangeSchema& l) {
        l.OnFieldDefRename(recordSet.GetParent(), recordSet, fieldDef, oldName);
    });
    if (m_root) {
        HandlerNotifier(recordSet).OnRename(fieldDef, oldName);
        RecordSetNotifier(recordSet).OnRename(fieldDef, oldName);
    }
}

// Value updates ---------------------------------------------------------------------------------

void CDataChangeNotifier::DeliverUpdate(const CRecordSet& recordSet, CRecord& record,
                                        const CFieldDef& fieldDef, const CField& field,
                                        std::uint64_t layer) {
    ForValues(layer, [&](IDataChangeValues& l) {
        l.OnFieldUpdate(recordSet, record, fieldDef, field, layer);
    });
}

void CDataChangeNotifier::DeliverUpdatePartial(const CRecordSet& recordSet, CRecord& record,
                                               const CFieldDef& fieldDef, const CField& field,
                                               std::uint64_t layer, std::uint64_t from,
                                               std::uint64_t to) {
    ForValues(layer, [&](IDataChangeValues& l) {
        l.OnFieldUpdatePartial(recordSet, record, fieldDef, field, layer, from, to);
    });
}

void CDataChangeNotifier::OnUpdate(const CField& field, std::uint64_t layer) {
    if (layer >= c_cMaxLayers) return;
    CRecord& record = const_cast<CField&>(field).GetRecord();
    if (record.GetName().empty()) return;
    if (m_root && layer == 0 && m_openRecord != &record) {
        EndUpdate();
        BeginUpdate(&record);
    }
    const CRecordSet& recordSet = record.GetParent();
    const CFieldDef& fieldDef = recordSet.GetFieldDef(field.GetFID());
    DeliverUpdate(recordSet, record, fieldDef, field, layer);
    if (m_root) {
        HandlerNotifier(recordSet).DeliverUpdate(recordSet, record, fieldDef, field, layer);
        RecordSetNotifier(recordSet).DeliverUpdate(recordSet, record, fieldDef, field, layer);
    }
}

void CDataChangeNotifier::OnUpdatePartial(const CField& field, std::uint64_t layer,
                                          std::uint64_t from, std::uint64_t to) {
    if (layer >= c_cMaxLayers) return;
    CRecord& record = const_cast<CField&>(field).GetRecord();
    if (m_root && layer == 0 && m_openRecord != &record) {
        EndUpdate();
        BeginUpdate(&record);
    }
    const CRecordSet& recordSet = record.GetParent();
    const CFieldDef& fieldDef = recordSet.GetFieldDef(field.GetFID());
    DeliverUpdatePartial(recordSet, record, fieldDef, field, layer, from, to);
    if (m_root) {
        HandlerNotifier(recordSet).DeliverUpdatePartial(recordSet, record, fieldDef, field, layer,
                                                        from, to);
        RecordSetNotifier(recordSet).DeliverUpdatePartial(recordSet, record, fieldDef, field, layer,
                                                          from, to);
    }
}

void CDataChangeNotifier::BeginUpdate(CRecord* record) {
    m_openRecord = record;
    if (record == nullptr) return;
    const CRecordSet& recordSet = record->GetParent();
    ForValues(0, [&](IDataChangeValues& l) { l.OnRecordUpdateBegin(recordSet, *record); });
}

void CDataChangeNotifier::EndUpdate() {
    CRecord* record = m_openRecord;
    if (record == nullptr) return;
    m_openRecord = nullptr;
    const CRecordSet& recordSet = record->GetParent();
    ForValues(0, [&](IDataChangeValues& l) { l.OnRecordUpdateEnd(recordSet, *record); });
}

}  // namespace nvldata
