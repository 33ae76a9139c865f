#include <Brantel/BTLTick.h>
#include <HandlerFrame/PerformanceHelpers.h>

#include <unistd.h>

#include <ctime>

namespace nvlhand {

namespace {

struct CpuSample {
    bool started = false;
    std::uint64_t processTime = 0;  // 100-nanosecond units
    std::uint64_t tickTime = 0;     // tick count x 10000
    std::uint64_t processors = 1;
};

CpuSample& Sample() {
    static CpuSample sample;
    return sample;
}

std::uint64_t ProcessTime100ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 10'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 100u;
}

}  // namespace

std::uint16_t GetProcessCpuUsage(bool enabled) {
    if (!enabled) return 0;
    CpuSample& s = Sample();
    const std::uint64_t process = ProcessTime100ns();
    const std::uint64_t tick = static_cast<std::uint64_t>(btl::GetTickCount()) * 10000u;
    std::uint64_t usage = 0;
    if (!s.started) {
        const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
        s.processors = count > 0 ? static_cast<std::uint64_t>(count) : 1;
        s.started = true;
    } else if (tick != s.tickTime) {
        usage = (process - s.processTime) * 100u / (tick - s.tickTime) / s.processors;
    }
    s.processTime = process;
    s.tickTime = tick;
    return static_cast<std::uint16_t>(usage);
}

namespace impl {

bool CheckDaylightSavingChange(CDaylightSavingState& state, std::uint32_t tick) {
    if (tick == 0) tick = btl::GetTickCount();
    if (state.checked && tick - state.lastCheckTick < 3'600'000u) return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const bool daylight = ::localtime_r(&now, &local) != nullptr && local.tm_isdst > 0;
    const bool changed = state.checked && daylight != state.daylight;
    state.daylight = daylight;
    state.checked = true;
    state.lastCheckTick = tick;
    return changed;
}

}  // namespace impl

}  // namespace nvlhand
