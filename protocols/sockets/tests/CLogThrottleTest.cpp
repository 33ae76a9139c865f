// The log throttle, driven by an injected clock.

#include <gtest/gtest.h>

#include "PlexaroSockets/CLogThrottle.h"
#include "SocketTestSupport.h"

namespace {

const char* const kWarning =
    "Suppressing logging of failed inserts for 5 minutes in order to reduce possible performance "
    "impact of excessive logging";

TEST(CLogThrottle, TwentyPassThenFiveMinutesOfSilenceThenCountsAfresh) {
    sockettest::LogCapture log;
    CLogThrottle throttle("failed inserts");
    const int64_t t0 = 1'700'000'000;

    for (int i = 0; i < 20; ++i) EXPECT_TRUE(throttle.Allow(t0 + i)) << i;
    EXPECT_EQ(log.Count(kWarning), 0);
    // The 21st starts the pause (from its own time) and is replaced by the warning.
    EXPECT_FALSE(throttle.Allow(t0 + 100));
    EXPECT_EQ(log.Count(kWarning), 1);
    struct Step {
        int64_t at;
        bool allowed;
    } steps[] = {
        {t0 + 101, false}, {t0 + 399, false}, {t0 + 400, true},  // 300 s after the 21st
    };
    for (const Step& step : steps) EXPECT_EQ(throttle.Allow(step.at), step.allowed) << step.at;
    EXPECT_EQ(log.Count(kWarning), 1);

    // The first after the pause was number 1 of the next twenty.
    for (int i = 2; i <= 20; ++i) EXPECT_TRUE(throttle.Allow(t0 + 500)) << i;
    EXPECT_FALSE(throttle.Allow(t0 + 500));
    EXPECT_EQ(log.Count(kWarning), 2);
}

TEST(CLogThrottle, CountDoesNotDecayWithTime) {
    sockettest::LogCapture log;
    CLogThrottle throttle("failed inserts");
    for (int day = 0; day < 20; ++day) EXPECT_TRUE(throttle.Allow(int64_t{day} * 86400));
    EXPECT_FALSE(throttle.Allow(int64_t{30} * 86400));
    EXPECT_EQ(log.Count(kWarning), 1);
}

}  // namespace
