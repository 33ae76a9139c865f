#pragma once

// nvlhand::impl::CPerformanceDataPublisher: turns the update counts of the handler, its record
// sets and its records (PerfData) into the figures of the status tree and the lines of the
// weekly statistics file "<root>/Stats/DATA-<YYYY>w<WW>.txt", which every handler of the
// installation shares (BTLStatsLog keeps their lines whole).
//
// Once a second its timer runs one tick: a new day, hour or minute closes that period (peaks,
// previous-period totals, file lines at the configured resolution), otherwise the per-second
// rate is taken. Every third second the status items of the handler, its record sets and the
// records a status client watches are refreshed, with the processor usage (68) and the record
// count (140). Each tick also sets the handler clock (126) and the last latency (40). With the
// statistics type 0 nothing is counted, refreshed or written.
//
// Counting (CountUpdate) is a handful of increments and allocates only the first time an item
// is counted. Threads: the handler's event-loop thread. The timer throws
// btl::BTLWTmrCreateException from the constructor and btl::BTLWTmrSetException from Start.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLStatsLog.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/StatusDataItem.h>

#include <cstdint>
#include <ctime>
#include <string>

#include <HandlerFrame/PerfData.h>
#include "ProcessorUsage.h"
#include "StatsSettings.h"

namespace nvlhand {
class CHandlerStatusManager;
}

namespace nvlhand::impl {

class CPerformanceDataPublisher final : public btl::IBTLEventManagerSink {
public:
    CPerformanceDataPublisher(nvldata::CData& data, CHandlerStatusManager& status,
                              btl::BTLEventManager& evtMgr, std::string handlerName);
    ~CPerformanceDataPublisher();
    CPerformanceDataPublisher(const CPerformanceDataPublisher&) = delete;
    CPerformanceDataPublisher& operator=(const CPerformanceDataPublisher&) = delete;

    // Reads the handler's statistics settings and starts; once (later calls do nothing).
    void Start();
    // Starts with the given settings; `armTimer` false leaves the ticks to the caller (tests).
    void Start(const CStatsSettings& settings, bool armTimer = true);
    bool IsStarted() const { return m_started; }
    EStatsType GetStatsType() const { return m_settings.statsType; }

    // One update of `record` (of `recordSet`, of this handler).
    void CountUpdate(const nvldata::CRecordSet& recordSet, const nvldata::CRecord& record);
    // The latency of the last data transaction; ignored while the handler is suspended.
    void SetLatency(std::uint32_t microseconds);

    PerfData& GetHandlerPerfData() { return m_handlerData; }
    PerfData& GetRecordSetPerfData(const nvldata::CRecordSet& recordSet);
    PerfData& GetRecordPerfData(const nvldata::CRecord& record);
    // The counters behind a handler, record-set or record status item; null for other items.
    PerfData* PerfDataOf(const nvlstatus::CStatusDataItem& item);
    // Sets the figures under `item` from `data` (items missing for the statistics type are
    // skipped); `handler` leaves item 25 to the second step.
    void SetItems(nvlstatus::CStatusDataItem& item, const PerfData& data, bool handler = false);

    // One tick at `now` (seconds since 1970) and `tickMs` (the millisecond tick).
    void Tick(std::time_t now, std::uint32_t tickMs);
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

    btl::BTLStatsLog& GetStatsLog() { return m_log; }

private:
    enum class EPeriod { Second, Minute, Hour, Day };

    nvldata::CHandler* Handler() const;
    template <class Visit>
    void ForEachRecordSet(Visit visit);
    nvlstatus::CStatusDataItem* RecordSetItem(const nvldata::CRecordSet& recordSet) const;
    nvlstatus::CStatusDataItem* RecordItem(nvlstatus::CStatusDataItem* setItem,
                                           const nvldata::CRecord& record) const;
    static bool IsWatched(const nvlstatus::CStatusDataItem* recordItem);

    void Refresh();
    void CloseMinute(PerfData& data, std::time_t now) const;
    void CloseHour(PerfData& data, int endedHour, int newHour, std::time_t now) const;
    void CloseDay(PerfData& data, std::time_t now) const;
    void TakeRate(PerfData& data, std::uint32_t seconds, bool raisePeaks) const;
    void RunPeriod(EPeriod period, std::time_t now, int endedHour, std::uint32_t seconds);
    void WriteRecordLine(const nvldata::CRecord& record, std::uint32_t value);
    void WriteHandlerLine(std::uint32_t value);

    nvldata::CData& m_data;
    CHandlerStatusManager& m_status;
    btl::BTLEventManager& m_evtMgr;
    std::string m_name;
    CStatsSettings m_settings;
    bool m_started = false;
    bool m_timerRegistered = false;
    std::uint64_t m_recordSetSlot = 0;
    std::uint64_t m_recordSlot = 0;
    PerfData m_handlerData;
    btl::BTLWaitableTimer m_timer;
    std::uint32_t m_lastTick = 0;
    int m_minute = -1;
    int m_hour = 0;
    int m_dayOfYear = -1;
    int m_year = -1;
    std::uint32_t m_latency_us = 0;
    std::time_t m_nextRefresh = 0;
    bool m_lineTimeTaken = false;
    btl::BTLStatsLog m_log;
    CProcessorUsage m_processor;
};

}  // namespace nvlhand::impl
