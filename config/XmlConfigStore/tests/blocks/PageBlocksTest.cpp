#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/HandlerPageFormattingProps.h"
#include "XmlConfigStore/PageStrippingProps.h"
#include "XmlConfigStore/RecordSetPageFormattingProps.h"
#include "XmlConfigStore/RecordStaticTextProps.h"

namespace {

using namespace blocktest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

std::vector<size_t> ValueLengths(const CPrivateProperty& bag, const char* name) {
    std::vector<size_t> lengths;
    for (const std::string& value : bag.GetProperty(name)->Values())
        lengths.push_back(value.size());
    return lengths;
}

// Long awkward text: escaping after the split keeps every entity whole, whatever piece
// boundary it would have crossed.
std::string LongAwkward() {
    std::string text;
    while (text.size() < 2600) text += kAwkward;
    return text;
}

TEST(PageBlocksTest, HandlerPageFormattingRoundTripsThroughAConfigurationFile) {
    using Config = CHandlerPageFormattingProps::Config;
    const Config cases[] = {
        {"PFS main", std::string(2500, 'p'), "gui"},
        {kAwkward, LongAwkward(), kAwkward},
        Config(),
    };
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(
            trip.RoundTrip<CHandlerPageFormattingProps>(config, Level::Handler, H::PageFormatting),
            config);
    }

    // 2500 characters and the 8 checksum characters: 1024, 1024 and 460.
    CHandlerPageFormattingProps block;
    block.SetConfig(cases[0]);
    EXPECT_EQ(ValueLengths(block, "PFSBinaryConfig"), (std::vector<size_t>{1024, 1024, 460}));

    CBlockFileRoundTrip trip;
    const std::string text = trip.StoreAndReload(block, Level::Handler, H::PageFormatting);
    std::string name, pfs;
    CHandlerPageFormattingProps::GetPortableConfigString(text, name, pfs);
    EXPECT_EQ(name, "PFS main");
    EXPECT_EQ(pfs, cases[0].pfsConfig);
}

TEST(PageBlocksTest, RecordSetPageFormattingRoundTripsThroughAConfigurationFile) {
    using Config = CRecordSetPageFormattingProps::Config;
    const Config cases[] = {{true, std::string(2500, 'r')}, {false, LongAwkward()}, Config()};
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CRecordSetPageFormattingProps>(config, Level::RecordSet,
                                                                RS::PageFormatting),
                  config);
    }
    std::string pfs = "x";
    CRecordSetPageFormattingProps::GetPortableConfigString("", pfs);
    EXPECT_EQ(pfs, "");
}

TEST(PageBlocksTest, PageStrippingRoundTripsThroughAConfigurationFile) {
    using Config = CPageStrippingProps::Config;
    struct Case {
        const char* name;
        Config config;
        Config expected;
    };
    const Config on{true, "strip/" + kAwkward + ".def", LongAwkward(), {"P1", kAwkward, "P 3"}};
    const Case cases[] = {
        {"on", on, on},
        // Off: nothing but the switch is stored; the reader empties the string and pages.
        {"off", {false, "x.def", "cfg", {"P1"}}, Config()},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(
            trip.RoundTrip<CPageStrippingProps>(c.config, Level::RecordSet, RS::PageStripping),
            c.expected)
            << c.name;
    }

    // A read that finds the switch off keeps the definition file held before.
    CPageStrippingProps block;
    block.SetConfig(on);
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(
        &block,
        "<property name=\"Enabled\" value=\"false\"/>\n<property name=\"Pages\" value=\"P9\"/>");
    EXPECT_EQ(block.GetConfig(), (Config{false, on.definitionFile, "", {}}));
}

TEST(PageBlocksTest, StaticTextRoundTripsThroughAConfigurationFile) {
    using Config = CRecordStaticTextProps::Config;
    const Config cases[] = {
        {{"Header <1>", "", "  indented", kAwkward}},
        {{"one line"}},
        Config(),
    };
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CRecordStaticTextProps>(config, Level::Record,
                                                         nvlcfg::CRecord::StaticText),
                  config);
    }

    CRecordStaticTextProps block;
    block.SetConfig({{"a<b"}});
    EXPECT_EQ(block.GetProperty("statictext")->Values(), std::vector<std::string>{"a&lt;b"});
    EXPECT_EQ(block.GetConfig().staticText, std::vector<std::string>{"a<b"});
}

}  // namespace
