#pragma once

// The machine figures the System Manager publishes: processor usage (from /proc/stat), memory
// load (from /proc/meminfo) and disk usage (statvfs). Each meter keeps what it needs between
// samples; none of them throws.

#include <cstdint>
#include <string>

// Processor usage in percent from the busy time of the whole machine between two samples.
class CProcessorMeter {
public:
    // Busy and total jiffies of all processors; false when /proc/stat cannot be read.
    static bool ReadTimes(std::uint64_t& busy, std::uint64_t& total);

    // The usage since the last sample: 0 on the first sample; the last valid usage when the
    // times cannot be taken or the figure is implausible (above 100, logged).
    std::int32_t Sample();
    // The same from given times (for tests).
    std::int32_t Sample(bool valid, std::uint64_t busy, std::uint64_t total);

private:
    bool m_hasSample = false;
    std::uint64_t m_busy = 0;
    std::uint64_t m_total = 0;
    std::int32_t m_lastValid = 0;
};

// The system's memory load in percent: used memory (total minus available) of the total; 0 when
// /proc/meminfo cannot be read.
std::int32_t MemoryLoadPercent();

// Disk usage in percent. With an empty folder: the used share of the current directory's disk.
// With a folder: the size of the files directly in it, as a percentage of that size plus the
// free space of its disk. 0, after the error line "Failed to retrieve available disk space for
// path [%s] (%s)", when the disk cannot be asked.
std::int32_t DiskUsagePercent(const std::string& folder);
