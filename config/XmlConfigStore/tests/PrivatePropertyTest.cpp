#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "XmlConfigStore/PrivateProperty.h"

namespace {

CPrivateProperty BagWith(const std::vector<std::string>& values) {
    CPrivateProperty bag("bag");
    bag.AddProperty("A").Values() = values;
    return bag;
}

TEST(PrivatePropertyTest, ScalarReadsConvertLikeTheStoredTexts) {
    struct Case {
        std::string text;
        int asInt;
        unsigned asUnsigned;
        short asShort;
        unsigned short asUShort;
    };
    // Defaults: 7 for every type.
    const Case cases[] = {
        {"-1", -1, 4294967295u, -1, 65535},
        {"2.9", 2, 2, 2, 2},
        {"-2.9", -2, 4294967294u, -2, 65534},
        {"1e3", 1000, 1000, 1000, 1000},
        {"+42", 42, 42, 42, 42},
        {" 5", 7, 7, 7, 7},   // a leading space is not numeric
        {"5 ", 7, 7, 7, 7},   // neither is a trailing one
        {"1/2", 7, 7, 7, 7},  // fractions are not accepted
        {"abc", 7, 7, 7, 7},
        {"", 7, 7, 7, 7},
        {"3000000000", -2147483647 - 1, 3000000000u, 0, 24064},
        {"70000", 70000, 70000, 4464, 4464},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CPrivateProperty bag = BagWith({c.text, "99"});
        int i = 0;
        unsigned u = 0;
        short s = 0;
        unsigned short us = 0;
        bag.GetValueFromProperty("A", i, 7);
        bag.GetValueFromProperty("A", u, 7u);
        bag.GetValueFromProperty("A", s, static_cast<short>(7));
        bag.GetValueFromProperty("A", us, static_cast<unsigned short>(7));
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(u, c.asUnsigned);
        EXPECT_EQ(s, c.asShort);
        EXPECT_EQ(us, c.asUShort);
    }
}

TEST(PrivatePropertyTest, FlagsReadOnlyTrueOrFalseInAnyCase) {
    const std::pair<std::string, int> cases[] = {
        {"True", 1}, {"tRuE", 1}, {"true", 1}, {"FALSE", 0},  {"false", 0},
        {"yes", -1}, {"1", -1},   {"", -1},    {" true", -1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const CPrivateProperty bag = BagWith({text});
        bool fromTrue = false, fromFalse = true;
        bag.GetValueFromProperty("A", fromTrue, true);
        bag.GetValueFromProperty("A", fromFalse, false);
        if (expected < 0) {
            EXPECT_TRUE(fromTrue);
            EXPECT_FALSE(fromFalse);
        } else {
            EXPECT_EQ(fromTrue, expected == 1);
            EXPECT_EQ(fromFalse, expected == 1);
        }
    }
}

TEST(PrivatePropertyTest, MissingOrEmptyNodesGiveTheDefaultsThatEachTypePromises) {
    CPrivateProperty bag("bag");
    bag.AddProperty("Empty");
    std::string s;
    bag.GetValueFromProperty("Missing", s, std::string("dflt"));
    EXPECT_EQ(s, "dflt");
    bag.GetValueFromProperty("Empty", s, std::string("dflt"));
    EXPECT_EQ(s, "dflt");
    std::vector<std::string> texts;
    bag.GetValueFromProperty("Empty", texts, std::vector<std::string>{"d"});
    EXPECT_TRUE(texts.empty());  // the node exists: its (no) values, not the default
    bag.GetValueFromProperty("Missing", texts, std::vector<std::string>{"d"});
    EXPECT_EQ(texts, std::vector<std::string>{"d"});
    std::vector<int> ints;
    bag.GetValueFromProperty("Empty", ints, std::vector<int>{5});
    EXPECT_EQ(ints, std::vector<int>{5});
    std::string joined;
    bag.GetValueFromProperty_ValuesToString("Empty", joined, "dflt");
    EXPECT_EQ(joined, "dflt");

    bag.SetValueToProperty("A", std::string());
    bag.GetValueFromProperty("A", s, std::string("dflt"));
    EXPECT_EQ(s, "");  // one empty value is a value
}

TEST(PrivatePropertyTest, ListsAndSetsSkipNonNumbersAndMergeEqualTexts) {
    const CPrivateProperty bag = BagWith({"3", "x", "1", "3"});
    std::vector<int> vec;
    std::set<int> set;
    bag.GetValueFromProperty("A", vec, std::vector<int>{9});
    bag.GetValueFromProperty("A", set, std::set<int>{9});
    EXPECT_EQ(vec, (std::vector<int>{3, 1, 3}));
    EXPECT_EQ(set, (std::set<int>{1, 3}));
    std::set<std::string> texts;
    bag.GetValueFromProperty("A", texts, std::set<std::string>{});
    EXPECT_EQ(texts, (std::set<std::string>{"1", "3", "x"}));

    const CPrivateProperty none = BagWith({"x", "y"});
    none.GetValueFromProperty("A", vec, std::vector<int>{9});
    EXPECT_TRUE(vec.empty());  // values present but none numeric: empty, not the default
}

TEST(PrivatePropertyTest, SettersWriteTheTextFormsAndReplaceOnlyTheValues) {
    CPrivateProperty bag("bag");
    bag.SetValueToProperty("S", static_cast<short>(-5));
    bag.SetValueToProperty("US", static_cast<unsigned short>(65535));
    bag.SetValueToProperty("I", -2147483647 - 1);
    bag.SetValueToProperty("U", 4294967295u);
    bag.SetValueToProperty("B", false);
    bag.SetValueToProperty("T", "text");
    bag.SetValueToProperty("V", std::vector<int>{3, -1, 3});
    bag.SetValueToProperty("Set", std::set<int>{3, -1, 2});
    bag.SetValueToProperty("SS", std::set<std::string>{"b", "a"});
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"S", {"-5"}},           {"US", {"65535"}},         {"I", {"-2147483648"}},
        {"U", {"4294967295"}},   {"B", {"false"}},          {"T", {"text"}},
        {"V", {"3", "-1", "3"}}, {"Set", {"-1", "2", "3"}}, {"SS", {"a", "b"}},
    };
    for (const auto& [name, values] : expected)
        EXPECT_EQ(bag.GetProperty(name)->Values(), values) << name;

    CPrivateProperty& node = bag.AddProperty("Start");
    node.SetValueToProperty("Hour", 8);
    node.Values() = {"old", "older"};
    bag.SetValueToProperty("Start", 1);
    EXPECT_EQ(bag.GetProperty("Start")->Values(), std::vector<std::string>{"1"});
    ASSERT_NE(bag.GetProperty("Start")->GetProperty("Hour"), nullptr);
    EXPECT_EQ(&bag.AddProperty("Start"), bag.GetProperty("Start"));  // existing node returned
    EXPECT_EQ(bag.GetProperty("start"), nullptr);                    // names are case-sensitive
}

TEST(PrivatePropertyTest, LongTextsAreSplitIntoPiecesAndJoinedAgain) {
    const std::pair<size_t, std::vector<size_t>> cases[] = {
        {2500, {1024, 1024, 452}}, {2048, {1024, 1024}}, {1024, {1024}}, {1, {1}}, {0, {0}},
    };
    for (const auto& [length, pieces] : cases) {
        SCOPED_TRACE(length);
        std::string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + i % 26));
        CPrivateProperty bag("bag");
        bag.SetValueToProperty_StringToValues("Cfg", text, 1024);
        std::vector<size_t> sizes;
        for (const std::string& v : bag.GetProperty("Cfg")->Values()) sizes.push_back(v.size());
        EXPECT_EQ(sizes, pieces);
        std::string joined;
        bag.GetValueFromProperty_ValuesToString("Cfg", joined, "dflt");
        EXPECT_EQ(joined, text);
    }
}

TEST(PrivatePropertyTest, CopiesAreDeepAndAssignmentTakesTheName) {
    CPrivateProperty a("a");
    a.AddProperty("X").AddProperty("Y").SetValueToProperty("Z", 1);
    CPrivateProperty b("b");
    b = a;
    EXPECT_EQ(b.GetName(), "a");
    a.GetProperty("X")->GetProperty("Y")->SetValueToProperty("Z", 2);
    int z = 0;
    b.GetProperty("X")->GetProperty("Y")->GetValueFromProperty("Z", z, 0);
    EXPECT_EQ(z, 1);
    b.Clear();
    EXPECT_EQ(b.GetName(), "a");
    EXPECT_TRUE(b.Properties().empty());
    b = *a.GetProperty("X");  // assigning from a node of the target's own source
    EXPECT_EQ(b.GetName(), "X");
}

}  // namespace
