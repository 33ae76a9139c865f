#include <set>

#include "TrackerSupport.h"

using namespace tracking;
using MP = nvlcfg::CSourceMapping;

void CMappingDependencyTracker::OnSourceMappingAdd(const nvlcfg::CHandler&,
                                                   const nvlcfg::CRecordSet&,
                                                   const nvlcfg::CRecord&,
                                                   const nvlcfg::CSourceMapping& mapping) {
    m_sources.Add(SourceOf(mapping), &mapping);
}

void CMappingDependencyTracker::OnSourceMappingEdit(const nvlcfg::CHandler&,
                                                    const nvlcfg::CRecordSet&,
                                                    const nvlcfg::CRecord&,
                                                    const nvlcfg::CSourceMapping& mapping,
                                                    MP::PropIds id) {
    if (m_owner->GetCascadeDepth() != 0 || id != MP::Record) return;
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    const nvlcfg::CSource& source = SourceOrFail(mapping);
    const nvlcfg::CRecord* newRecord = InputRecord(config, &source, mapping);
    if (!PreviousIsNull(mapping)) {
        const nvlcfg::CRecordSet* inputRecordSet = InputRecordSet(config, source);
        if (inputRecordSet != nullptr)
            m_inputRecords.RemoveOne(inputRecordSet->Records().FindByName(Previous(mapping)),
                                     &mapping);
    }
    m_inputRecords.Add(newRecord, &mapping);
}

void CMappingDependencyTracker::OnSourceMappingRemove(const nvlcfg::CHandler&,
                                                      const nvlcfg::CRecordSet&,
                                                      const nvlcfg::CRecord&,
                                                      const nvlcfg::CSourceMapping& mapping) {
    if (m_owner->GetCascadeDepth() != 0) return;
    const nvlcfg::CSource& source = SourceOrFail(mapping);
    m_sources.RemoveOne(&source, &mapping);
    m_inputRecords.RemoveOne(InputRecord(*m_owner->GetConfig(), &source, mapping), &mapping);
}

void CMappingDependencyTracker::OnSourceMappingRename(const nvlcfg::CHandler&,
                                                      const nvlcfg::CRecordSet& recordSet,
                                                      const nvlcfg::CRecord&,
                                                      const nvlcfg::CSourceMapping& mapping,
                                                      const std::string& oldName) {
    if (m_owner->GetCascadeDepth() != 0) return;
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    const nvlcfg::CSource* oldSource = recordSet.Sources().FindByName(oldName);
    const nvlcfg::CSource* newSource = recordSet.Sources().FindByName(mapping.GetName());
    if (oldSource != nullptr) m_sources.RemoveOne(oldSource, &mapping);
    m_sources.Add(newSource, &mapping);
    const nvlcfg::CRecord* newRecord = InputRecord(config, newSource, mapping);
    if (oldSource == nullptr) {
        m_inputRecords.Add(newRecord, &mapping);
        return;
    }
    const nvlcfg::CRecord* oldRecord = InputRecord(config, oldSource, mapping);
    if (oldRecord != nullptr && oldRecord == newRecord) return;
    m_inputRecords.RemoveOne(oldRecord, &mapping);
}

void CMappingDependencyTracker::OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                             const nvlcfg::CSource& source,
                                             nvlcfg::CSource::PropIds id) {
    if (m_owner->GetCascadeDepth() != 0) return;
    if (id != nvlcfg::CSource::Handler && id != nvlcfg::CSource::RecordSet) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSourceMapping* mapping : m_sources.Get(&source)) {
        m_inputRecords.RemoveFirstFrom(nullptr, mapping);
        SetNull(*mapping, MP::Record);
    }
}

void CMappingDependencyTracker::OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                               const nvlcfg::CSource& source) {
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    {
        CCascade cascade(*m_owner);
        for (const nvlcfg::CSourceMapping* mapping : m_sources.Get(&source)) {
            m_inputRecords.RemoveOne(InputRecord(config, &source, *mapping), mapping);
            const std::string name = mapping->GetName();
            Edit(mapping->GetParent()).SourceMappings().Remove(name);
        }
    }
    m_sources.RemoveKey(&source);
}

void CMappingDependencyTracker::OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                               const nvlcfg::CSource& source,
                                               const std::string& oldName) {
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSourceMapping* mapping : m_sources.Get(&source))
        Edit(mapping->GetParent()).SourceMappings().Rename(oldName, source.GetName());
}

void CMappingDependencyTracker::OnRecordRename(const nvlcfg::CHandler& handler,
                                               const nvlcfg::CRecordSet&,
                                               const nvlcfg::CRecord& record, const std::string&) {
    if (!IsInputOrValueAddedHandler(handler)) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSourceMapping* mapping : m_inputRecords.Get(&record))
        SetText(*mapping, MP::Record, record.GetName());
}

void CMappingDependencyTracker::ClearInputRecord(const nvlcfg::CRecord& record) {
    {
        CCascade cascade(*m_owner);
        for (const nvlcfg::CSourceMapping* mapping : m_inputRecords.Get(&record))
            SetNull(*mapping, MP::Record);
    }
    m_inputRecords.RemoveKey(&record);
}

namespace {
bool HasMappedRecord(const nvlcfg::CRecord& record) {
    for (const nvlcfg::CSourceMapping& mapping : record.SourceMappings())
        if (!Text(mapping, MP::Record).empty()) return true;
    return false;
}
}  // namespace

void CMappingDependencyTracker::OnRecordRemove(const nvlcfg::CHandler& handler,
                                               const nvlcfg::CRecordSet&,
                                               const nvlcfg::CRecord& record) {
    if (!IsInputOrValueAddedHandler(handler)) return DropOutputRecord(record);
    {
        CCascade cascade(*m_owner);
        std::set<const nvlcfg::CRecord*> destinations;
        for (const nvlcfg::CSourceMapping* mapping : m_inputRecords.Get(&record)) {
            SetNull(*mapping, MP::Record);
            if (m_owner->RemoveRelatedRecords) destinations.insert(&mapping->GetParent());
        }
        m_inputRecords.RemoveKey(&record);
        for (const nvlcfg::CRecord* destination : destinations) {
            if (HasMappedRecord(*destination)) continue;
            const std::string name = destination->GetName();
            Edit(destination->GetParent()).Records().Remove(name);
        }
    }
    DropOutputRecord(record);
}

void CMappingDependencyTracker::OnRecordSetRemove(const nvlcfg::CHandler& handler,
                                                  const nvlcfg::CRecordSet& recordSet) {
    if (IsInputOrValueAddedHandler(handler))
        for (const nvlcfg::CRecord& record : recordSet.Records()) ClearInputRecord(record);
    DropOutputRecordSet(recordSet);
}

void CMappingDependencyTracker::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    if (IsInputOrValueAddedHandler(handler))
        for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets())
            for (const nvlcfg::CRecord& record : recordSet.Records()) ClearInputRecord(record);
    if (!IsOutputOrValueAddedHandler(handler)) return;
    for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets()) DropOutputRecordSet(recordSet);
}

void CMappingDependencyTracker::DropOutputRecord(const nvlcfg::CRecord& record) {
    if (!IsOutputOrValueAddedHandler(record.GetParent().GetParent())) return;
    for (const nvlcfg::CSourceMapping& mapping : record.SourceMappings()) {
        const nvlcfg::CSource& source = SourceOrFail(mapping);
        m_sources.RemoveOne(&source, &mapping);
        m_inputRecords.RemoveOne(InputRecord(*m_owner->GetConfig(), &source, mapping), &mapping);
    }
}

void CMappingDependencyTracker::DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet) {
    if (!IsOutputOrValueAddedHandler(recordSet.GetParent())) return;
    for (const nvlcfg::CSource& source : recordSet.Sources()) m_sources.RemoveKey(&source);
    std::set<const nvlcfg::CRecord*> handled;
    for (const nvlcfg::CRecord& record : recordSet.Records()) {
        for (const nvlcfg::CSourceMapping& mapping : record.SourceMappings()) {
            const nvlcfg::CSource& source = SourceOrFail(mapping);
            const nvlcfg::CRecord* input = InputRecord(*m_owner->GetConfig(), &source, mapping);
            if (input == nullptr || !handled.insert(input).second) continue;
            m_inputRecords.RemoveIf(input, [&](const nvlcfg::CSourceMapping* entry) {
                return &entry->GetParent().GetParent() == &recordSet;
            });
        }
    }
}
