// If, GetEnv, PreviousValue, MovingAverage and Raise.

#include "CalcettaTestSupport.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace calcetta_test {
namespace {

using nvl::calcetta::CannotConvert;
using nvl::calcetta::FieldNotFound;
using nvl::calcetta::OutOfRange;
using nvl::calcetta::UserException;

TEST(ConditionalFunctions, Results) {
    ::setenv("CALCETTA_TEST_SET", "abc", 1);
    ::setenv("CALCETTA_TEST_EMPTY", "", 1);
    ::unsetenv("CALCETTA_TEST_UNSET");
    ExpectResults({
        {"If(BID < ASK, NAME, Raise(\"crossed\"))", CValue::type_String, "Acme Inc"},
        {"If(BID > ASK, NOSUCHFIELD, 2)", CValue::type_Long, "2"},
        {"If(\"y\", 1, 2)", CValue::type_Long, "1"},
        {"If(0, 1, 2.5)", CValue::type_Double, "2.5"},
        {"GetEnv(\"CALCETTA_TEST_SET\")", CValue::type_String, "abc"},
        {"GetEnv(\"CALCETTA_TEST_EMPTY\")", CValue::type_String, ""},
        {"GetEnv(\"CALCETTA_TEST_UNSET\")", CValue::type_Long, "0"},
        {"PreviousValue(\"VOL\", 2)", CValue::type_Long, "398205"},
        {"PreviousValue(\"BID\", 1)", CValue::type_Double, "1.7"},
        {"PreviousValue(\"ASK\", \"4\")", CValue::type_Double, "1.72"},
        {"MovingAverage(\"BID\", 3)", CValue::type_Double, "1.7"},
        {"MovingAverage(\"BID\", 1)", CValue::type_Double, "1.72"},
        {"MovingAverage(\"VOL\")", CValue::type_Double, "398205.0"},
    });
    EXPECT_EQ(Eval("GetEnv(\"CALCETTA_TEST_SET\")").GetOrigReprHint(), CValue::orh_ASCII);
}

TEST(ConditionalFunctions, Failures) {
    ExpectErrors<UserException>({
        {"Raise(\"limit exceeded\")", "User Exception: limit exceeded"},
        {"Raise(\"\")", "User Exception: "},
        {"If(BID > ASK, 1, Raise(\"crossed\"))", "User Exception: crossed"},
    });
    ExpectErrors<CannotConvert>({
        {"If(\"maybe\", 1, 2)", "Cannot convert string to the desired type: maybe"},
        {"PreviousValue(\"BID\", \"x\")", "Cannot convert string to the desired type: x"},
        {"MovingAverage(\"NAME\")", "Cannot convert string to the desired type: Acme Inc"},
        {"MovingAverage(\"BID\", \"x\")", "Cannot convert string to the desired type: x"},
    });
    ExpectErrors<OutOfRange>({
        {"PreviousValue(\"BID\", 0)", "Out of Range"},
        {"PreviousValue(\"BID\", -3)", "Out of Range"},
        {"PreviousValue(\"BID\", 5)", "Out of Range"},
        {"PreviousValue(\"NAME\", 1)", "Out of Range"},
        {"MovingAverage(\"BID\", 0)", "Out of Range"},
    });
    ExpectErrors<FieldNotFound>({
        {"PreviousValue(\"NOPE\", 1)", "Field not found: NOPE"},
        {"MovingAverage(\"NOPE\")", "Field not found: NOPE"},
    });
}

// A field with a current value and a history of given length; the lookup records the
// indexes asked for.
struct HistoryLookup : nvl::calcetta::IFieldLookup {
    double current = 3;
    std::vector<double> history;
    bool nullAtEnd = false;
    mutable std::vector<size_t> asked;

    CValue& GetValue(CValue& r, const std::string&) const override { return r.SetDouble(current); }
    CValue& GetPreviousValue(CValue& r, size_t index, const std::string&) const override {
        asked.push_back(index);
        if (index < history.size()) return r.SetDouble(history[index]);
        if (nullAtEnd) return r.SetNull();
        r.SetNull();
        throw OutOfRange();
    }
};

double Average(const std::string& formula, HistoryLookup& lookup) {
    ParseOutcome out = ParseFormula(formula);
    EXPECT_TRUE(out.ok) << formula;
    CValue result;
    return out.expression->Evaluate(result, lookup).GetDouble();
}

TEST(ConditionalFunctions, MovingAverageStopsAtTheEndOfTheHistory) {
    HistoryLookup lookup;
    lookup.history = {2, 1};
    EXPECT_DOUBLE_EQ(Average("MovingAverage(\"F\", 3)", lookup), 2.0);
    lookup.history = {2};
    EXPECT_DOUBLE_EQ(Average("MovingAverage(\"F\", 3)", lookup), 2.5);
    lookup.history = {2, 1, 6};
    lookup.nullAtEnd = true;
    EXPECT_DOUBLE_EQ(Average("MovingAverage(\"F\")", lookup), 3.0);
    lookup.asked.clear();
    EXPECT_DOUBLE_EQ(Average("MovingAverage(\"F\", 1)", lookup), 3.0);
    EXPECT_TRUE(lookup.asked.empty());
    lookup.asked.clear();
    ParseOutcome prev = ParseFormula("PreviousValue(\"F\", 1)");
    CValue result;
    prev.expression->Evaluate(result, lookup);
    EXPECT_EQ(lookup.asked, std::vector<size_t>{0});
}

TEST(SampleLookup, HistoryEndsAfterFourValues) {
    nvl::calcetta::CUnitTests::FieldLookup lookup;
    CValue result(1.5);
    EXPECT_EQ(lookup.GetPreviousValue(result, 3, "ASK").GetRawString(), "1.72");
    for (const char* name : {"BID", "ASK", "VOL"}) {
        result.SetLong(1);
        EXPECT_THROW(lookup.GetPreviousValue(result, 4, name), OutOfRange) << name;
        EXPECT_EQ(result.GetType(), CValue::type_Null) << name;
    }
    EXPECT_THROW(lookup.GetPreviousValue(result, 0, "TEXT_J"), OutOfRange);
    EXPECT_THROW(lookup.GetPreviousValue(result, 0, "bid"), FieldNotFound);
    EXPECT_THROW(lookup.GetValue(result, "bid"), FieldNotFound);
    EXPECT_EQ(result.GetType(), CValue::type_Null);
    EXPECT_EQ(lookup.GetValue(result, "TEXT_U").GetOrigReprHint(), CValue::orh_Unicode);
}

}  // namespace
}  // namespace calcetta_test
