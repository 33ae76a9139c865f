#pragma once

// The engine behind CPageComposer: owns the region store, the watchers, the dynamic record
// tracker and the update queues, and receives their callbacks through the sink interfaces.

#include "Common.h"
#include "DynamicRecordTracker.h"
#include "RegionRegister.h"
#include "UpdateQueues.h"
#include "Watchers.h"

#include <PlexaroCore/Data.h>

#include <memory>
#include <set>

namespace nvl::pagebuilder {

class CPageComposerImpl : public IRegionSink,
                          public IConfigBuilderSink,
                          public IConfigWatcherSink,
                          public IDataWatcherSink,
                          public IUpdateQueueSink {
public:
    CPageComposerImpl(nvlcfg::CHandler& configHandler, nvldata::CHandler& dataHandler,
                      bool immediate, const btl::IClock& clock);
    ~CPageComposerImpl();

    void FullBuild();
    void OnTimerTick();
    std::size_t GetRegionCount() const { return m_regions.size(); }

    // IRegionSink
    void AddRegion(const std::shared_ptr<IRegion>& region) override;
    void RemoveRegion(const std::shared_ptr<IRegion>& region) override;
    void QueueText(nvldata::CField& rowField, const nvldata::CValue& value,
                   std::uint32_t startColumn, bool timeStamp) override;
    bool IsRecordQueuePending(const nvldata::CRecord& pageRecord) override;
    void SendInitialUpdates() override;
    // IConfigBuilderSink
    void OnRecordSetAreas(nvldata::CRecordSet& recordSet, const PageRecords& pages,
                          const AreaChains& chains) override;
    void OnPageAreas(nvldata::CRecord& pageRecord, const AreaChains& chains) override;
    void OnRecordSetSettings(nvldata::CRecordSet& recordSet, const RecordSetSettings& settings,
                             std::int32_t pageType) override;
    // IConfigWatcherSink
    void ClearRecordSet(const std::string& name) override;
    void RebuildRecordSet(const nvlcfg::CRecordSet& recordSet) override;
    // IDataWatcherSink
    void OnSourceValue(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef,
                       const nvldata::CValue& value) override;
    void OnSourceRecordRemoved(const nvldata::CRecord& record) override;
    void OnSourceFieldDefRemoved(const nvldata::CFieldDef& fieldDef) override;
    void OnPageRecordSetRemoved(const nvldata::CRecordSet& recordSet) override;
    void OnPageRecordRemoved(const nvldata::CRecord& record) override;
    void OnPageFieldDefRemoved(const nvldata::CFieldDef& fieldDef) override;
    // IUpdateQueueSink
    void OnPageReady(nvldata::CRecord& pageRecord) override;
    void OnTimeStamp(nvldata::CRecord& pageRecord) override;

private:
    void Build(const nvlcfg::CRecordSet* only);
    void Clear(nvldata::CRecordSet& recordSet);
    void DeleteRegions(const nvldata::CRecordSet& recordSet);
    void RemoveRegistered(const CRegionRegister& reg);

    nvlcfg::CHandler& m_configHandler;
    nvldata::CHandler& m_dataHandler;
    std::set<std::shared_ptr<IRegion>> m_regions;
    RegionList m_scratch;
    nvldata::CData& m_data;
    std::unique_ptr<CConfigWatcher> m_configWatcher;
    std::unique_ptr<CDynamicRecordTracker> m_tracker;
    std::shared_ptr<CDataWatcher> m_dataWatcher;
    std::unique_ptr<CUpdateQueueManager> m_queues;
};

// The current local date and time, from the expression "NowLocal()".
nvldata::CValue GetLocalTime();

}  // namespace nvl::pagebuilder
