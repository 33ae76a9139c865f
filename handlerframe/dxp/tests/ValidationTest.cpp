// Validation rules of a record set: a failing rule's actions blank, hold back, warn about or
// NAK an update; a rule that throws fails.

#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ValidationProps.h>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;
using Action = CValidationProps::ValidationAction;
using Rule = CValidationProps::ValidationRule;

class NakSink : public nvldata::INAKNotification {
public:
    void NotifyNAK(nvldata::CRecord& record, std::int32_t fid, std::int32_t code,
                   const std::string& text) override {
        naks.push_back(record.GetName() + "|" + std::to_string(fid) + "|" + std::to_string(code) +
                       "|" + text);
    }
    Strings naks;
};

struct ValidationPipeline : Pipeline {
    ValidationPipeline() {
        for (const char* name : {"BID", "ASK"}) recordSet->FieldDefs().Add(name);
    }
    void SetRules(const std::vector<Rule>& rules) {
        CValidationProps::Config config;
        for (const Rule& rule : rules) config.rules[rule.name] = rule;
        CValidationProps bag;
        bag.SetConfig(config);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, configSet,
                                                              nvlcfg::CRecordSet::Validation);
    }
    void Prices(std::initializer_list<std::pair<const char*, int>> values) {
        CScopedDataXact scope(data, CDataXactInfo::type_DataUpdate, true, &nak);
        for (const auto& [name, value] : values) r1->GetField(name).SetValueLong(1, value);
    }
    std::string Bid() { return OutNull(*r1, "BID") ? "null" : Out(*r1, "BID"); }
    std::string Ask() { return OutNull(*r1, "ASK") ? "null" : Out(*r1, "ASK"); }
    NakSink nak;
};

Rule MakeRule(const char* name, const char* formula, std::vector<Action> actions,
              const char* description = "") {
    Rule rule;
    rule.name = name;
    rule.description = description;
    rule.formula = formula;
    rule.actions.assign(actions.begin(), actions.end());
    return rule;
}

TEST(DataTransportValidation, PassingRulesLetExactlyTheUpdatedFieldsThrough) {
    ValidationPipeline p;
    p.SetRules({MakeRule("A", "ASK > BID", {{Action::eClear, "BID"}}),
                MakeRule("B", "42", {{Action::eCancel, ""}})});
    EXPECT_TRUE(p.SetCache().HasValidationRules());
    p.Prices({{"BID", 5}, {"ASK", 6}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.BID=5", "R1.ASK=6"}));
    p.Prices({{"ASK", 7}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.ASK=7"}));
}

TEST(DataTransportValidation, EachActionOfAFailingRule) {
    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::initializer_list<std::pair<const char*, int>> update;
        const char* bid;
        const char* ask;
    };
    // Before each update BID is 5 and ASK 6 in the output; the rule is "ASK > BID".
    const Case cases[] = {
        {"Clear BID on an update of ASK", {{Action::eClear, "BID"}}, {{"ASK", 4}}, "null", "4"},
        {"Cancel", {{Action::eCancel, ""}}, {{"ASK", 4}}, "5", "6"},
        {"Ignore ASK, passing", {{Action::eIgnore, "ASK"}}, {{"ASK", 4}, {"BID", 3}}, "3", "4"},
        {"Ignore ASK, failing", {{Action::eIgnore, "ASK"}}, {{"ASK", 1}, {"BID", 3}}, "3", "6"},
        {"Clear all", {{Action::eClearAll, ""}}, {{"ASK", 4}}, "null", "null"},
        {"Warn only", {{Action::eWarn, ""}}, {{"ASK", 4}}, "5", "4"},
        {"Unknown field", {{Action::eClear, "NOPE"}}, {{"ASK", 4}}, "5", "4"},
    };
    for (const Case& c : cases) {
        ValidationPipeline p;
        p.Prices({{"BID", 5}, {"ASK", 6}});
        p.SetRules({MakeRule("A", "ASK > BID", c.actions)});
        p.Prices(c.update);
        EXPECT_EQ(p.Bid(), c.bid) << c.name;
        EXPECT_EQ(p.Ask(), c.ask) << c.name;
    }
}

TEST(DataTransportValidation, HeldFieldsThatTheFormulaReadsWaitForTheNextRelease) {
    ValidationPipeline p;
    p.Prices({{"BID", 5}, {"ASK", 6}});
    p.SetRules({MakeRule("A", "ASK > BID", {{Action::eCancel, ""}})});
    p.Prices({{"ASK", 4}, {"F0", 1}});
    EXPECT_EQ(p.Ask(), "6");
    // ASK (read by the formula) stays waiting; F0 (not read) does not.
    EXPECT_TRUE(p.transport.GetOutputTracker()->IsRecordFieldDirty(p.r1, "ASK"));
    EXPECT_FALSE(p.transport.GetOutputTracker()->IsRecordFieldDirty(p.r1, "F0"));
    p.Prices({{"ASK", 8}});
    EXPECT_EQ(p.Ask(), "8");
}

TEST(DataTransportValidation, WarningsAndNaksCarryTheFailureText) {
    ValidationPipeline p;
    p.SetRules({MakeRule("A", "ASK > BID", {{Action::eWarn, "Crossed prices"}}, "no cross"),
                MakeRule("B", "ASK < 100", {{Action::eNak, ""}})});
    p.Prices({{"BID", 500}, {"ASK", 200}});
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN,
                          "Crossed prices:\r\nValidation failure for RS [R1] rule 'A' (no cross). "
                          "Formula: 'ASK > BID'. Fields: [ASK=(200), BID=(500)] "),
              1);
    ASSERT_EQ(p.nak.naks.size(), 1u);
    EXPECT_EQ(p.nak.naks[0],
              "R1|0|1|Validation failure for RS [R1] rule 'B'. Formula: 'ASK < 100'. Fields: "
              "[ASK=(200)] ");
}

TEST(DataTransportValidation, ARuleThatThrowsFails) {
    ValidationPipeline p;
    p.Prices({{"BID", 5}, {"ASK", 6}});
    p.SetRules({MakeRule("Z", "ASK / (BID - BID) > 1", {{Action::eClear, "ASK"}})});
    p.Prices({{"BID", 7}});
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN,
                          "Evaluation of validation rule failed (validation will fail):\r\n"
                          "Validation failure for RS [R1] rule 'Z'. Formula: 'ASK / (BID - BID) "
                          "> 1'."),
              1);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN, "Evaluation error: Divide by zero"), 1);
    EXPECT_EQ(p.Bid(), "7");
    EXPECT_EQ(p.Ask(), "null");
}

}  // namespace
}  // namespace dxptest
