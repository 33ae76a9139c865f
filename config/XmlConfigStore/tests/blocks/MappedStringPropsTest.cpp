#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/MappedStringProps.h"

namespace {

using namespace blocktest;
using Config = CMappedStringProps::Config;
using Definition = CMappedStringProps::MappingDefinition;

Config Definitions(std::initializer_list<Definition> definitions) {
    Config config;
    for (const Definition& definition : definitions)
        config.definitions.emplace(definition.name, definition);
    return config;
}

TEST(MappedStringPropsTest, DefinitionsRoundTripThroughAConfigurationFile) {
    const Config cases[] = {
        Definitions({{"YesNo", {{"1", "Yes"}, {"0", "No"}}}, {"Empty", {}}}),
        Definitions({{kAwkward, {{kAwkward, kAwkward}, {"in", ""}, {"", "out"}}}}),
        Definitions({{"Order", {{"B", "b"}, {"a", "x"}, {"A", "y"}}}}),
        Config(),
    };
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CMappedStringProps>(config, Level::Handler,
                                                     nvlcfg::CHandler::MappedStrings),
                  config);
    }

    // Inputs B, a and A are stored and read in the order A, B, a.
    CMappedStringProps block;
    block.SetConfig(cases[2]);
    const std::string xml = block.toXML();
    EXPECT_LT(xml.find("\"A\""), xml.find("\"B\""));
    EXPECT_LT(xml.find("\"B\""), xml.find("\"a\""));
    CMappedStringProps read;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&read, xml);
    std::vector<std::string> inputs;
    for (const auto& [input, output] : read.GetConfig().definitions.at("Order").mappings)
        inputs.push_back(input);
    EXPECT_EQ(inputs, (std::vector<std::string>{"A", "B", "a"}));
    EXPECT_EQ(CMappedStringProps().toXML(), "");
}

}  // namespace
