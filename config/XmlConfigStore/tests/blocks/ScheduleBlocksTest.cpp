#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/OutputgateProps.h"
#include "XmlConfigStore/RecordSetOutputgateProps.h"
#include "XmlConfigStore/ScheduledrestartProps.h"

namespace {

using namespace blocktest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

const ScheduleTime kEveryDayAtMidnight{{1, 2, 3, 4, 5, 6, 7}, 0, 0};

template <class Block>
void CheckOutputGate(Level level, unsigned propertyId) {
    using Config = typename Block::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Config open{true, true, {{1, 3, 5}, 7, 30}, {{2, 0, 9, -4}, 23, 59}};
    const Case cases[] = {
        {"enabled with both times", open, open},
        // Switched off: only the switch is stored, and the reader keeps its own times.
        {"disabled keeps the times out", {false, true, {{1}, 8, 0}, {{2}, 9, 0}}, Config()},
        // An empty day list is stored without values and reads as every day.
        {"empty day lists",
         {true, false, {{}, 6, 15}, {{}, 18, 45}},
         {true, false, {{1, 2, 3, 4, 5, 6, 7}, 6, 15}, {{1, 2, 3, 4, 5, 6, 7}, 18, 45}}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.template RoundTrip<Block>(c.config, level, propertyId), c.expected)
            << c.name;
    }
}

TEST(ScheduleBlocksTest, OutputGatesRoundTripThroughAConfigurationFile) {
    CheckOutputGate<COutputgateProps>(Level::Handler, H::OutputGate);
    CheckOutputGate<CRecordSetOutputgateProps>(Level::RecordSet, RS::OutputGate);
}

TEST(ScheduleBlocksTest, OutputGateReadDefaultsAndResetOnlyTouchTheSwitches) {
    COutputgateProps gate;
    CPrivatePropertyXML converter;
    converter.XmlConfigStoretoPrivateProperty(&gate, "<property name=\"Enabled\" value=\"true\"/>");
    EXPECT_EQ(gate.GetConfig().enableGateAt, kEveryDayAtMidnight);
    EXPECT_EQ(gate.GetConfig().disableGateAt, kEveryDayAtMidnight);
    // The missing groups were added empty and are written again.
    EXPECT_NE(gate.GetProperty("EnableGateAt"), nullptr);
    EXPECT_NE(gate.toXML().find("name=\"DisableGateAt\""), std::string::npos);

    gate.SetConfig({true, true, {{4}, 1, 2}, {{5}, 3, 4}});
    converter.XmlConfigStoretoPrivateProperty(&gate, "");
    EXPECT_FALSE(gate.GetConfig().enabled);
    EXPECT_FALSE(gate.GetConfig().forceRefresh);
    EXPECT_EQ(gate.GetConfig().enableGateAt, (ScheduleTime{{4}, 1, 2}));
}

TEST(ScheduleBlocksTest, ScheduledRestartRoundTripsThroughAConfigurationFile) {
    using Config = CScheduledrestartProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Config on{true, {{6, 7}, 2, 5}, {{1, 2, 3, 4, 5, 8, 100}, 22, 0}};
    const Case cases[] = {
        {"enabled with both times", on, on},
        {"disabled keeps the times out", {false, {{1}, 1, 1}, {{2}, 2, 2}}, Config()},
        // An empty day list reads as no days.
        {"empty day lists", {true, {{}, 3, 4}, {{}, 5, 6}}, {true, {{}, 3, 4}, {{}, 5, 6}}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(
            trip.RoundTrip<CScheduledrestartProps>(c.config, Level::Handler, H::ScheduledRestart),
            c.expected)
            << c.name;
    }
}

}  // namespace
