// The test handler's direction: its handler name's last letter first, then its file name.

#include <gtest/gtest.h>

#include "TestHandMode.h"

namespace {

using nvlhand::CHandlerBase;

TEST(TestHandMode, HandlerNameDecidesThenFileName) {
    const struct {
        const char* name;
        const char* program;
        std::int32_t mode;
    } cases[] = {
        {"FeedO", "/opt/plexaro/bin/TESTIHand", CHandlerBase::eModeOutput},
        {"FeedI", "/opt/plexaro/bin/TESTOHand", CHandlerBase::eModeInput},
        {"", "/opt/plexaro/bin/TESTIHand", CHandlerBase::eModeInput},
        {"Feed", "TESTIHand", CHandlerBase::eModeInput},
        {"Feedi", "TESTOHand", CHandlerBase::eModeOutput},
        {"Feed", "TESTiHand", CHandlerBase::eModeOutput},
        {"", "TEST", CHandlerBase::eModeOutput},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mode, looptest::DirectionFromNameAndProgram(c.name, c.program))
            << c.name << " " << c.program;
    }
}

}  // namespace
