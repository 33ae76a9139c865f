#pragma once

// nvlhand::impl::PerfData: the update counters of one handler, record set or record, kept as
// local data of its data-model item (or, for the handler, by the publisher). Counting touches
// only the "since the last tick" fields; the one-second tick of CPerformanceDataPublisher
// turns them into rates, minute, hour and day totals and their peaks.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/LocalData.h>

#include <cstdint>

namespace nvlhand::impl {

struct PerfData final : nvlcmn::ILocalData {
    std::uint32_t sinceTick = 0;       // updates since the last second tick
    std::uint32_t rate = 0;            // updates per second at the last tick
    std::uint32_t thisMinute = 0;      // updates in the current minute
    std::uint32_t lastMinute = 0;      // updates in the last full minute
    std::uint32_t hours[24] = {};      // updates in each hour of the local day
    std::uint32_t today = 0;
    std::uint32_t yesterday = 0;
    std::uint32_t total = 0;
    std::uint32_t peakMinute = 0;      // most updates in one minute, and when
    std::int64_t peakMinuteTime = 0;
    std::uint32_t peakHour = 0;        // most updates in one hour, and when
    std::int64_t peakHourTime = 0;
    std::uint32_t peakDay = 0;         // most updates in one day, and when
    std::int64_t peakDayTime = 0;
    std::uint32_t peakRateMinute = 0;  // highest rate since the last minute boundary
    std::uint32_t peakRateHour = 0;    // highest rate since the last hour boundary

    // One update, counted in the current hour `hour` (0 to 23).
    void Count(int hour) {
        ++sinceTick;
        ++thisMinute;
        ++today;
        ++total;
        ++hours[hour];
    }
};

}  // namespace nvlhand::impl
