#pragma once

// The update counters of a handler, record set or record, and how they are copied into the
// sub-items of its status item.
//
// PerfData is the statistics record that the handler's statistics publisher keeps as local
// data on each handler, record set and record; CStatisticsLevel is what the copy reads of the
// publisher: its statistics level and the local hour it is counting.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/PerfData.h>

#include <cstdint>

namespace nvlstatus {
class CStatusDataItem;
}

namespace nvlhand::impl {

// Statistics levels: 0 none, 1 day, 2 hour, 3 minute, 4 second.
struct CStatisticsLevel {
    std::int32_t level = 0;
    std::int32_t currentHour = 0;  // 0 to 23
};

// Copies `perfData` into the sub-items of `item` that the level asks for, each set notifying;
// sub-items that do not exist are skipped. Counts are set as unsigned 32-bit values, times as
// 64-bit values. Level 4 sets 25 (rate; not on an item at handler position) and all of level
// 3; level 3 sets 26, 29, 34, 22 and all of level 2; level 2 sets 23, 30, 35, 102 + hour and
// all of level 1; level 1 sets 24, 31, 36 and 20. Any other level, or an hour outside 0 to 23
// for the hourly items, sets nothing of that part.
void UpdateStatusGroupItems(const CStatisticsLevel& publisher, nvlstatus::CStatusDataItem& item,
                            const PerfData& perfData);

}  // namespace nvlhand::impl
