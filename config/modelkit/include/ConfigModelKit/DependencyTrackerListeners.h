#pragma once
// The three change listeners of CDependencyTracker. Each owns the indexes of one kind of
// reference and keeps them, and the referring items, in step with every change of the
// configuration: renames are followed, references to removed items are cleared. Changes made
// in answer to a notification run inside the owner's cascade bracket; exceptions of the core
// pass to whoever made the change after the bracket is closed. One thread at a time.
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigChange.h>

#include "ConfigModelKit/TrackerIndex.h"

class CDependencyTracker;

// The sources of output record sets, by the input handler, record set and naming field they
// name.
class CSourceDependencyTracker : public nvlcfg::IConfigChange {
public:
    void OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                      nvlcfg::CSource::PropIds) override;
    void OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource&) override;
    void OnFieldRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                       const nvlcfg::CField&) override;
    void OnFieldRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CField&,
                       const std::string& oldName) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override;
    void OnRecordSetRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                           const std::string& oldName) override;
    void OnHandlerRemove(const nvlcfg::CHandler&) override;
    void OnHandlerRename(const nvlcfg::CHandler&, const std::string& oldName) override;

    CDependencyTracker* m_owner = nullptr;
    TTrackerIndex<nvlcfg::CHandler, nvlcfg::CSource> m_handlers;
    TTrackerIndex<nvlcfg::CRecordSet, nvlcfg::CSource> m_recordSets;
    TTrackerIndex<nvlcfg::CField, nvlcfg::CSource> m_namingFields;

private:
    void ClearSources(const std::vector<const nvlcfg::CSource*>& sources,
                      nvlcfg::CSource::PropIds id);
    void DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet);
    void DropSource(const nvlcfg::CSource& source);
};

// The source mappings of output records, by their source and by the input record they name.
class CMappingDependencyTracker : public nvlcfg::IConfigChange {
public:
    void OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                      nvlcfg::CSource::PropIds) override;
    void OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource&) override;
    void OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                        const std::string& oldName) override;
    void OnRecordRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CRecord&) override;
    void OnRecordRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                        const std::string& oldName) override;
    void OnSourceMappingAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                            const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&) override;
    void OnSourceMappingEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                             const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&,
                             nvlcfg::CSourceMapping::PropIds) override;
    void OnSourceMappingRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&) override;
    void OnSourceMappingRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord&, const nvlcfg::CSourceMapping&,
                               const std::string& oldName) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override;
    void OnHandlerRemove(const nvlcfg::CHandler&) override;

    CDependencyTracker* m_owner = nullptr;
    TTrackerIndex<nvlcfg::CSource, nvlcfg::CSourceMapping> m_sources;
    TTrackerIndex<nvlcfg::CRecord, nvlcfg::CSourceMapping> m_inputRecords;

private:
    void ClearInputRecord(const nvlcfg::CRecord& record);
    void DropOutputRecord(const nvlcfg::CRecord& record);
    void DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet);
};

// The fields of output record sets, by their source and by the input field they name.
class CFieldDependencyTracker : public nvlcfg::IConfigChange {
public:
    void OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                      nvlcfg::CSource::PropIds) override;
    void OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource&) override;
    void OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CSource&,
                        const std::string& oldName) override;
    void OnFieldEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CField&,
                     nvlcfg::CField::PropIds) override;
    void OnFieldRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                       const nvlcfg::CField&) override;
    void OnFieldRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CField&,
                       const std::string& oldName) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override;
    void OnHandlerRemove(const nvlcfg::CHandler&) override;

    CDependencyTracker* m_owner = nullptr;
    TTrackerIndex<nvlcfg::CSource, nvlcfg::CField> m_sources;
    TTrackerIndex<nvlcfg::CField, nvlcfg::CField> m_inputFields;

private:
    void ClearInputField(const nvlcfg::CField& field);
    void DropOutputField(const nvlcfg::CField& field);
    void DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet);
};
