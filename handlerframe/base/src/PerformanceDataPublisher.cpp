#include "PerformanceDataPublisher.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>

namespace nvlhand::impl {

namespace {

using nvlstatus::CStatusDataItem;

constexpr std::time_t kRefreshSeconds = 3;

template <class V>
void SetSub(CStatusDataItem& item, std::uint64_t id, V value, bool force = false) {
    if (CStatusDataItem* sub = item.GetSubItem(id)) sub->SetData(value, true, force);
}

std::tm LocalTime(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

CPerformanceDataPublisher::CPerformanceDataPublisher(nvldata::CData& data,
                                                     CHandlerStatusManager& status,
                                                     btl::BTLEventManager& evtMgr,
                                                     std::string handlerName)
    : m_data(data), m_status(status), m_evtMgr(evtMgr), m_name(std::move(handlerName)) {
    m_settings.statsType = eStatsNone;
    m_nextRefresh = std::time(nullptr);
}

CPerformanceDataPublisher::~CPerformanceDataPublisher() {
    if (m_timerRegistered) m_evtMgr.UnregisterObject(&m_timer);
    m_status.SetPerformancePublisher(nullptr);
}

void CPerformanceDataPublisher::Start() {
    if (m_started) return;
    Start(CStatsSettings::Read(m_name));
}

void CPerformanceDataPublisher::Start(const CStatsSettings& settings, bool armTimer) {
    if (m_started) return;
    m_started = true;
    m_settings = settings;
    m_recordSetSlot = m_data.RecordSetLocalDataRegistrar().Register();
    m_recordSlot = m_data.RecordLocalDataRegistrar().Register();
    m_log.Initialise("DATA");
    const std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    m_minute = local.tm_min;
    m_hour = local.tm_hour;
    m_dayOfYear = local.tm_yday;
    m_year = local.tm_year;
    m_lastTick = btl::GetTickCount();
    m_processor.Measure();
    m_status.SetPerformancePublisher(this);
    if (armTimer) {
        // First after one second, then every second.
        m_timer.Set(-10000000, 1000, false);
        m_evtMgr.RegisterObject(&m_timer, this);
        m_timerRegistered = true;
    }
}

bool CPerformanceDataPublisher::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_timer && m_settings.statsType != eStatsNone) {
        Tick(std::time(nullptr), btl::GetTickCount());
    }
    return true;
}

nvldata::CHandler* CPerformanceDataPublisher::Handler() const {
    return m_data.Handlers().FindByName(m_name);
}

template <class Visit>
void CPerformanceDataPublisher::ForEachRecordSet(Visit visit) {
    if (nvldata::CHandler* handler = Handler()) {
        handler->RecordSets().ForEachItem([&](nvldata::CRecordSet& recordSet) {
            visit(recordSet, GetRecordSetPerfData(recordSet), RecordSetItem(recordSet));
        });
    }
}

CStatusDataItem* CPerformanceDataPublisher::RecordSetItem(
    const nvldata::CRecordSet& recordSet) const {
    CStatusDataItem* root = m_status.GetStatusRoot();
    const auto& props = recordSet.Properties();
    if (root == nullptr || props.IsPropertyNull(nvldata::CRecordSet::prop_StatusId)) return nullptr;
    const std::int64_t id = props.GetPropertyLong(nvldata::CRecordSet::prop_StatusId);
    CStatusDataItem* item = id < 0 ? nullptr : root->GetSubItem(static_cast<std::uint64_t>(id));
    return item != nullptr && item->GetStatusItemType() == nvlstatus::RecordSet ? item : nullptr;
}

CStatusDataItem* CPerformanceDataPublisher::RecordItem(CStatusDataItem* setItem,
                                                       const nvldata::CRecord& record) const {
    const auto& props = record.Properties();
    if (setItem == nullptr || props.IsPropertyNull(nvldata::CRecord::prop_StatusId)) {
        return nullptr;
    }
    const std::int64_t id = props.GetPropertyLong(nvldata::CRecord::prop_StatusId);
    return id < 0 ? nullptr : setItem->GetSubItem(static_cast<std::uint64_t>(id));
}

bool CPerformanceDataPublisher::IsWatched(const CStatusDataItem* recordItem) {
    // A record's groups exist exactly while a status client watches it.
    return recordItem != nullptr &&
           recordItem->GetSubItem(CHandlerStatusManager::c_hourlyGroupId) != nullptr;
}

PerfData& CPerformanceDataPublisher::GetRecordSetPerfData(const nvldata::CRecordSet& recordSet) {
    nvlcmn::CLocalData& local = recordSet.LocalData();
    auto* data = static_cast<PerfData*>(local.Get(m_recordSetSlot));
    if (data == nullptr) {
        data = new PerfData;
        local.Set(m_recordSetSlot, data);
    }
    return *data;
}

PerfData& CPerformanceDataPublisher::GetRecordPerfData(const nvldata::CRecord& record) {
    nvlcmn::CLocalData& local = record.LocalData();
    auto* data = static_cast<PerfData*>(local.Get(m_recordSlot));
    if (data == nullptr) {
        data = new PerfData;
        local.Set(m_recordSlot, data);
    }
    return *data;
}

PerfData* CPerformanceDataPublisher::PerfDataOf(const CStatusDataItem& item) {
    if (!m_started) return nullptr;
    if (&item == m_status.GetStatusRoot()) return &m_handlerData;
    nvldata::CDataItem* entity = item.GetDataModelEntity();
    if (entity == nullptr) return nullptr;
    if (item.GetStatusItemType() == nvlstatus::RecordSet) {
        return &GetRecordSetPerfData(*static_cast<nvldata::CRecordSet*>(entity));
    }
    if (item.GetStatusItemType() == nvlstatus::Record) {
        return &GetRecordPerfData(*static_cast<nvldata::CRecord*>(entity));
    }
    return nullptr;
}

void CPerformanceDataPublisher::CountUpdate(const nvldata::CRecordSet& recordSet,
                                            const nvldata::CRecord& record) {
    if (!m_started || m_settings.statsType == eStatsNone) return;
    GetRecordPerfData(record).Count(m_hour);
    GetRecordSetPerfData(recordSet).Count(m_hour);
    m_handlerData.Count(m_hour);
}

void CPerformanceDataPublisher::SetLatency(std::uint32_t microseconds) {
    const nvldata::CHandler* handler = Handler();
    if (handler != nullptr) {
        const auto& props = handler->Properties();
        if (!props.IsPropertyNull(nvldata::CHandler::prop_CacheStatus) &&
            props.GetPropertyBool(nvldata::CHandler::prop_CacheStatus)) {
            return;  // a suspended handler's figures stand still
        }
    }
    m_latency_us = microseconds;
}

void CPerformanceDataPublisher::SetItems(CStatusDataItem& item, const PerfData& data,
                                         bool handler) {
    const EStatsType type = m_settings.statsType;
    if (type == eStatsSecond && !handler) SetSub(item, 25, data.rate);
    if (type >= eStatsMinute) {
        SetSub(item, 26, data.lastMinute);
        SetSub(item, 29, data.peakMinute);
        SetSub(item, 34, data.peakMinuteTime);
        SetSub(item, 22, data.thisMinute);
    }
    if (type >= eStatsHour) {
        SetSub(item, 23, data.hours[m_hour]);
        SetSub(item, 30, data.peakHour);
        SetSub(item, 35, data.peakHourTime);
        SetSub(item, 102 + static_cast<std::uint64_t>(m_hour), data.hours[m_hour]);
    }
    if (type >= eStatsDay) {
        SetSub(item, 24, data.today);
        SetSub(item, 31, data.peakDay);
        SetSub(item, 36, data.peakDayTime);
        SetSub(item, 20, data.total);
    }
}

void CPerformanceDataPublisher::Refresh() {
    CStatusDataItem* root = m_status.GetStatusRoot();
    if (root == nullptr) return;
    SetItems(*root, m_handlerData, true);
    std::uint32_t records = 0;
    ForEachRecordSet([&](nvldata::CRecordSet& recordSet, PerfData& data, CStatusDataItem* item) {
        records += static_cast<std::uint32_t>(recordSet.Records().size());
        if (item == nullptr) return;
        SetItems(*item, data);
        recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
            CStatusDataItem* recordItem = RecordItem(item, record);
            if (IsWatched(recordItem)) SetItems(*recordItem, GetRecordPerfData(record));
        });
    });
    SetSub(*root, 68, m_processor.Measure());
    SetSub(*root, 140, records);
}

void CPerformanceDataPublisher::TakeRate(PerfData& data, std::uint32_t seconds,
                                         bool raisePeaks) const {
    data.rate = data.sinceTick / seconds;
    data.sinceTick = 0;
    if (!raisePeaks) return;
    data.peakRateMinute = std::max(data.peakRateMinute, data.rate);
    data.peakRateHour = std::max(data.peakRateHour, data.rate);
}

void CPerformanceDataPublisher::CloseMinute(PerfData& data, std::time_t now) const {
    if (data.thisMinute > data.peakMinute) {
        data.peakMinute = data.thisMinute;
        data.peakMinuteTime = now;
    }
    data.lastMinute = data.thisMinute;
    data.thisMinute = 0;
}

void CPerformanceDataPublisher::CloseHour(PerfData& data, int endedHour, int newHour,
                                          std::time_t now) const {
    if (data.hours[endedHour] > data.peakHour) {
        data.peakHour = data.hours[endedHour];
        data.peakHourTime = now;
    }
    data.hours[newHour] = 0;
}

void CPerformanceDataPublisher::CloseDay(PerfData& data, std::time_t now) const {
    if (data.today > data.peakDay) {
        data.peakDay = data.today;
        data.peakDayTime = now;
    }
    data.yesterday = data.today;
    data.today = 0;
}

void CPerformanceDataPublisher::WriteRecordLine(const nvldata::CRecord& record,
                                                std::uint32_t value) {
    if (!m_lineTimeTaken) {
        bool minute = false;
        bool hour = false;
        m_lineTimeTaken = m_log.UpdateTime(minute, hour);
        if (!m_lineTimeTaken) return;
    }
    const std::string item = m_name + "," + record.GetName();
    m_log.Write(item.c_str(), std::to_string(value).c_str());
}

void CPerformanceDataPublisher::WriteHandlerLine(std::uint32_t value) {
    if (!m_lineTimeTaken) {
        bool minute = false;
        bool hour = false;
        m_lineTimeTaken = m_log.UpdateTime(minute, hour);
        if (!m_lineTimeTaken) return;
    }
    const std::string item = m_name + ",*";
    m_log.Write(item.c_str(), std::to_string(value).c_str());
}

void CPerformanceDataPublisher::RunPeriod(EPeriod period, std::time_t now, int endedHour,
                                          std::uint32_t seconds) {
    const EStatsType type = m_settings.statsType;
    const EStatsType fileType = m_settings.fileType;
    CStatusDataItem* root = m_status.GetStatusRoot();
    const bool closesHour = period == EPeriod::Hour || period == EPeriod::Day;
    const bool raisePeaks = period != EPeriod::Day;

    if (period == EPeriod::Second) {
        TakeRate(m_handlerData, seconds, true);
        ForEachRecordSet([&](nvldata::CRecordSet&, PerfData& data, CStatusDataItem*) {
            TakeRate(data, seconds, true);
        });
        if (root != nullptr) SetSub(*root, 25, m_handlerData.rate);
        if (type == eStatsSecond) {
            ForEachRecordSet([&](nvldata::CRecordSet& recordSet, PerfData&, CStatusDataItem*) {
                recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
                    TakeRate(GetRecordPerfData(record), seconds, false);
                });
            });
        }
        return;
    }

    // The handler and its record sets.
    auto closeAggregate = [&](PerfData& data, CStatusDataItem* item, bool handler) {
        if (period == EPeriod::Day) CloseDay(data, now);
        if (closesHour) CloseHour(data, endedHour, m_hour, now);
        CloseMinute(data, now);
        TakeRate(data, seconds, raisePeaks);
        if (item == nullptr) return;
        if (closesHour) {
            SetSub(*item, 38, data.peakRateMinute);
            SetSub(*item, 39, data.peakRateHour);
        } else {
            SetSub(*item, 38, data.peakRateHour);
        }
        SetItems(*item, data, handler);
        if (handler) SetSub(*item, 25, data.rate);
    };
    auto resetPeaks = [&](PerfData& data) {
        data.peakRateMinute = 0;
        if (closesHour) data.peakRateHour = 0;
    };
    closeAggregate(m_handlerData, root, true);
    resetPeaks(m_handlerData);
    if (period == EPeriod::Minute) {
        if (m_settings.hiResHandlerLines) WriteHandlerLine(m_handlerData.lastMinute);
    } else {
        WriteHandlerLine(m_settings.hiResHandlerLines ? m_handlerData.lastMinute
                                                      : m_handlerData.hours[endedHour]);
    }

    ForEachRecordSet([&](nvldata::CRecordSet& recordSet, PerfData& setData,
                         CStatusDataItem* setItem) {
        closeAggregate(setData, setItem, false);
        resetPeaks(setData);
        recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
            PerfData& data = GetRecordPerfData(record);
            if (period == EPeriod::Day) {
                CloseDay(data, now);
                if (fileType == eStatsDay) WriteRecordLine(record, data.yesterday);
            }
            if (closesHour) {
                CloseHour(data, endedHour, m_hour, now);
                if (fileType == eStatsHour) WriteRecordLine(record, data.hours[endedHour]);
            }
            CloseMinute(data, now);
            if (fileType == eStatsMinute) WriteRecordLine(record, data.lastMinute);
            if (type == eStatsSecond) TakeRate(data, seconds, false);
            const EStatsType least = period == EPeriod::Minute ? eStatsMinute
                                     : period == EPeriod::Hour ? eStatsHour
                                                               : eStatsDay;
            CStatusDataItem* recordItem = RecordItem(setItem, record);
            if (type >= least && IsWatched(recordItem)) {
                SetItems(*recordItem, data);
                // The hour's figure is shown even when it did not change.
                if (closesHour) {
                    SetSub(*recordItem, 102 + static_cast<std::uint64_t>(m_hour),
                           data.hours[m_hour], true);
                }
            }
        });
    });
}

void CPerformanceDataPublisher::Tick(std::time_t now, std::uint32_t tickMs) {
    if (!m_started || m_settings.statsType == eStatsNone) return;
    const std::uint32_t elapsed = btl::TickDiff(tickMs, m_lastTick);
    const std::uint32_t seconds = std::max<std::uint32_t>(1, elapsed / 1000);
    m_lineTimeTaken = false;

    if (now >= m_nextRefresh) {
        m_nextRefresh = now + kRefreshSeconds;
        Refresh();
    }

    const std::tm local = LocalTime(now);
    const int endedHour = m_hour;
    if (local.tm_yday != m_dayOfYear || local.tm_year != m_year) {
        m_dayOfYear = local.tm_yday;
        m_year = local.tm_year;
        m_hour = local.tm_hour;
        m_minute = local.tm_min;
        m_lastTick = tickMs;
        RunPeriod(EPeriod::Day, now, endedHour, seconds);
    } else if (local.tm_hour != m_hour) {
        m_hour = local.tm_hour;
        m_minute = local.tm_min;
        m_lastTick = tickMs;
        RunPeriod(EPeriod::Hour, now, endedHour, seconds);
    } else if (local.tm_min != m_minute) {
        m_minute = local.tm_min;
        m_lastTick = tickMs;
        RunPeriod(EPeriod::Minute, now, endedHour, seconds);
    } else if (elapsed > 0) {
        m_lastTick = tickMs;
        RunPeriod(EPeriod::Second, now, endedHour, seconds);
    }

    if (CStatusDataItem* root = m_status.GetStatusRoot()) {
        std::tm clock = local;
        SetSub(*root, 126, static_cast<std::int64_t>(timegm(&clock)));
        SetSub(*root, 40, static_cast<float>(m_latency_us / 1000.0));
    }
}

}  // namespace nvlhand::impl
