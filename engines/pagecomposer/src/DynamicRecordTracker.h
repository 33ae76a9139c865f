#pragma once

// Dynamic area placement: chains of areas placed across the pages of a page-builder record
// set list the records of a source record set, one per row, in the order of an order field.
// The tracker notes record additions, removals and order-field changes per data transaction
// and regenerates the affected chains on the timer step, at most once every 5 seconds per
// source record set (at the next step with the immediate flag). Event-loop thread only.

#include "Common.h"
#include "DynamicAreaBuilder.h"

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/LocalData.h>

#include <cstdint>
#include <memory>
#include <set>

namespace nvl::pagebuilder {

class CArea {
public:
    CArea(const AreaTemplate& t, nvldata::CRecord& pageRecord, IRegionSink& sink);
    ~CArea();
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;

    void Regenerate();
    void ReleaseRecord(const nvldata::CRecord& record);
    void ReleaseFieldDef(const nvldata::CFieldDef& fieldDef);
    void ClearRegions();

    std::unique_ptr<CArea> next;
    bool dirty = true;
    nvldata::CRecordSet* sourceRecordSet;
    const nvldata::CFieldDef* orderField;

private:
    void Place(std::vector<nvldata::CRecord*>& records, std::size_t& cursor);
    void MakeRegion(const AreaRegionTemplate& t, nvldata::CField& rowField,
                    const nvldata::CRecord* record);
    void ReleaseRegions();

    std::int32_t m_firstRow;
    std::int32_t m_rowCount;
    std::int32_t m_ignore;
    bool m_allRowsStaticText;
    nvldata::CRecord& m_pageRecord;
    std::vector<AreaRegionTemplate> m_templates;
    std::vector<std::shared_ptr<IRegion>> m_regions;
    IRegionSink& m_sink;
    std::uint64_t m_recordCount = 0;
};

class CSourceRecordSetAreas : public nvlcmn::ILocalData {
public:
    explicit CSourceRecordSetAreas(bool immediate) : immediate(immediate) {}
    void MarkAllDirty(std::int64_t now);
    void MarkOrderFieldDirty(const nvldata::CFieldDef& fieldDef, std::int64_t now);
    bool RegenerateDue(std::int64_t now);

    std::set<CArea*> heads;
    std::set<const nvldata::CFieldDef*> orderFields;
    bool immediate;
    bool pending = true;
    std::int64_t dueTime = 0;
    std::int64_t lastRegeneration = 0;

private:
    void Schedule(std::int64_t now);
};

class CDestRecordSetAreas : public nvlcmn::ILocalData {
public:
    std::set<std::shared_ptr<CArea>> heads;
};

class CDynamicRecordTracker : public nvldata::IDataChange {
public:
    CDynamicRecordTracker(nvldata::CHandler& dataHandler, IRegionSink& sink, bool immediate,
                          const btl::IClock& clock);
    ~CDynamicRecordTracker();
    CDynamicRecordTracker(const CDynamicRecordTracker&) = delete;
    CDynamicRecordTracker& operator=(const CDynamicRecordTracker&) = delete;

    void AddAreaChains(nvldata::CRecordSet& recordSet, const PageRecords& pages,
                       const AreaChains& chains);
    void AddPageAreaChains(nvldata::CRecord& pageRecord, const AreaChains& chains);
    void DeleteAreas(nvldata::CRecordSet& recordSet);
    void OnTimerTick();

    // IDataChangeXact
    void OnXactBegin(const nvldata::CData&) override;
    void OnXactEnding(const nvldata::CData&) override;
    void OnXactEnded(const nvldata::CData&) override {}
    // IDataChangeSchema
    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerAdd(const nvldata::CHandler&) override {}
    void OnHandlerEdit(const nvldata::CHandler&, nvldata::CHandler::PropIds) override {}
    void OnHandlerRemove(const nvldata::CHandler&) override {}
    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override {}
    void OnRecordSetAdd(const nvldata::CHandler&, const nvldata::CRecordSet&) override {}
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                         nvldata::CRecordSet::PropIds) override {}
    void OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override {}
    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord&) override;
    void OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override {}
    void OnRecordEdit(const nvldata::CHandler&, const nvldata::CRecordSet&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                       const nvldata::CFieldDef&) override {}
    void OnFieldDefEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CFieldDef&, nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override {}
    // IDataChangeValues
    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;

private:
    CSourceRecordSetAreas* SourceAreas(const nvldata::CRecordSet& recordSet) const;
    CDestRecordSetAreas* DestAreas(const nvldata::CRecordSet& recordSet) const;
    void Attach(nvldata::CRecordSet& source, nvldata::CRecordSet& dest,
                std::shared_ptr<CArea> head);

    std::set<const nvldata::CRecordSet*> m_touched;
    std::set<const nvldata::CFieldDef*> m_orderFields;
    std::uint64_t m_sourceKey;
    std::uint64_t m_destKey;
    nvldata::CHandler& m_handler;
    IRegionSink& m_sink;
    bool m_immediate;
    const btl::IClock& m_clock;
};

}  // namespace nvl::pagebuilder
