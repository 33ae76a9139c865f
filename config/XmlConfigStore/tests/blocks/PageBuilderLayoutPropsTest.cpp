#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/PageBuilderLayoutProps.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"

namespace {

using namespace blocktest;
using Layout = CPageBuilderLayoutProps;
using Config = Layout::Config;

Layout::Region MakeRegion(int n, const std::string& text = "") {
    Layout::Region region;
    region.position = {n, n * 2};
    region.width = 10 + n;
    region.specialtype = n % 4;
    region.formatting = {n % 2 ? 'C' : 'R', n % 2 == 0, n % 3 == 0, true, "0.00" + text};
    region.sourcerecordset = "Quotes" + text;
    region.sourcerecord = "EUR=" + text;
    region.sourcefield = "BID" + std::to_string(n) + text;
    return region;
}

Layout::DynamicArea MakeArea(int id, const std::string& text = "") {
    return {{id, 1}, 40, 12, id - 1, id, 2, false, "Chains" + text, "RANK" + text};
}

Config RecordSetLayout() {
    Config config;
    config.startupdelay = 30;
    config.updateinterval = 5;
    config.rows = 25;
    config.cols = 80;
    config.allowpartial = false;
    config.areas = {MakeArea(-3), MakeArea(11)};
    for (int n = 1; n <= 12; ++n) config.regions.push_back(MakeRegion(n));
    config.statictext = {"TITLE", "", " row three"};
    return config;
}

Config PageLayout() {
    Config config;
    config.pagerecord = true;
    config.pageorder = 3;
    config.areas = {MakeArea(1, kAwkward)};
    config.regions = {MakeRegion(1, kAwkward)};
    config.statictext = {kAwkward};
    return config;
}

TEST(PageBuilderLayoutPropsTest, LayoutsRoundTripThroughAConfigurationFile) {
    struct Case {
        const char* name;
        Config config;
        Level level;
        unsigned propertyId;
        Config expected;
    };
    Config pageRead = PageLayout();
    pageRead.pagerecord = false;  // never read back
    Config recordSetRead = RecordSetLayout();
    recordSetRead.statictext = {"", "  x"};
    Config recordSetWritten = recordSetRead;
    recordSetWritten.statictext = {"   ", "  x  "};  // trailing spaces are trimmed
    const Case cases[] = {
        {"record set, twelve regions", RecordSetLayout(), Level::RecordSet,
         nvlcfg::CRecordSet::PageBuildCfg, RecordSetLayout()},
        {"page record, awkward texts", PageLayout(), Level::Record, nvlcfg::CRecord::PageBuilder,
         pageRead},
        {"trimmed static text", recordSetWritten, Level::RecordSet,
         nvlcfg::CRecordSet::PageBuildCfg, recordSetRead},
        {"defaults", Config(), Level::Record, nvlcfg::CRecord::PageBuilder, Config()},
    };
    for (const Case& c : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<Layout>(c.config, c.level, c.propertyId), c.expected) << c.name;
    }
}

TEST(PageBuilderLayoutPropsTest, TreeHoldsTheStoredFormsOfTheSettings) {
    Layout block;
    Config config = RecordSetLayout();
    config.statictext = {"AB  ", "   ", " C"};
    block.SetConfig(config);
    // Alignment 'C' is stored as its character code.
    EXPECT_EQ(block.GetProperty("regions")->GetProperty("1")->GetProperty("alignment")->Values(),
              std::vector<std::string>{"67"});
    EXPECT_EQ(block.GetProperty("statictext")->Values(),
              (std::vector<std::string>{"AB", "", " C"}));
    EXPECT_NE(block.GetProperty("rows"), nullptr);
    EXPECT_EQ(block.GetProperty("pageorder"), nullptr);

    config.pagerecord = true;
    config.statictext = {"  ", " "};
    block.SetConfig(config);
    EXPECT_NE(block.GetProperty("pageorder"), nullptr);
    EXPECT_EQ(block.GetProperty("rows"), nullptr);
    EXPECT_EQ(block.GetProperty("statictext"), nullptr);
    EXPECT_EQ(block.GetConfig().statictext, config.statictext);
}

TEST(PageBuilderLayoutPropsTest, AreaNamesMustBe32BitNumbers) {
    struct Case {
        const char* name;
        bool valid;
        int32_t id;
    };
    const Case cases[] = {
        {"7", true, 7},
        {"+7", true, 7},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"", false, 0},
        {"x1", false, 0},
        {"1 ", false, 0},
        {"-", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
    };
    for (const Case& c : cases) {
        CPrivateProperty bag("pagebuildcfg");
        bag.AddProperty("areas").AddProperty(c.name).SetValueToProperty("width", 4);
        Layout block;
        if (c.valid) {
            CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, bag.toXML());
            ASSERT_EQ(block.GetConfig().areas.size(), 1u) << c.name;
            EXPECT_EQ(block.GetConfig().areas[0].id, c.id) << c.name;
            EXPECT_EQ(block.GetConfig().areas[0].width, 4) << c.name;
            continue;
        }
        try {
            CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, bag.toXML());
            ADD_FAILURE() << "[" << c.name << "] accepted";
        } catch (const CPrivatePropertyValidationException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("[") + c.name + "]"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
