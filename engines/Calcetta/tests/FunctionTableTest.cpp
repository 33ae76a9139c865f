// The 60 built-in functions: each is known under its name in any letter case and refuses a
// wrong argument count at parse time with clue 1.

#include "CalcettaTestSupport.h"

#include <algorithm>
#include <cctype>

namespace calcetta_test {
namespace {

struct FunctionRule {
    const char* name;
    int minArgs;
    int maxArgs;  // -1: no greatest number
};

const FunctionRule c_functions[] = {
    {"Now", 0, -1},
    {"NowLocal", 0, -1},
    {"StringToDateTime", 2, 2},
    {"ReformatDateTime", 3, 3},
    {"Date", 3, 3},
    {"DateTime", 6, 7},
    {"DateTimeLocal", 6, 6},
    {"Time", 3, 3},
    {"DateValue", 1, 2},
    {"TimeValue", 1, 2},
    {"DateNow", 0, 1},
    {"DateNowLocal", 0, 0},
    {"TimeNow", 0, 1},
    {"TimeNowLocal", 0, 0},
    {"Year", 1, 1},
    {"Month", 1, 1},
    {"Day", 1, 1},
    {"WeekDay", 1, 1},
    {"Hour", 1, 1},
    {"Minute", 1, 1},
    {"Second", 1, 1},
    {"Timestamp", 1, 1},
    {"TimestampLocal", 1, 1},
    {"ChangeTimeZone", 2, 2},
    {"If", 3, 3},
    {"GetEnv", 1, 1},
    {"PreviousValue", 2, 2},
    {"MovingAverage", 1, 2},
    {"Raise", 1, 1},
    {"Min", 2, -1},
    {"Max", 2, -1},
    {"Abs", 1, 1},
    {"Mean", 1, -1},
    {"GeometricMean", 1, -1},
    {"Median", 1, -1},
    {"Mode", 1, -1},
    {"Floor", 1, 2},
    {"Ceiling", 1, 2},
    {"Round", 1, 2},
    {"BankersRound", 1, 2},
    {"Format", 2, 3},
    {"ImpliedPrice", 3, 5},
    {"Length", 1, 1},
    {"Left", 2, 2},
    {"Mid", 2, 3},
    {"Right", 2, 2},
    {"ToUpper", 1, 1},
    {"ToLower", 1, 1},
    {"RepeatText", 2, 2},
    {"CompareNoCase", 2, 2},
    {"CompareExact", 2, 2},
    {"Trim", 1, 1},
    {"FindString", 2, 3},
    {"FindFirstOf", 2, 3},
    {"ReplaceText", 4, 4},
    {"SubstituteText", 3, 4},
    {"CodeToChar", 1, 1},
    {"CharToCode", 1, 1},
    {"StripNonPrintables", 1, 1},
    {"IsNumeric", 1, 1},
};

// A call with `count` quoted arguments (the field-name functions need a literal first).
std::string Call(const std::string& name, int count) {
    std::string text = name + "(";
    for (int i = 0; i < count; ++i) text += (i ? ", \"BID\"" : "\"BID\"");
    return text + ")";
}

std::string Cased(std::string name, int (*map)(int)) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [map](char c) { return static_cast<char>(map(c)); });
    return name;
}

TEST(FunctionTable, EveryFunctionByNameInAnyCaseWithItsArgumentCounts) {
    ASSERT_EQ(std::size(c_functions), 60u);
    for (const FunctionRule& f : c_functions) {
        const std::string spellings[] = {f.name, Cased(f.name, ::toupper),
                                         Cased(f.name, ::tolower)};
        for (const std::string& name : spellings) {
            for (int count : {f.minArgs, f.maxArgs < 0 ? f.minArgs + 3 : f.maxArgs}) {
                const ParseOutcome out = ParseFormula(Call(name, count));
                EXPECT_TRUE(out.ok) << Call(name, count);
            }
        }
        std::vector<int> wrong;
        if (f.minArgs > 0) wrong.push_back(f.minArgs - 1);
        if (f.maxArgs >= 0) wrong.push_back(f.maxArgs + 1);
        for (int count : wrong) {
            const ParseOutcome out = ParseFormula(Call(f.name, count));
            EXPECT_FALSE(out.ok) << Call(f.name, count);
            EXPECT_EQ(out.clue, nvl::calcetta::eWrongArgumentCount) << Call(f.name, count);
            EXPECT_EQ(out.position, std::string(f.name).size()) << Call(f.name, count);
        }
    }
}

TEST(FunctionTable, LongestRegisteredNameWins) {
    // "NowLocal" beats "Now"; "Nowhere" is a field because "Now" must be followed by "(".
    EXPECT_EQ(Eval("nowlocal ()").GetType(), CValue::type_DateTime);
    const ParseOutcome out = ParseFormula("Nowhere");
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.expression->GetDependentFields(), std::set<std::string>{"Nowhere"});
    EXPECT_EQ(Eval("ROUND(2.5) + round(2.5)").GetRawString(), "6.0");
}

}  // namespace
}  // namespace calcetta_test
