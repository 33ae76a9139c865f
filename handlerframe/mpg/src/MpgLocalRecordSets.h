#pragma once

// The local side of the mapping engine: one CMpgLocalRecordSet per record set of the handler's
// data model that its configuration also has, following the configuration (sources, fields,
// source mappings) and the data model (records, field definitions) through their change
// notifications, and holding the subscriptions that connect it to the source side.
//
// Changes that cannot be followed step by step (removing or renaming a source or a source
// mapping, renaming the record set, a record or a field definition, changing the record set's
// type or a source's handler or record set, a reference to an unknown source) mark the record
// set; when the configuration transaction completes it is rebuilt from the current
// configuration and data model, subscribes again, and the source side replays what it holds
// for its sources (the replay hook), with a warning naming the change.
//
// Everything runs on the handler's event loop.

#include "MpgLocalObjects.h"

#include <HandlerFrame/DataChangeListeners.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nvlhand::impl::mpg {

class CMpgLocalRecordSets;

class CMpgLocalRecordSet : public nvlcfg::IConfigChange, public CDataSchemaListener {
public:
    enum EKind : std::int32_t {
        kind_Unknown = 0,
        kind_Static = 1,
        kind_Page = 2,
        kind_Dynamic = 3,
        kind_DynamicPage = 4
    };

    CMpgLocalRecordSet(CMpgLocalRecordSets& owner, const nvlcfg::CRecordSet& config,
                       nvldata::CRecordSet& data, std::uint64_t layer);
    CMpgLocalRecordSet(const CMpgLocalRecordSet&) = delete;
    CMpgLocalRecordSet& operator=(const CMpgLocalRecordSet&) = delete;
    ~CMpgLocalRecordSet();

    const std::string& GetName() const { return m_name; }
    EKind GetKind() const { return m_kind; }
    // Static or dynamic record sets that are not page based.
    bool IsLogical() const { return m_kind == kind_Static || m_kind == kind_Dynamic; }
    std::uint64_t GetLayer() const { return m_layer; }
    nvldata::CRecordSet& GetData() const { return *m_data; }
    const nvlcfg::CRecordSet& GetConfig() const { return *m_config; }
    bool IsRemoved() const { return m_removed; }

    // The local source of that name; null (with an error, and a rebuild at the end of the
    // configuration transaction) when there is none.
    CMpgLocalSource* FindSource(const std::string& name);
    const CMpgLocalRecord* FindRecord(const std::string& name) const;
    // The local source of that name, or null; silent.
    const CMpgLocalSource* PeekSource(const std::string& name) const {
        auto it = m_sources.find(name);
        return it == m_sources.end() ? nullptr : it->second.get();
    }

    // Dynamic records and fields.
    bool IsDynamic() const { return m_kind == kind_Dynamic || m_kind == kind_DynamicPage; }
    bool IsSoftRemoval() const;
    bool IsDrNameMode() const { return m_drNameMode; }
    bool IsDeferring() const { return m_deferring; }
    // A source has subscribed: with a name field it gets the field that names its records.
    void SetupDrNameField(CMpgLocalSource& source);
    // A source record seen through `source`: its dynamic local record (made when new).
    void MapDynamicRecord(CMpgLocalSource& source, CMpgRecordSub& sub);
    // Ends the deferring of the first configuration and maps what was seen meanwhile; adds
    // the sources whose records were mapped so to `replay`, so that they get their values.
    void EndDeferring(std::set<std::pair<std::string, std::string>>& replay);
    void AddDynamicField(CMpgLocalSource& source, const std::string& name);
    // A dynamic field's source field went: its definition and the field go.
    void DropDynamicField(CMpgLocalField& field);
    // Destroys the dynamic local record under `key` (its last source record went).
    void DropDynamicRecord(const std::string& key);
    // Name waits: `key` wants `name` when it is released.
    void AddWait(const std::string& name, const std::string& key);
    void WithdrawWait(const std::string& name, const std::string& key);
    // Gives each released name to its oldest waiter, inside an image transaction of `data`.
    void ProcessReleasedNames(nvldata::CData& data);
    // The source record that feeds local record `recordName` through source `sourceName`.
    bool LookupSourceRecord(const std::string& sourceName, const std::string& recordName,
                            std::string& sourceRecord) const;

    // A change that cannot be followed step by step: rebuild when the transaction completes.
    void RequestRebuild(const std::string& why);
    bool NeedsRebuild() const { return !m_rebuildReasons.empty(); }
    // Rebuilds from the current configuration and data model; adds the sources it subscribes
    // to `replay` (handler name, record set name).
    void Rebuild(std::set<std::pair<std::string, std::string>>& replay);
    // Unsubscribes and destroys every source, field and record; stops listening.
    void Remove();

    // nvlcfg::IConfigChange
    void OnSourceAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CSource& source) override;
    void OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource& source, nvlcfg::CSource::PropIds id) override;
    void OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource& source) override;
    void OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CSource& source, const std::string& oldName) override;
    void OnFieldAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                    const nvlcfg::CField& field) override;
    void OnFieldEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) override;
    void OnFieldRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                       const nvlcfg::CField& field) override;
    void OnSourceMappingAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                            const nvlcfg::CRecord& record,
                            const nvlcfg::CSourceMapping&) override;
    void OnSourceMappingEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                             const nvlcfg::CRecord& record, const nvlcfg::CSourceMapping& mapping,
                             nvlcfg::CSourceMapping::PropIds id) override;
    void OnSourceMappingRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord& record,
                               const nvlcfg::CSourceMapping& mapping) override;
    void OnSourceMappingRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                               const nvlcfg::CRecord& record, const nvlcfg::CSourceMapping& mapping,
                               const std::string& oldName) override;

    // nvldata::IDataChangeSchema
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                         nvldata::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet&) override;
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                           const std::string& oldName) override;
    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord& record, const std::string& oldName) override;
    void OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef& fieldDef, const std::string& oldName) override;

private:
    void Listen();
    void StopListening();
    // Destroys fields, records and sources; their unsubscriptions are deferred when asked.
    void Teardown(bool deferred);
    void UpdateTypeSlot(TMpgSlot<bool>& slot, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecordSet::PropIds id);
    void FixKind();
    void AddSource(const nvlcfg::CSource& source);
    void ApplySourceProperty(CMpgLocalSource& local, const nvlcfg::CSource& source,
                             unsigned int id);
    void AddConfigField(const nvlcfg::CField& field);
    void AddDataField(const nvldata::CFieldDef& fieldDef);
    void MapRecord(CMpgLocalRecord& record, const nvlcfg::CSourceMapping& mapping);

    CMpgLocalRecordSets& m_owner;
    const nvlcfg::CRecordSet* m_config;
    nvldata::CRecordSet* m_data;
    std::uint64_t m_layer;
    std::string m_name;
    TMpgSlot<bool> m_dynamicRecords;
    TMpgSlot<bool> m_pageBased;
    EKind m_kind = kind_Unknown;
    bool m_dynamicFields = false;
    bool m_drNameMode = false;
    bool m_deferring = true;
    bool m_listening = false;
    bool m_removed = false;
    std::vector<std::string> m_rebuildReasons;
    std::map<std::string, std::unique_ptr<CMpgLocalSource>> m_sources;
    std::map<std::string, std::unique_ptr<CMpgLocalField>> m_fields;
    std::map<std::string, std::unique_ptr<CMpgLocalRecord>> m_records;
    // The fields naming dynamic records, one per source with a name field.
    std::vector<std::unique_ptr<CMpgLocalField>> m_drNameFields;
    std::set<std::string> m_releasedNames;
    std::map<std::string, std::vector<std::string>> m_waiting;
};

class CMpgLocalRecordSets : public nvlcfg::IConfigChange, public CDataSchemaListener {
public:
    using ReplayHook = std::function<void(const std::string& handler, const std::string& set)>;

    CMpgLocalRecordSets(nvlcfg::CConfig& config, nvldata::CData& data, std::uint64_t layer,
                        bool softRemoval);
    CMpgLocalRecordSets(const CMpgLocalRecordSets&) = delete;
    CMpgLocalRecordSets& operator=(const CMpgLocalRecordSets&) = delete;
    ~CMpgLocalRecordSets();

    // Called for every source record set to replay after a rebuild (set by the engine).
    void SetReplayHook(ReplayHook hook) { m_replay = std::move(hook); }
    void OnTick();
    CMpgLocalRecordSet* Find(const std::string& name) const;
    std::size_t GetCount() const { return m_index.size(); }
    bool IsSoftRemoval() const { return m_softRemoval; }

    // A local record set's data record set was renamed.
    void Rekey(CMpgLocalRecordSet& recordSet, const std::string& oldName);
    // A local record set's data record set was removed: out of the index, destroyed at the
    // next tick.
    void Retire(CMpgLocalRecordSet& recordSet);

    // nvlcfg::IConfigChange
    void OnConfigXactComplete(const nvlcfg::CConfig&) override;

    // nvldata::IDataChangeSchema
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;

private:
    // Creates the local record set of a data record set that the configuration has.
    CMpgLocalRecordSet* Create(const nvldata::CHandler& handler, nvldata::CRecordSet& recordSet);

    nvlcfg::CConfig& m_config;
    nvldata::CData& m_data;
    std::uint64_t m_layer;
    bool m_softRemoval;
    std::map<std::string, std::unique_ptr<CMpgLocalRecordSet>> m_index;
    std::vector<std::unique_ptr<CMpgLocalRecordSet>> m_deletion;
    ReplayHook m_replay;
};

}  // namespace nvlhand::impl::mpg
