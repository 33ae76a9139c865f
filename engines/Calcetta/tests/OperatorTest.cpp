// Operators: type promotion, the value operators' results, comparisons that fall back to text,
// the power, short-circuit logic and the hints of concatenated texts.

#include "CalcettaTestSupport.h"

namespace calcetta_test {
namespace {

using nvl::calcetta::CannotConvert;
using nvl::calcetta::DivideByZero;
using nvl::calcetta::NumericOverflow;
using nvl::calcetta::OutOfRange;

TEST(Operators, TypedResults) {
    ExpectResults({
        {"2147483647 + 1", CValue::type_Decimal, "2147483648"},
        {"-(2147483647 + 1)", CValue::type_Decimal, "-2147483648"},
        {"7 / 2", CValue::type_Double, "3.5"},
        {"7 % 2", CValue::type_Long, "1"},
        {"-7 % 2", CValue::type_Long, "-1"},
        {"7.5 % 2", CValue::type_Double, "1.5"},
        {"1.5 + 2", CValue::type_Double, "3.5"},
        {"3000000000 + 0.5", CValue::type_Decimal, "3000000000.5"},
        {"0.5 * 3000000000", CValue::type_Decimal, "1500000000.0"},
        {"true + 1", CValue::type_Long, "2"},
        {"true + true", CValue::type_Long, "2"},
        {"true * 2.5", CValue::type_Double, "2.5"},
        {"2 ^ 3", CValue::type_Double, "8.0"},
        {"4 ^ 0.5", CValue::type_Double, "2.0"},
        {"\"10\" > \"9\"", CValue::type_Bool, "true"},
        {"\"abc\" < \"abd\"", CValue::type_Bool, "true"},
        {"\"abc\" = 5", CValue::type_Bool, "false"},
        {"\"abc\" != 5", CValue::type_Bool, "true"},
        {"\"abc\" <> 5", CValue::type_Bool, "true"},
        {"\"2.0\" = 2", CValue::type_Bool, "true"},
        {"1 <= 1.0", CValue::type_Bool, "true"},
        {"2 >= 3000000000", CValue::type_Bool, "false"},
        {"false && (1/0)", CValue::type_Bool, "false"},
        {"true || (1/0)", CValue::type_Bool, "true"},
        {"1 && true", CValue::type_Bool, "true"},
        {"0 || \"n\"", CValue::type_Bool, "false"},
        {"!\"y\" = false", CValue::type_Bool, "true"},
        {"+true", CValue::type_Long, "1"},
        {"+\"12\"", CValue::type_Long, "12"},
        {"+2.5", CValue::type_Double, "2.5"},
        {"-\"12\"", CValue::type_Long, "-12"},
        {"1 & 2.5", CValue::type_String, "12.5"},
        {"BID + ASK", CValue::type_Double, "3.52"},
        {"VOL * 2", CValue::type_Long, "800410"},
        {"NAME & \"!\"", CValue::type_String, "Acme Inc!"},
        {"Date(2024, 1, 2) > Date(2024, 1, 1)", CValue::type_Bool, "true"},
        {"Date(2024, 1, 2) - Date(2024, 1, 1)", CValue::type_Long, "1"},
        {"Time(1, 0, 0) + Time(0, 30, 0)", CValue::type_Time, "01:30:00"},
    });
}

TEST(Operators, Failures) {
    ExpectErrors<DivideByZero>({
        {"7 / 0", "Divide by zero"},
        {"7 % 0", "Divide by zero"},
        {"7.5 / 0.0", "Divide by zero"},
        {"0 ^ -1", "Divide by zero"},
    });
    ExpectErrors<OutOfRange>({{"-8 ^ 0.5", "Out of Range"}});
    ExpectErrors<NumericOverflow>({{"10 ^ 400", "Numeric Overflow"}});
    ExpectErrors<CannotConvert>({
        {"\"abc\" + 1", "Cannot convert string to the desired type: abc"},
        {"1 - \"x\"", "Cannot convert string to the desired type: x"},
        {"If(false, 1, Date(2024, 1, 1)) * 2",
         "Cannot convert string to the desired type: 2024-Jan-01"},
        {"!\"maybe\"", "Cannot convert string to the desired type: maybe"},
        {"\"maybe\" && true", "Cannot convert string to the desired type: maybe"},
        {"-\"abc\"", "Cannot convert string to the desired type: abc"},
        {"Date(2024, 1, 1) ^ 2", "Cannot convert string to the desired type: 2024-Jan-01"},
    });
}

// A lookup whose field holds null, for the null operand rules.
struct NullField : nvl::calcetta::IFieldLookup {
    CValue& GetValue(CValue& r, const std::string&) const override { return r.SetNull(); }
    CValue& GetPreviousValue(CValue& r, size_t, const std::string&) const override {
        return r.SetNull();
    }
};

TEST(Operators, NullOperands) {
    NullField lookup;
    CValue result;
    ParseOutcome sum = ParseFormula("X + 1");
    ASSERT_TRUE(sum.ok);
    try {
        sum.expression->Evaluate(result, lookup);
        ADD_FAILURE() << "no exception";
    } catch (const CannotConvert& e) {
        EXPECT_STREQ(e.what(), "Cannot convert string to the desired type: ");
    }
    ParseOutcome equal = ParseFormula("X = \"\"");
    ASSERT_TRUE(equal.ok);
    EXPECT_TRUE(equal.expression->Evaluate(result, lookup).GetBool());
}

TEST(Operators, ConcatenationHints) {
    struct Case {
        const char* formula;
        CValue::EOrigReprHint hint;
    };
    const Case cases[] = {
        {"NAME & NAME", CValue::orh_ASCII},
        {"NAME & TEXT_C", CValue::orh_TraditionalChinese},
        {"TEXT_C & NAME", CValue::orh_TraditionalChinese},
        {"TEXT_J & TEXT_J", CValue::orh_Japanese},
        {"TEXT_C & TEXT_J", CValue::orh_Unicode},
        {"TEXT_U & 1", CValue::orh_Unicode},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.formula).GetOrigReprHint(), c.hint) << c.formula;
    EXPECT_EQ(Eval("TEXT_C & TEXT_J").GetRawString(),
              "\xE4\xB8\xAD\xE5\x9C\x8B\xE6\x97\xA5\xE6\x9C\xAC");
}

// Comparisons ignore who posted a value.
TEST(Operators, EqualityIgnoresPostUsers) {
    struct Posted : nvl::calcetta::IFieldLookup {
        CValue& GetValue(CValue& r, const std::string& n) const override {
            r.SetDouble(1.5);
            r.SetPostUser(n == "A" ? 1 : 2, 7);
            return r;
        }
        CValue& GetPreviousValue(CValue& r, size_t, const std::string&) const override {
            return r.SetNull();
        }
    } lookup;
    ParseOutcome out = ParseFormula("A = B");
    ASSERT_TRUE(out.ok);
    CValue result;
    EXPECT_TRUE(out.expression->Evaluate(result, lookup).GetBool());
}

}  // namespace
}  // namespace calcetta_test
