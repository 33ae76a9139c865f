#include <gtest/gtest.h>

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLStringUtils.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/HandlerPrivateProps.h"
#include "XmlConfigStore/Nuvolar3HandlerProps.h"
#include "XmlConfigStore/RecordsetProps.h"

namespace {

using namespace blocktest;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

// The handler block has a configuration string instead of a Config; this adapter lets it run
// through the same round trip.
class CHandlerStringBlock : public CNuvolar3HandlerProps {
public:
    using Config = std::string;
    void SetConfig(const Config& config) { SetConfigString(config); }
    const Config& GetConfig() const { return GetConfigString(); }
};

TEST(ConfigStringBlocksTest, HandlerStringRoundTripsThroughAConfigurationFile) {
    for (const std::string& text :
         {std::string(), std::string("HOST=feed01;PORT=7001"), kAwkward, std::string(3000, 'z')}) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CHandlerStringBlock>(text, Level::Handler, H::PrivCfg), text);
    }

    // An empty string is stored as exactly the checksum of the empty text.
    CNuvolar3HandlerProps block;
    block.SetConfigString("");
    std::string empty;
    btl::AppendChecksum(empty);
    EXPECT_EQ(block.GetProperty("BinaryConfig")->Values(), std::vector<std::string>{empty});
    EXPECT_EQ(CNuvolar3HandlerProps::GetBinaryConfigTagName(), "BinaryConfig");
}

TEST(ConfigStringBlocksTest, HandlerPrivateBagRoundTripsThroughAConfigurationFile) {
    // The bag holds a handler class's own values, which that class escapes before storing.
    struct Case {
        const char* name;
        std::vector<std::string> stored;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"Host", {"feed01"}, {"feed01"}},
        {"Ports", {"7001", "", "7003"}, {"7001", "", "7003"}},
        {"Name", {btl::EscapeXMLChars(kAwkward)}, {kAwkward}},
    };
    CHandlerPrivateProps written;
    for (const Case& c : cases) written.SetValueToProperty(c.name, c.stored);
    CBlockFileRoundTrip trip;
    CHandlerPrivateProps read;
    read.fromXML(trip.StoreAndReload(written, Level::Handler, H::PrivCfg));
    CHandlerPrivateProps copy;
    copy = read;
    EXPECT_EQ(copy.GetName(), "handlerprops");
    EXPECT_EQ(copy.Properties().size(), std::size(cases));
    for (const Case& c : cases) {
        std::vector<std::string> got;
        copy.GetValueFromProperty(c.name, got, {});
        EXPECT_EQ(got, c.read) << c.name;
    }
}

TEST(ConfigStringBlocksTest, HandlerStringKeepsTheOtherValuesOfTheBag) {
    CNuvolar3HandlerProps block;
    block.SetValueToProperty("Mode", std::string("fast"));
    block.SetConfigString("classic");
    EXPECT_NE(block.GetProperty("Mode"), nullptr);

    CHandlerPrivateProps bag;
    bag.fromXML(block.toXML());
    std::string mode;
    bag.GetValueFromProperty("Mode", mode, std::string());
    EXPECT_EQ(mode, "fast");
    CHandlerPrivateProps copy(bag);
    EXPECT_EQ(copy.toXML(), block.toXML());
}

TEST(ConfigStringBlocksTest, RecordSetStringsRoundTripThroughAConfigurationFile) {
    using Config = CRecordsetProps::Config;
    const Config cases[] = {
        {"PAGE=80x25", "RECSET=quotes"},
        {kAwkward, kAwkward + "2"},
        {"", ""},
    };
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CRecordsetProps>(config, Level::RecordSet, RS::PrivCfg), config);
    }
    EXPECT_EQ(CRecordsetProps::GetBinaryConfigTagName(), "RecsetBinaryConfig");
    EXPECT_EQ(CRecordsetProps::GetBinaryPageConfigTagName(), "PageBinaryConfig");
}

TEST(ConfigStringBlocksTest, PortableFunctionsReadTheStringsFromAnItemsText) {
    CBlockFileRoundTrip handlerTrip;
    CNuvolar3HandlerProps handlerBlock;
    handlerBlock.SetConfigString(kAwkward);
    const std::string handlerText =
        handlerTrip.StoreAndReload(handlerBlock, Level::Handler, H::PrivCfg);
    std::string handlerString;
    CNuvolar3HandlerProps::GetPortableConfigString(handlerText, handlerString);
    EXPECT_EQ(handlerString, kAwkward);
    CNuvolar3HandlerProps bag;
    CNuvolar3HandlerProps::GetPortableConfigProperty(handlerText, bag);
    EXPECT_EQ(bag.GetConfigString(), kAwkward);

    CBlockFileRoundTrip recordSetTrip;
    CRecordsetProps recordSetBlock;
    recordSetBlock.SetConfig({"page", "recset"});
    const std::string recordSetText =
        recordSetTrip.StoreAndReload(recordSetBlock, Level::RecordSet, RS::PrivCfg);
    std::string recordSetString, pageString;
    CRecordsetProps::GetPortableConfigString(recordSetText, recordSetString, pageString);
    EXPECT_EQ(recordSetString, "recset");
    EXPECT_EQ(pageString, "page");
    CRecordsetProps recordSetBag;
    CRecordsetProps::GetPortableConfigProperty(recordSetText, recordSetBag);
    EXPECT_EQ(recordSetBag.GetConfig().pageConfig, "page");

    // Empty text gives empty strings.
    handlerString = "x";
    recordSetString = pageString = "x";
    CNuvolar3HandlerProps::GetPortableConfigString("", handlerString);
    CRecordsetProps::GetPortableConfigString("", recordSetString, pageString);
    EXPECT_EQ(handlerString + recordSetString + pageString, "");
}

}  // namespace
