#pragma once

// nvlhand::impl::CStatsSettings: the statistics resolutions of a handler, read from its
// registry key. "StatsType" sets the resolution of the status items (default minute),
// "StatsTypeLog" that of the record lines in the statistics file (default hour; per-second
// lines are not supported and become per-minute), "HiResHandStats" writes the handler's line
// every minute instead of every hour. The texts must match exactly; any other non-empty text
// switches that resolution off with a warning.
//
// Threads: any; Read logs through the process log.

#include <cstdint>
#include <string>

namespace nvlhand::impl {

enum EStatsType : std::int32_t {
    eStatsNone = 0,
    eStatsDay = 1,
    eStatsHour = 2,
    eStatsMinute = 3,
    eStatsSecond = 4,
};

struct CStatsSettings {
    EStatsType statsType = eStatsMinute;
    EStatsType fileType = eStatsHour;
    bool hiResHandlerLines = false;

    // Reads the handler's key; a missing key or a registry error keeps the defaults from that
    // value on.
    static CStatsSettings Read(const std::string& handlerName);
    // The resolution named by `text` (logging what it means); `fallback` for an empty text.
    static EStatsType Parse(const std::string& text, EStatsType fallback);
};

}  // namespace nvlhand::impl
