// The grammar: accepted language, error positions and clues, literals, dependent fields and
// the limits that keep an operator's formula from ending the process.

#include "CalcettaTestSupport.h"

#include <string>

namespace calcetta_test {
namespace {

using nvl::calcetta::eFieldNameNotLiteral;
using nvl::calcetta::eSyntaxError;
using nvl::calcetta::eWrongArgumentCount;

struct ParseCase {
    std::string text;
    bool ok;
    size_t position;
    EErrorClue clue;
};

TEST(Parser, PositionsAndClues) {
    const ParseCase cases[] = {
        {"1 + 2 * 3", true, 9, eSyntaxError},
        {"  1 + 2 \t\n", true, 10, eSyntaxError},
        {"(1 + 2", false, 6, eSyntaxError},
        {"1 + (2 * 3", false, 2, eSyntaxError},
        {"1 + 2 )", false, 6, eSyntaxError},
        {"Abs(1, 2)", false, 3, eWrongArgumentCount},
        {"PreviousValue(Bid, 1)", false, 13, eFieldNameNotLiteral},
        {"PreviousValue(\"Bid\", 1)", true, 23, eSyntaxError},
        {"MovingAverage(Bid)", false, 13, eFieldNameNotLiteral},
        {"Max(Abs(1, 2), 3)", false, 3, eWrongArgumentCount},
        {"(Abs(1, 2))", false, 4, eWrongArgumentCount},
        {"a == b", false, 2, eSyntaxError},
        {"trueValue > 0", false, 4, eSyntaxError},
        {"", false, 0, eSyntaxError},
        {"   ", false, 3, eSyntaxError},
        {"1 000", false, 2, eSyntaxError},
        {"a < = b", false, 2, eSyntaxError},
        {"a < > b", false, 2, eSyntaxError},
        {"1,5", false, 1, eSyntaxError},
        {"a & & b", false, 2, eSyntaxError},
        {"a | b", false, 2, eSyntaxError},
        {"a ** b", false, 2, eSyntaxError},
        {"1e", false, 1, eSyntaxError},
        {"1.5e+", false, 1, eSyntaxError},
        {".", false, 0, eSyntaxError},
        {"--x", false, 1, eSyntaxError},
        {"!!x", false, 1, eSyntaxError},
        {"1 + \"abc", false, 2, eSyntaxError},
        {"\"a\" \"b\"", false, 4, eSyntaxError},
        {"Absx(1)", false, 4, eSyntaxError},
        {"Abs(1,)", false, 3, eSyntaxError},
        {"Abs(,1)", false, 3, eSyntaxError},
        {"``", false, 0, eSyntaxError},
        {"`a\x01` + 1", false, 0, eSyntaxError},
        {"\"\\8\"", false, 0, eSyntaxError},
        {"\"\\400\"", false, 0, eSyntaxError},
        {"\"\\x100\"", false, 0, eSyntaxError},
        {"\"\\x\"", false, 0, eSyntaxError},
        {"\"\\a\"", false, 0, eSyntaxError},
        {"-(-x)", true, 5, eSyntaxError},
        {"!(!x)", true, 5, eSyntaxError},
        {"abs (x) + ABS(x) + Abs(x)", true, 25, eSyntaxError},
        {"Now()", true, 5, eSyntaxError},
        {"Now(1, 2, 3)", true, 12, eSyntaxError},
        {"DateNowLocal(1)", false, 12, eWrongArgumentCount},
        {"Min(5)", false, 3, eWrongArgumentCount},
        {"Min(1, 2, 3, 4)", true, 15, eSyntaxError},
        {"Mean()", false, 4, eWrongArgumentCount},
        {"ImpliedPrice(1, 2)", false, 12, eWrongArgumentCount},
        {"ImpliedPrice(1, 2, 3, 4, 5, 6)", false, 12, eWrongArgumentCount},
    };
    for (const ParseCase& c : cases) {
        const ParseOutcome out = ParseFormula(c.text);
        EXPECT_EQ(out.ok, c.ok) << c.text;
        EXPECT_EQ(out.position, c.position) << c.text;
        EXPECT_EQ(out.clue, c.clue) << c.text;
        ASSERT_TRUE(out.expression) << c.text;
    }
}

TEST(Parser, PrecedenceAssociativityAndLiterals) {
    ExpectResults({
        {"1 + 2 * 3", CValue::type_Long, "7"},
        {"(1 + 2) * 3", CValue::type_Long, "9"},
        {"10 - 4 - 3", CValue::type_Long, "3"},
        {"2 ^ 3 ^ 2", CValue::type_Double, "512.0"},
        {"-2 ^ 2", CValue::type_Double, "4.0"},
        {"2 - -3", CValue::type_Long, "5"},
        {"2 - - -3", CValue::type_Long, "-1"},
        {"--5", CValue::type_Long, "5"},
        {"!-1", CValue::type_Bool, "false"},
        {"-2147483648", CValue::type_Decimal, "-2147483648"},
        {"\"x\" & 1 + 2", CValue::type_String, "x3"},
        {"\"a\" & \"b\" = \"ab\"", CValue::type_Bool, "true"},
        {"1 < 2 = 2 < 3", CValue::type_Bool, "true"},
        {"3 > 2 > 1", CValue::type_Bool, "false"},
        {"true || false && false", CValue::type_Bool, "true"},
        {"1.5", CValue::type_Double, "1.5"},
        {"1.", CValue::type_Double, "1.0"},
        {".5", CValue::type_Double, "0.5"},
        {"1e3", CValue::type_Double, "1000.0"},
        {"2.5E-3", CValue::type_Double, "0.0025"},
        {"1.e5", CValue::type_Double, "100000.0"},
        {"15", CValue::type_Long, "15"},
        {"2147483647", CValue::type_Long, "2147483647"},
        {"2147483648", CValue::type_Decimal, "2147483648"},
        {"3000000000", CValue::type_Decimal, "3000000000"},
        {"79228162514264337593543950335", CValue::type_Decimal, "79228162514264337593543950335"},
        {"true", CValue::type_Bool, "true"},
        {"false", CValue::type_Bool, "false"},
        {"\"\"", CValue::type_String, ""},
        {"\"a\\x41\\101\\n\"", CValue::type_String, "aAA\n"},
        {"\"\\x0041\\0101\\\"\\'\\\\\\b\\t\\f\\r\"", CValue::type_String, "AA\"'\\\b\t\f\r"},
        {"\"tab\there\"", CValue::type_String, "tab\there"},
    });
    EXPECT_EQ(Eval("\"abc\"").GetOrigReprHint(), CValue::orh_ASCII);
    EXPECT_EQ(Eval("\"\xC3\xA9\"").GetOrigReprHint(), CValue::orh_Unicode);
    // Field names keep their case; TRUE is a field.
    EXPECT_EQ(EvalError<nvl::calcetta::FieldNotFound>("TRUE"), "Field not found: TRUE");
}

TEST(Parser, DependentFields) {
    struct Case {
        std::string text;
        std::set<std::string> fields;
    };
    const Case cases[] = {
        {"!Flag && A > 1 || B", {"A", "B", "Flag"}},
        {"Round(Bid * 2, 2) & \" EUR\"", {"Bid"}},
        {"`Bid Price` * 2 + Bid + Bid", {"Bid Price", "Bid"}},
        {"` Bid ` + `a\tb`", {"Bid", "a\tb"}},
        {"PreviousValue(\"Bid\", 1) + MovingAverage(\"ASK\")", {"Bid", "ASK"}},
        {"Now(X) + 1", {"X"}},
        {"_x1 * 2", {"_x1"}},
        {"NowLocal()", {}},
    };
    for (const Case& c : cases) {
        const ParseOutcome out = ParseFormula(c.text);
        ASSERT_TRUE(out.ok) << c.text;
        EXPECT_EQ(out.expression->GetDependentFields(), c.fields) << c.text;
    }
}

TEST(Parser, StoredExpressionsShareAndFailedParsesCannotBeEvaluated) {
    ParseOutcome out = ParseFormula("BID + ASK");
    ASSERT_TRUE(out.ok);
    CStoredExpression copy(*out.expression);
    CStoredExpression assigned;
    assigned = copy;
    EXPECT_EQ(&copy.GetDependentFields(), &out.expression->GetDependentFields());
    EXPECT_EQ(&assigned.GetDependentFields(), &out.expression->GetDependentFields());
    nvl::calcetta::CUnitTests::FieldLookup lookup;
    CValue result;
    EXPECT_EQ(assigned.Evaluate(result, lookup).GetRawString(), "3.52");

    for (const char* text : {"", "  ", "1 + (2", "Abs(1, 2)"}) {
        ParseOutcome failed = ParseFormula(text);
        ASSERT_FALSE(failed.ok);
        EXPECT_THROW(failed.expression->Evaluate(result, lookup), nvl::calcetta::CalcettaException)
            << text;
    }
    CStoredExpression empty;
    EXPECT_THROW(empty.Evaluate(result, lookup), nvl::calcetta::CalcettaException);
}

TEST(Parser, NowLocalNeedsNoField) {
    ParseOutcome out = ParseFormula("NowLocal()");
    ASSERT_TRUE(out.ok);
    struct NoFields : nvl::calcetta::IFieldLookup {
        CValue& GetValue(CValue& r, const std::string& n) const override {
            throw nvl::calcetta::FieldNotFound(n);
        }
        CValue& GetPreviousValue(CValue& r, size_t, const std::string& n) const override {
            throw nvl::calcetta::FieldNotFound(n);
        }
    } lookup;
    CValue result;
    EXPECT_EQ(out.expression->Evaluate(result, lookup).GetType(), CValue::type_DateTime);
}

// No formula can end the process: deep nesting, long chains and oversized literals fail the
// parse.
TEST(Parser, LimitsFailTheParse) {
    const size_t million = 1000000;
    struct Case {
        std::string text;
        const char* what;
    };
    const Case cases[] = {
        {std::string(million, '(') + "1" + std::string(million, ')'), "parentheses"},
        {std::string(million, '(') + "1", "unclosed parentheses"},
        {[&] {
             std::string s;
             for (size_t i = 0; i < million; ++i) s += "-(";
             return s + "1" + std::string(million, ')');
         }(),
         "negations"},
        {[&] {
             std::string s;
             for (size_t i = 0; i < million; ++i) s += "Abs(";
             return s + "1" + std::string(million, ')');
         }(),
         "calls"},
        {[&] {
             std::string s = "2";
             for (size_t i = 0; i < 100000; ++i) s += "^2";
             return s;
         }(),
         "powers"},
        {[&] {
             std::string s = "1";
             for (size_t i = 0; i < million; ++i) s += "+1";
             return s;
         }(),
         "additions"},
    };
    for (const Case& c : cases) {
        const ParseOutcome out = ParseFormula(c.text);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.clue, eSyntaxError) << c.what;
    }
    // Realistic nesting and chains still parse and evaluate.
    std::string nested = std::string(150, '(') + "1" + std::string(150, ')');
    EXPECT_EQ(Eval(nested).GetRawString(), "1");
    std::string chain = "0";
    for (int i = 0; i < 1000; ++i) chain += " + 1";
    EXPECT_EQ(Eval(chain).GetRawString(), "1000");
}

TEST(Parser, IntegerLiteralTooLargeForADecimalFailsAtTheLiteral) {
    for (const char* text :
         {"1 + 79228162514264337593543950336", "1 + 999999999999999999999999999999999999"}) {
        const ParseOutcome out = ParseFormula(text);
        EXPECT_FALSE(out.ok) << text;
        EXPECT_EQ(out.position, 4u) << text;
    }
    const ParseOutcome negative = ParseFormula("2 - -79228162514264337593543950336");
    EXPECT_FALSE(negative.ok);
    EXPECT_EQ(negative.position, 5u);
}

// The table is process-wide and a release is final, so the check runs in a child process.
TEST(ParserDeathTest, ReleaseFunctionTableEndsFunctionCallsOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ParseOutcome before = ParseFormula("Abs(-1)");
            CParser::ReleaseFunctionTable();
            ParseOutcome after = ParseFormula("Abs(-1)");
            ParseOutcome plain = ParseFormula("1 + 2 * (3 - 1)");
            std::exit(before.ok && !after.ok && after.position == 3 && plain.ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace calcetta_test
