#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockFileRoundTrip.h"
#include "XmlConfigStore/ValidationProps.h"

namespace {

using namespace blocktest;
using Config = CValidationProps::Config;
using Rule = CValidationProps::ValidationRule;
using Action = CValidationProps::ValidationAction;

Config Rules(std::initializer_list<Rule> rules) {
    Config config;
    for (const Rule& rule : rules) config.rules.emplace(rule.name, rule);
    return config;
}

std::list<Action> TwelveActions() {
    std::list<Action> actions;
    for (int i = 1; i <= 12; ++i)
        actions.push_back({static_cast<Action::eValidationActionType>(i % 6),
                           i % 6 == 0 || i % 6 == 4 || i % 6 == 5 ? "" : "F" + std::to_string(i)});
    return actions;
}

TEST(ValidationPropsTest, RulesRoundTripThroughAConfigurationFile) {
    const Config cases[] = {
        Rules({{"Spread",
                "bid below ask",
                "BID<ASK",
                {{Action::eNak, ""}, {Action::eClear, "BID"}, {Action::eWarn, "crossed"}}},
               {"Bare", "", "", {}}}),
        Rules({{"Twelve", "", "X>0", TwelveActions()}}),
        Rules({{kAwkward, kAwkward, kAwkward, {{Action::eIgnore, kAwkward}}}}),
        Rules({{"b", "", "1", {}}, {"A", "", "2", {}}, {"a", "", "3", {}}}),
        Config(),
    };
    for (const Config& config : cases) {
        CBlockFileRoundTrip trip;
        EXPECT_EQ(trip.RoundTrip<CValidationProps>(config, Level::RecordSet,
                                                   nvlcfg::CRecordSet::Validation),
                  config);
    }

    // Rules named b, A and a are stored in the order A, a, b.
    CValidationProps block;
    block.SetConfig(cases[3]);
    const std::string xml = block.toXML();
    EXPECT_LT(xml.find("\"A\""), xml.find("\"a\""));
    EXPECT_LT(xml.find("\"a\""), xml.find("\"b\""));
    EXPECT_EQ(CValidationProps().toXML(), "");
}

TEST(ValidationPropsTest, ActionTypesAreStoredAsTextAndUnknownOnesReadAsWarn) {
    struct Case {
        const char* actionXml;
        Action::eValidationActionType expected;
    };
    const Case cases[] = {
        {"<property name=\"ActionType\" value=\"Clear all\"/>", Action::eClearAll},
        {"<property name=\"ActionType\" value=\"Cancel\"/>", Action::eCancel},
        {"<property name=\"Field\" value=\"F\"/>", Action::eWarn},            // missing
        {"<property name=\"ActionType\" value=\"nak\"/>", Action::eWarn},     // other case
        {"<property name=\"ActionType\" value=\"Reject\"/>", Action::eWarn},  // no such type
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<property name=\"R\">\n") +
                                "<property name=\"Actions\">\n<property name=\"Action-1\">\n" +
                                c.actionXml + "\n</property>\n</property>\n</property>";
        CValidationProps block;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, xml);
        ASSERT_EQ(block.GetConfig().rules.at("R").actions.size(), 1u) << c.actionXml;
        EXPECT_EQ(block.GetConfig().rules.at("R").actions.front().type, c.expected) << c.actionXml;
    }

    // A type outside the table is written as an empty text; Clear all without a field is
    // written with its type alone.
    CValidationProps block;
    block.SetConfig(
        Rules({{"R",
                "",
                "",
                {{static_cast<Action::eValidationActionType>(9), ""}, {Action::eClearAll, ""}}}}));
    const CPrivateProperty& actions = *block.GetProperty("R")->GetProperty("Actions");
    EXPECT_EQ(actions.GetProperty("Action-1")->GetProperty("ActionType")->Values(),
              std::vector<std::string>{""});
    EXPECT_EQ(actions.GetProperty("Action-2")->Properties().size(), 1u);
}

}  // namespace
