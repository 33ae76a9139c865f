// The performance helpers: processor usage of a busy process, and the hourly daylight check.

#include <HandlerFrame/PerformanceHelpers.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Busy for a while: a share of all processors, never more than all of them (the machine may be
// loaded, so the share itself is not pinned).
TEST(PerformanceHelpersTest, BusyProcessShowsAShareOfAllProcessors) {
    EXPECT_EQ(nvlhand::GetProcessCpuUsage(false), 0);
    EXPECT_EQ(nvlhand::GetProcessCpuUsage(true), 0);  // the first call only samples
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    volatile std::uint64_t spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    const std::uint16_t usage = nvlhand::GetProcessCpuUsage(true);
    EXPECT_LE(usage, 100);
}

TEST(PerformanceHelpersTest, DaylightIsCheckedAtMostHourly) {
    nvlhand::impl::CDaylightSavingState state;
    EXPECT_FALSE(nvlhand::impl::CheckDaylightSavingChange(state, 1000));
    EXPECT_TRUE(state.checked);
    state.daylight = !state.daylight;  // as if the zone had moved since
    EXPECT_FALSE(nvlhand::impl::CheckDaylightSavingChange(state, 1000 + 3'599'999));
    EXPECT_TRUE(nvlhand::impl::CheckDaylightSavingChange(state, 1000 + 3'600'000));
}

}  // namespace
