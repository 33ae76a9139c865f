#include <gtest/gtest.h>

#include "PLXPageStripEngine/ExtractRules.h"
#include "StripTestSupport.h"

namespace {

TEST(ExtractRules, RegistryEnumeratesTheEightBaseRules) {
    striptest::Rules rules;
    CExtractRuleManager* m = CExtractRuleManager::Instance();
    ASSERT_NE(m, nullptr);
    m->StartEnumeration();
    qz::QZString module, name;
    int id = -1;
    ExRule_Type type;
    std::vector<std::string> names;
    int labels = 0;
    while (m->GetNextRule(module, id, name, type)) {
        EXPECT_EQ(module, "Base");
        EXPECT_EQ(id, static_cast<int>(names.size()));
        names.emplace_back(name.data());
        if (type == ExRule_Label) ++labels;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Simple Label", "Simple Data", "Raw Data", "Split",
                                               "Implied Price Pair", "Fraction to Decimal",
                                               "Forwards Points", "Simple Numeric"}));
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(m->GetRule("base", 0), nullptr);
    EXPECT_THROW(m->GetRule("Base", 8), qz::QZBoundsErr);
    EXPECT_THROW(m->GetRule("Base", -1), qz::QZBoundsErr);
    CTextVec offered;
    m->GetRule("Base", 4)->GetParamValues(1, offered);
    EXPECT_EQ(offered, (CTextVec{"Low, High", "High, Low"}));
}

struct RuleCase {
    int rule;
    std::vector<std::string> params;
    std::string text;
    std::vector<std::string> values;  // expected on success
    std::string error;                // expected failure text, empty for success
};

TEST(ExtractRules, CellTextsGiveTheirValuesOrErrors) {
    striptest::Rules rules;
    const std::vector<RuleCase> cases = {
        // Simple Label
        {0, {"*"}, "  *Net  Asset* ", {"Net__Asset"}, ""},
        {0, {}, "     ", {}, ""},
        {0, {"", "1"}, "     ", {}, "Required label not present"},
        // Simple Data
        {1, {}, "12 34", {}, "Spaces found in data value"},
        {1, {"", "1"}, "12 34", {"12 34"}, ""},
        {1, {}, "    ", {""}, ""},
        // Raw Data
        {2, {}, "  12  ", {"  12  "}, ""},
        // Split
        {3, {}, " 1.25 - 1.30 / 1.35 ", {"1.25", "1.30", "1.35"}, ""},
        {3, {}, "     ", {}, ""},
        // Implied Price Pair, Low, High
        {4, {}, "1.2345/50", {"1.2345", "1.2350"}, ""},
        {4, {}, "1.2345/40", {"1.2345", "1.2440"}, ""},
        {4, {}, "98/02", {"98", "102"}, ""},
        {4, {}, "123.45/4.50", {"123.45", "124.50"}, ""},
        {4, {}, "1.23/4567", {"1.23", "4567"}, ""},
        {4, {}, "123.4/56", {}, "Ambiguous implied price"},
        {4, {}, "1.2/3/4", {}, "Unable to split price pair"},
        {4, {}, "1.2x/3", {}, "Unrecognized format"},
        // Fraction to Decimal, 3 places
        {5, {}, "-1 1/4", {"-1.25"}, ""},
        {5, {}, "3/8", {"0.375"}, ""},
        {5, {}, "1 1/2", {"1.5"}, ""},
        {5, {}, "7", {"7"}, ""},
        {5, {}, "+", {"0"}, ""},
        {5, {}, "1 /4", {}, "Badly formed fraction"},
        {5, {}, "1/ 4", {}, "Badly formed fraction"},
        {5, {}, "1 1/2 3", {}, "Badly formed fraction"},
        {5, {}, "1/0", {}, "Zero denominator in fraction"},
        {5, {}, "   ", {""}, ""},
        // Forwards Points, Bid/Ask
        {6, {}, "12/10", {"-12", "-10"}, ""},
        {6, {}, "5/5", {"-5", "5"}, ""},
        {6, {}, "0/0", {"0", "0"}, ""},
        {6, {}, "+12/10", {}, "Unexpected '+'"},
        {6, {}, "-3/-5", {}, "Unexpected negative or Bid greater than Ask"},
        {6, {}, "1a/2", {}, "Unexpected number format"},
        {6, {}, "1/2/3", {}, "Unable to split pair. Is the split character set correctly?"},
        {6, {"/", "1"}, "10/12", {"-10", "-12"}, ""},
        // Simple Numeric
        {7, {",", "."}, "1,234.50", {"1234.50"}, ""},
        {7, {",", "."}, "1.2.3", {}, "More than one decimal point found"},
        {7, {",", "."}, "-12x", {}, "Invalid number"},
        {7, {".", ","}, "1.234,5", {"1234,5"}, ""},
    };
    for (const RuleCase& c : cases) {
        IExtractRule* rule = CExtractRuleManager::Instance()->GetRule("Base", c.rule);
        CTextVec params;
        for (const auto& p : c.params) params.emplace_back(p.c_str());
        CTextVec out;
        qz::QZString error;
        const int ok = rule->Extract(params, qz::QZString(c.text.c_str()), out, error);
        std::vector<std::string> got;
        for (const auto& v : out) got.emplace_back(v.data(), v.length());
        const std::string label = std::string(rule->GetName()) + " [" + c.text + "]";
        if (c.error.empty()) {
            EXPECT_EQ(ok, 1) << label << ": " << error.data();
            EXPECT_EQ(got, c.values) << label;
        } else {
            EXPECT_EQ(ok, 0) << label;
            EXPECT_EQ(std::string(error.data()), c.error) << label;
            EXPECT_TRUE(got.empty()) << label;
        }
    }
}

}  // namespace
