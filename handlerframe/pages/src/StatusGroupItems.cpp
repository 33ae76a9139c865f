#include <HandlerFrame/StatusGroupItems.h>

#include <PlexaroCore/StatusDataItem.h>

namespace nvlhand::impl {

namespace {

template <class Value>
void SetSubItem(nvlstatus::CStatusDataItem& item, std::uint64_t id, Value value) {
    if (nvlstatus::CStatusDataItem* sub = item.GetSubItem(id, true)) sub->SetData(value, true);
}

}  // namespace

void UpdateStatusGroupItems(const CStatisticsLevel& publisher, nvlstatus::CStatusDataItem& item,
                            const PerfData& perfData) {
    const std::int32_t level = publisher.level;
    if (level < 1 || level > 4) return;
    if (level == 4 && item.GetHierarchyPosition() != nvlstatus::posHandler)
        SetSubItem(item, 25, perfData.rate);
    if (level >= 3) {
        SetSubItem(item, 26, perfData.lastMinute);
        SetSubItem(item, 29, perfData.peakMinute);
        SetSubItem(item, 34, perfData.peakMinuteTime);
        SetSubItem(item, 22, perfData.thisMinute);
    }
    if (level >= 2) {
        const std::int32_t hour = publisher.currentHour;
        // An hour out of range would index past the counters and name another item.
        if (hour >= 0 && hour < 24) {
            const std::uint32_t thisHour = perfData.hours[static_cast<std::size_t>(hour)];
            SetSubItem(item, 23, thisHour);
            SetSubItem(item, 102 + static_cast<std::uint64_t>(hour), thisHour);
        }
        SetSubItem(item, 30, perfData.peakHour);
        SetSubItem(item, 35, perfData.peakHourTime);
    }
    SetSubItem(item, 24, perfData.today);
    SetSubItem(item, 31, perfData.peakDay);
    SetSubItem(item, 36, perfData.peakDayTime);
    SetSubItem(item, 20, perfData.total);
}

}  // namespace nvlhand::impl
