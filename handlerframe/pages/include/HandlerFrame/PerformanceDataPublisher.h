#pragma once

// nvlhand::impl::CPerformanceDataPublisher: the handler's update counts on its status page.
// It counts every record update of the handler's output layer, rolls the counts over at
// each second, minute, hour and day of local time, and every 3 seconds copies them into the
// handler's status item with UpdateStatusGroupItems at the handler's statistics level.
//
// This is the part of the handler statistics that the handler's own status page needs: one
// statistics record for the whole handler. Record-set and record counters and the weekly
// statistics file are not kept here.
//
// Threads: the handler's event-loop thread; the data model calls the listener synchronously.
// Time: OnTick takes seconds since 1970 so that tests drive it.

#include <HandlerFrame/StatusGroupItems.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <string>

namespace nvlstatus {
class CStatusDataItem;
}

namespace nvlhand::impl {

class CPerformanceDataPublisher : public nvldata::IDataChangeValues {
public:
    // Statistics levels (the "StatsType" texts of the handler's registry key).
    enum EStatsType : std::int32_t { None = 0, Day = 1, Hour = 2, Minute = 3, Second = 4 };

    // Listens to record updates of `layer` of `data` (which must outlive the publisher).
    CPerformanceDataPublisher(nvldata::CData& data, std::uint64_t layer, std::int32_t statsType);
    ~CPerformanceDataPublisher();
    CPerformanceDataPublisher(const CPerformanceDataPublisher&) = delete;
    CPerformanceDataPublisher& operator=(const CPerformanceDataPublisher&) = delete;

    // "StatsType" of the handler's registry key: "DAY", "HOUR", "MINUTE" or "SECOND" (exactly);
    // minute when missing or empty; none, with a warning, for any other text.
    static std::int32_t ReadStatsType(const std::string& handlerName);

    std::int32_t GetStatsType() const { return m_level.level; }
    std::int32_t GetCurrentHour() const { return m_level.currentHour; }
    const PerfData& GetHandlerPerfData() const { return m_perfData; }

    // One update of the handler (nothing when the statistics level is none).
    void CountUpdate();
    // Every handler timer tick: rolls the counts over when a second, minute, hour or day of
    // local time has passed since the last tick, and at most every 3 seconds sets the
    // sub-items of `item` (none when null).
    void OnTick(std::int64_t now_s, nvlstatus::CStatusDataItem* item);

    void OnRecordUpdateEnd(const nvldata::CRecordSet&, nvldata::CRecord&) override {
        CountUpdate();
    }
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {}

private:
    void SecondStep(std::int64_t elapsed_s);
    void MinuteStep(std::int64_t now_s);
    void HourStep(std::int64_t now_s, std::int32_t endedHour, std::int32_t newHour);
    void DayStep(std::int64_t now_s);

    nvldata::CData& m_data;
    std::uint64_t m_layer;
    CStatisticsLevel m_level;
    PerfData m_perfData;
    bool m_started = false;
    std::int64_t m_last_s = 0;
    std::int32_t m_lastMinute = 0;
    std::int32_t m_lastDay = 0;
    std::int64_t m_nextRefresh_s = 0;
};

}  // namespace nvlhand::impl
