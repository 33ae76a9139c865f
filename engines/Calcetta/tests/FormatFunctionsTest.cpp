// Format and ImpliedPrice, including the rule each node keeps between evaluations.

#include "CalcettaTestSupport.h"

namespace calcetta_test {
namespace {

using nvl::calcetta::CannotConvert;
using nvl::calcetta::OutOfRange;

// A lookup whose fields RULE, DEC and TAIL the test changes between evaluations.
struct Settable : nvl::calcetta::IFieldLookup {
    std::string rule;
    std::int32_t decimals = 4;
    CValue& GetValue(CValue& r, const std::string& n) const override {
        if (n == "RULE") return r.SetString(rule, CValue::orh_ASCII);
        if (n == "DEC") return r.SetLong(decimals);
        throw nvl::calcetta::FieldNotFound(n);
    }
    CValue& GetPreviousValue(CValue& r, size_t, const std::string&) const override {
        return r.SetNull();
    }
};

TEST(FormatFunctions, Results) {
    ExpectResults({
        {"Format(BID, \"#,##0.0000\")", CValue::type_String, "1.7200"},
        {"Format(1234567.891, \"#,##0.00\")", CValue::type_String, "1,234,567.89"},
        {"Format(1.5e-5, \"0.000000\")", CValue::type_String, "0.000015"},
        {"Format(\"ABCDEFG\", \"RIGHT4\")", CValue::type_String, "DEFG"},
        {"Format(\"ABCD\", \"RIGHT4\")", CValue::type_String, "ABCD"},
        {"Format(Date(2024, 3, 15), \"YYYY-MM-DD\")", CValue::type_String, "2024-03-15"},
        {"ImpliedPrice(1.2345, 1.235, 4)", CValue::type_String, "1.2345-50"},
        {"ImpliedPrice(1.2345, 1.235, 4, \"-\", 3)", CValue::type_String, "1.2345-350"},
        {"ImpliedPrice(1.2345, 1.235, 4, \"/\")", CValue::type_String, "1.2345/50"},
        {"ImpliedPrice(1.2345, 1.235, 4, \"-\", 0)", CValue::type_String, "1.2345-50"},
        {"ImpliedPrice(1.2345, 1.235, 4, \"-\", -1)", CValue::type_String, "1.2345-50"},
        {"ImpliedPrice(1.2345, 1.235, 4, \"-\", 9)", CValue::type_String, "1.2345-2350"},
        {"ImpliedPrice(BID, ASK, 1, \"-\", 5)", CValue::type_String, "1.7-8"},
        {"ImpliedPrice(BID, ASK, 2)", CValue::type_String, "1.72-80"},
    });
    EXPECT_EQ(Eval("ImpliedPrice(1, 2, 2, TEXT_U)").GetOrigReprHint(), CValue::orh_Unicode);
}

TEST(FormatFunctions, Failures) {
    ExpectErrors<OutOfRange>({
        {"Format(1, \"@@\")", "Out of Range"},
        {"ImpliedPrice(1, 2, 0)", "Out of Range"},
        {"ImpliedPrice(1, 2, -3)", "Out of Range"},
    });
    ExpectErrors<CannotConvert>({
        {"ImpliedPrice(1, 2, \"x\")",
         "Cannot convert string to the desired type: Unable to Coerce to Integer: x"},
        {"ImpliedPrice(1, 2, 2, \"-\", \"zz\")",
         "Cannot convert string to the desired type: Unable to Coerce to Integer: zz"},
    });
    EXPECT_NE(EvalError<CannotConvert>("Format(\"soon\", \"YYYY-MM-DD\")")
                  .find("Cannot convert string to the desired type: "),
              std::string::npos);
}

TEST(FormatFunctions, NodesKeepTheirRuleUntilItChanges) {
    ParseOutcome format = ParseFormula("Format(1.5, RULE)");
    ASSERT_TRUE(format.ok);
    Settable lookup;
    CValue result;
    lookup.rule = "@@";
    EXPECT_THROW(format.expression->Evaluate(result, lookup), OutOfRange);
    EXPECT_THROW(format.expression->Evaluate(result, lookup), OutOfRange);
    lookup.rule = "0.00";
    EXPECT_EQ(format.expression->Evaluate(result, lookup).GetRawString(), "1.50");
    lookup.rule = "0.0000";
    EXPECT_EQ(format.expression->Evaluate(result, lookup).GetRawString(), "1.5000");

    ParseOutcome implied = ParseFormula("ImpliedPrice(1.2345, 1.235, DEC)");
    ASSERT_TRUE(implied.ok);
    lookup.decimals = 4;
    EXPECT_EQ(implied.expression->Evaluate(result, lookup).GetRawString(), "1.2345-50");
    lookup.decimals = 2;
    EXPECT_EQ(implied.expression->Evaluate(result, lookup).GetRawString(), "1.23-24");
}

}  // namespace
}  // namespace calcetta_test
