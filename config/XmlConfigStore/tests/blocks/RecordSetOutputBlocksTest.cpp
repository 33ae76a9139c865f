#include <gtest/gtest.h>

#include <string>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/OutputControlProps.h"
#include "XmlConfigStore/ResidualProps.h"

namespace {

using namespace blocktest;
using RS = nvlcfg::CRecordSet;

TEST(RecordSetOutputBlocksTest, OutputControlRoundTripsThroughAConfigurationFile) {
    using Config = COutputControlProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Config all{true, true, 250, true, kAwkward, -3};
    const Case cases[] = {
        {"every setting on", all, all},
        {"plain trigger field", {false, true, 1, true, "BID", 0}, {false, true, 1, true, "BID", 0}},
        // The period and the trigger field are kept out while their switches are off.
        {"switches off", {true, false, 30, false, "ASK", 7}, {true, false, 0, false, "", 7}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(
            trip.RoundTrip<COutputControlProps>(c.config, Level::RecordSet, RS::OutputControl),
            c.expected)
            << c.name;
    }
}

TEST(RecordSetOutputBlocksTest, ResidualRoundTripsAndReadsItsFilterWithoutCase) {
    using Config = CResidualProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Case cases[] = {
        {"page", {true, CResidualProps::Page}, {true, CResidualProps::Page}},
        {"logical, off", {false, CResidualProps::Logical}, {false, CResidualProps::Logical}},
        {"unknown filter is written as Logical",
         {true, static_cast<CResidualProps::EResidualFilter>(7)},
         {true, CResidualProps::Logical}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CResidualProps>(c.config, Level::RecordSet, RS::Residual),
                  c.expected)
            << c.name;
    }

    struct Text {
        const char* filter;
        CResidualProps::EResidualFilter expected;
    };
    for (const Text& t :
         {Text{"page", CResidualProps::Page}, Text{"PAGE", CResidualProps::Page},
          Text{"Logical", CResidualProps::Logical}, Text{"Other", CResidualProps::Logical}}) {
        CResidualProps block;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(
            &block, std::string("<property name=\"Filter\" value=\"") + t.filter + "\"/>");
        EXPECT_EQ(block.GetConfig().filter, t.expected) << t.filter;
    }
}

}  // namespace
