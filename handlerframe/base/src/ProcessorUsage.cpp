#include "ProcessorUsage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>

namespace nvlhand::impl {

namespace {

std::int64_t Micros(const timeval& value) {
    return static_cast<std::int64_t>(value.tv_sec) * 1000000 + value.tv_usec;
}

std::int64_t ProcessCpu_us() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return Micros(usage.ru_utime) + Micros(usage.ru_stime);
}

std::int64_t Monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

std::uint16_t CProcessorUsage::Measure() {
    const std::int64_t cpu = ProcessCpu_us();
    const std::int64_t wall = Monotonic_us();
    if (!m_started) {
        m_started = true;
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        m_processors = online > 0 ? online : 1;
        m_lastCpu_us = cpu;
        m_lastWall_us = wall;
        return 0;
    }
    const std::int64_t used = cpu - m_lastCpu_us;
    const std::int64_t elapsed = wall - m_lastWall_us;
    m_lastCpu_us = cpu;
    m_lastWall_us = wall;
    if (elapsed <= 0 || used <= 0) return 0;
    std::int64_t percent = used * 100 / elapsed / m_processors;
    if (percent > 100) percent = 100;
    return static_cast<std::uint16_t>(percent);
}

}  // namespace nvlhand::impl
