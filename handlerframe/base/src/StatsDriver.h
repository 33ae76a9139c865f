#pragma once

// nvlhand::impl::CStatsDriver: feeds the handler's statistics from its data model. Every
// record update of data layer 0 is counted once for the record, its record set and the
// handler; at the end of a transaction that carries a start stamp (LatencyStamp.h) its latency
// is handed to the publisher.
//
// Threads: the handler's event-loop thread. Counting allocates nothing after an item's first
// update.

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>

#include "PerformanceDataPublisher.h"

namespace nvlhand::impl {

class CStatsDriver final : public nvldata::IDataChangeXact, public nvldata::IDataChangeValues {
public:
    // Registers with the data model's change notifier; the destructor deregisters.
    CStatsDriver(nvldata::CData& data, CPerformanceDataPublisher& publisher);
    ~CStatsDriver();
    CStatsDriver(const CStatsDriver&) = delete;
    CStatsDriver& operator=(const CStatsDriver&) = delete;

    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData& data) override;
    void OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet,
                           nvldata::CRecord& record) override;
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {}

private:
    nvldata::CData& m_data;
    CPerformanceDataPublisher& m_publisher;
};

}  // namespace nvlhand::impl
