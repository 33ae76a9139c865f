#include <gtest/gtest.h>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/ComponentFailoverProps.h"
#include "XmlConfigStore/FullTickProps.h"
#include "XmlConfigStore/PersistDataProps.h"
#include "XmlConfigStore/VPIProps.h"

namespace {

using namespace blocktest;
using H = nvlcfg::CHandler;

template <class Block>
struct Case {
    const char* name;
    typename Block::Config config;
    typename Block::Config expected;
};

template <class Block, size_t N>
void Check(const Case<Block> (&cases)[N], unsigned propertyId) {
    for (const Case<Block>& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.template RoundTrip<Block>(c.config, Level::Handler, propertyId), c.expected)
            << c.name;
    }
}

TEST(FeatureSwitchBlocksTest, FullTickRoundTripsThroughAConfigurationFile) {
    using Config = CFullTickProps::Config;
    const Case<CFullTickProps> cases[] = {
        {"on", {true, true, 4000000000u}, {true, true, 4000000000u}},
        // Off: the reader keeps its reset values, a queue length of 0.
        {"off", {false, true, 500}, {false, false, 0}},
    };
    Check(cases, H::FullTick);
    EXPECT_EQ(Config().maximumQueueLength, 10000u);
    EXPECT_EQ(CFullTickProps().GetConfig().maximumQueueLength, 0u);
}

TEST(FeatureSwitchBlocksTest, VpiRoundTripsThroughAConfigurationFile) {
    using Config = CVPIProps::Config;
    const Config full{true, true, -2, 1, 2, 3, 4000000000u, 5};
    const Case<CVPIProps> cases[] = {
        {"customised identity", full, full},
        // Without the customised identity only the consolidation mode is read; the apply mode
        // keeps its reset value.
        {"plain", {true, false, 9, 9, 9, 9, 9, 0}, {true, false, 1, 0, 0, 0, 0, 0}},
        {"off", {false, true, 9, 9, 9, 9, 9, 9}, Config()},
    };
    Check(cases, H::VPI);

    // A present switch with no values reads the modes as 0 and adds the empty group.
    CVPIProps block;
    block.fromXML("<property name=\"Enabled\" value=\"true\"/>");
    EXPECT_EQ(block.GetConfig().applyMode, 1);
    EXPECT_EQ(block.GetConfig().consolidationMode, 0);
    EXPECT_NE(block.GetProperty("CustomizedVPI"), nullptr);
}

TEST(FeatureSwitchBlocksTest, ComponentFailoverRoundTripsThroughAConfigurationFile) {
    const Case<CComponentFailoverProps> cases[] = {
        {"on", {true, 12}, {true, 12}},
        {"off", {false, 12}, {false, 1}},
    };
    Check(cases, H::ComponentFailover);
}

TEST(FeatureSwitchBlocksTest, PersistenceRoundTripsAndKeepsItsSwitchOnEmptyText) {
    const Case<CPersistDataProps> cases[] = {
        {"on", {true}, {true}},
        {"off", {false}, {false}},
    };
    Check(cases, H::PersistData);

    CPersistDataProps block;
    block.SetConfig({true});
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, "");
    EXPECT_TRUE(block.GetConfig().enabled);
}

}  // namespace
