#include <gtest/gtest.h>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/ChainDirImportProps.h"
#include "XmlConfigStore/ChainFileImportProps.h"
#include "XmlConfigStore/TradeCaptureProps.h"

namespace {

using namespace blocktest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

TEST(ImportAndCaptureBlocksTest, DirectoryImportRoundTripsThroughAConfigurationFile) {
    using Config = CChainDirImportProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Case cases[] = {
        {"on", {true, "/data/chains/" + kAwkward}, {true, "/data/chains/" + kAwkward}},
        {"off keeps the directory out", {false, "/data"}, {false, ""}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CChainDirImportProps>(c.config, Level::Handler, H::ChainImport),
                  c.expected)
            << c.name;
    }
}

TEST(ImportAndCaptureBlocksTest, FileImportRoundTripsThroughAConfigurationFile) {
    using Config = CChainFileImportProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Case cases[] = {
        {"polled",
         {true, kAwkward + ".csv", false, 45, true, 3},
         {true, kAwkward + ".csv", false, 45, true, 3}},
        // Re-read on change: the poll period is not stored and reads as 0.
        {"on change",
         {false, "chains.csv", true, 45, false, 0},
         {false, "chains.csv", true, 0, false, 0}},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(
            trip.RoundTrip<CChainFileImportProps>(c.config, Level::RecordSet, RS::ChainFileImport),
            c.expected)
            << c.name;
    }

    CChainFileImportProps block;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, "");
    EXPECT_EQ(block.GetConfig().pollPeriod, 1);
}

TEST(ImportAndCaptureBlocksTest, TradeCaptureRoundTripsThroughAConfigurationFile) {
    using Config = CTradeCaptureProps::Config;
    struct Case {
        const char* name;
        Config config;
    };
    const Case cases[] = {
        {"on", {true, "/opt/plexaro/lib/tcsink.tcd", "sink=1;mode=fast", "out=2"}},
        {"off, awkward texts", {false, kAwkward, kAwkward, kAwkward + "x"}},
        {"empty", Config()},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CTradeCaptureProps>(c.config, Level::Handler, H::TradeCapture),
                  c.config)
            << c.name;
    }
}

}  // namespace
