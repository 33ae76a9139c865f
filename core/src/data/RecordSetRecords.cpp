// The record set's unidentified records, the removal of unreferenced field definitions and the
// record add delayer.

#include <PlexaroCore/RecordSet.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>

#include <Brantel/BTLLogging.h>

#include <exception>

namespace nvldata {

CRecord& CRecordSet::CreateUnidentifiedRecord(bool singleLayer) {
    auto record = std::make_unique<CRecord>(GetData(), *this, singleLayer);
    m_unidentified.insert(record.get());
    return *record.release();
}

void CRecordSet::CheckUnidentified(const CRecord& record) const {
    if (!record.GetName().empty()) throw CRecordNotUnidentifiedException(record.GetName());
}

void CRecordSet::IdentifyUnidentifiedRecord(CRecord& record, const std::string& name,
                                            bool replaceExisting) {
    CheckUnidentified(record);
    if (record.IsSingleLayerUnidentified())
        throw CCantIdentifySingleLayerUnidentifiedRecordException();
    if (&record.GetParent() != this || m_unidentified.count(&record) == 0)
        throw CUnidentifiedRecordUnknownException(GetName());

    if (replaceExisting) {
        const CRecord* existing = m_records.FindByName(name);
        if (existing != nullptr && !existing->Properties().IsPropertyNull(CRecord::prop_Deleted) &&
            existing->Properties().GetPropertyBool(CRecord::prop_Deleted))
            m_records.Remove(name);
    }

    record.SetName(name);
    try {
        m_records.Insert(record);
    } catch (...) {
        record.SetName(std::string());
        throw;
    }
    m_unidentified.erase(&record);

    // Listeners learn the values the record already holds.
    CDataChangeNotifier& notifier = GetData().GetChangeNotifier();
    const std::uint64_t layers = record.GetLayerCount();
    for (std::uint64_t fid = 0; fid < GetFieldDefCount(); ++fid) {
        CField& field = record.GetField(fid);
        for (std::uint64_t layer = 0; layer < layers; ++layer) {
            const CValue::EType type = field.GetValue(layer).GetType();
            if (type != CValue::type_Null && type != CValue::type_Unpopulated)
                notifier.OnUpdate(field, layer);
        }
    }
}

CRecord& CRecordSet::UnidentifyIdentifiedRecord(CRecord& record, std::uint64_t layer) {
    if (record.GetName().empty()) throw CRecordNotIdentifiedException(record.GetName());
    if (&record.GetParent() != this || m_records.FindByName(record.GetName()) != &record)
        throw CUnidentifiedRecordUnknownException(GetName());
    CRecord& copy = CreateUnidentifiedRecord(false);
    copy.CopyLayer(record, layer);
    const std::string name = record.GetName();
    m_records.Remove(name);
    return copy;
}

void CRecordSet::DestroyUnidentifiedRecord(CRecord& record) {
    CheckUnidentified(record);
    if (&record.GetParent() != this || m_unidentified.count(&record) == 0)
        throw CUnidentifiedRecordUnknownException(GetName());
    GetData().GetChangeNotifier().EndUpdateOf(record);
    m_unidentified.erase(&record);
    delete &record;
}

void CRecordSet::MarkPopulatedFields(const CRecord& record, std::vector<std::uint64_t>& counts,
                                     std::uint64_t layer) const {
    const std::uint64_t fields = std::min<std::uint64_t>(record.GetFieldCount(), counts.size());
    for (std::uint64_t fid = 0; fid < fields; ++fid) {
        if (!record.IsFieldAllocated(fid)) continue;
        if (layer >= record.GetField(fid).GetLayerCount()) continue;
        if (record.GetField(fid).GetValue(layer).GetType() != CValue::type_Unpopulated)
            ++counts[fid];
    }
}

void CRecordSet::RemoveUnreferencedFieldDefs(const std::vector<std::uint64_t>& counts) {
    std::vector<std::string> names;
    for (std::uint64_t fid = 0; fid < counts.size() && fid < GetFieldDefCount(); ++fid)
        if (counts[fid] == 0) names.push_back(GetFieldDef(fid).GetName());
    for (const std::string& name : names) {
        btl::LogInfo(
            "Field definition for Field [%s] in Record Set [%s] is no longer referenced and "
            "will be removed",
            name.c_str(), GetName().c_str());
        m_fieldDefs.Remove(name);
    }
}

void CRecordSet::IdentifyAndRemoveUnreferencedFieldDefs(std::uint64_t layer) {
    if (m_properties.IsPropertyNull(prop_DynamicFields) ||
        !m_properties.GetPropertyBool(prop_DynamicFields))
        return;
    CData& data = GetData();
    CScopedDataXact xact(data, CDataXactInfo::type_DataUpdate, true);
    std::vector<std::uint64_t> counts(GetFieldDefCount(), 0);
    m_records.ForEachItem(
        [&](const CRecord& record) { MarkPopulatedFields(record, counts, layer); });
    RemoveUnreferencedFieldDefs(counts);
}

bool CDataRecordAddDelayer::DeferAdd(CRecord& record) {
    if (m_delivering) return false;
    m_records.insert(&record);
    return true;
}

void CDataRecordAddDelayer::RemoveDeferAdd(CRecord& record) {
    m_records.erase(&record);
}

void CDataRecordAddDelayer::DoDeferredAdds(IDataChangeSchema* listener) {
    m_delivering = true;
    // The held set is emptied however the delivery ends.
    struct Finish {
        CDataRecordAddDelayer& delayer;
        ~Finish() {
            delayer.m_delivering = false;
            delayer.m_records.clear();
        }
    } finish{*this};
    if (listener == nullptr) return;
    try {
        for (CRecord* record : m_records) {
            const CRecordSet& recordSet = record->GetParent();
            listener->OnRecordAdd(recordSet.GetParent(), recordSet, *record);
        }
    } catch (const std::exception& e) {
        btl::LogErr("Exception while adding deferred Data Model records: %s", e.what());
    }
}

}  // namespace nvldata
