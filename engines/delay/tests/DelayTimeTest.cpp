#include <gtest/gtest.h>

#include "DelayTestSupport.h"

namespace delaytest {

TEST(DelayTime, FileTimeFromAClockKeeps100NanosecondUnits) {
    plexaro::testing::ManualClock clock;
    clock.SetUtc_ns(1'800'000'000'123'456'789);
    const uint64_t fileTime = GetUtcFileTime(clock);
    EXPECT_EQ(fileTime, UnixTimeToFileTime(1'800'000'000, 123'456'700));
    EXPECT_EQ(FileTimeToUnixTime_ns(fileTime), 1'800'000'000'123'456'700);
    // One second and one unit before 1970.
    const uint64_t epoch = kFileTimeEpochOffsetSeconds * kFileTimeUnitsPerSecond;
    EXPECT_EQ(FileTimeToUnixTime_ns(epoch - kFileTimeUnitsPerSecond), -1'000'000'000);
    clock.SetUtc_ns(-100);
    EXPECT_EQ(GetUtcFileTime(clock), epoch - 1);
}

TEST(DelayTime, TheDelayTestClockIsSetByFileTime) {
    ManualClock clock(At(10, 0, 0, 200));
    EXPECT_EQ(GetUtcFileTime(clock), At(10, 0, 0, 200));
    clock.Set(At(10, 0, 1));
    EXPECT_EQ(GetUtcFileTime(clock), At(10, 0, 1));
}

}  // namespace delaytest
