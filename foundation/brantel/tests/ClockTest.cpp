#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Brantel/BTLClock.h"
#include "Brantel/BTLTick.h"
#include "PlexaroTesting/ManualClock.h"

namespace {

TEST(SystemClock, ReadsTheMachinesTickAndWallClock) {
    const btl::IClock& clock = btl::SystemClock();
    const uint32_t before = btl::GetTickCount();
    const uint32_t tick = clock.GetTickCount();
    EXPECT_LE(btl::TickDiff(tick, before), 1000u);
    const time_t now = std::time(nullptr);
    EXPECT_LE(std::abs(clock.GetUtcTime_s() - static_cast<int64_t>(now)), 1);
    EXPECT_EQ(&btl::ClockOrSystem(nullptr), &clock);
}

TEST(ManualClock, MovesOnlyWhenTold) {
    plexaro::testing::ManualClock clock(1'700'000'000'250, 0xFFFFFF00u);
    EXPECT_EQ(clock.GetUtcTime_ms(), 1'700'000'000'250);
    EXPECT_EQ(clock.GetUtcTime_s(), 1'700'000'000);
    EXPECT_EQ(clock.GetTime(), static_cast<time_t>(1'700'000'000));
    clock.Advance_ms(1000);  // the tick wraps as the system's does
    EXPECT_EQ(clock.GetUtcTime_ms(), 1'700'000'001'250);
    EXPECT_EQ(btl::TickDiff(clock.GetTickCount(), 0xFFFFFF00u), 1000u);
    clock.SetTick(5);
    EXPECT_EQ(clock.GetUtcTime_ms(), 1'700'000'001'250);
    clock.SetUtc_s(10);
    EXPECT_EQ(clock.GetTickCount(), 5u);
    EXPECT_EQ(&btl::ClockOrSystem(&clock), &clock);
}

TEST(ManualClock, WholeSecondsRoundDownBefore1970) {
    plexaro::testing::ManualClock clock;
    clock.SetUtc_ms(-1);
    EXPECT_EQ(clock.GetUtcTime_s(), -1);
    EXPECT_EQ(clock.GetUtcTime_ms(), -1);
    clock.SetUtc_ns(-1'000'000'000);
    EXPECT_EQ(clock.GetUtcTime_s(), -1);
}

}  // namespace
