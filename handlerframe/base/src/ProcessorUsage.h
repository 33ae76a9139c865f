#pragma once

// nvlhand::impl::CProcessorUsage: the share of the machine's processors this process used
// since the previous measurement, in percent (user plus system time from getrusage over the
// elapsed monotonic time, divided by the number of online processors). The first measurement
// only records the starting point and gives 0.
//
// Threads: one caller at a time.

#include <cstdint>

namespace nvlhand::impl {

class CProcessorUsage {
public:
    std::uint16_t Measure();

private:
    bool m_started = false;
    std::int64_t m_lastCpu_us = 0;
    std::int64_t m_lastWall_us = 0;
    long m_processors = 1;
};

}  // namespace nvlhand::impl
