#include <HandlerFrame/LogSuppressor.h>

#include <gtest/gtest.h>

namespace {

TEST(LogSuppressor, ThirtyThenQuietForFifteenMinutesThenThirtyAgain) {
    nvlhand::CLogSuppressor suppressor("test messages");
    std::int64_t now = 1000;
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(suppressor.MayLog(now)) << i;
    EXPECT_FALSE(suppressor.MayLog(now));
    EXPECT_FALSE(suppressor.MayLog(now + 899));
    now += 900;
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(suppressor.MayLog(now)) << i;
    EXPECT_FALSE(suppressor.MayLog(now));
}

}  // namespace
