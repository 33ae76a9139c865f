#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Brantel/BTLSegmentedName.h"

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(CompareSegmentedStrings, OrderTable) {
    // Each pair: the first sorts before the second.
    const std::vector<std::pair<const char*, const char*>> before = {
        {"PAGE2", "PAGE10"},
        {"A9B", "A10A"},
        {"PAGE10", "PAGE010"},
        {"PAGE010", "PAGE11"},
        {"10", "A"},
        {"A", "A1"},
        {"B", "a"},
        {"AB", "ABC"},
        {"", "A"},
        {"R1.2", "R1.10"},
        {"X 9", "X 10"},
        {"00", "000"},
    };
    for (const auto& [a, b] : before) {
        EXPECT_LT(btl::CompareSegmentedStrings(a, b), 0) << a << " < " << b;
        EXPECT_GT(btl::CompareSegmentedStrings(b, a), 0) << b << " > " << a;
    }
    for (const char* name : {"", "PAGE10", "A9B", "10"}) {
        EXPECT_EQ(btl::CompareSegmentedStrings(name, name), 0) << name;
    }
}

TEST(CompareSegmentedStrings, HugeDigitRunsStillGiveATotalOrder) {
    // Runs beyond 32 bits are not ordered by value, but comparing never misbehaves and two
    // different names never compare equal.
    const char* a = "N99999999999999999999";
    const char* b = "N99999999999999999998";
    EXPECT_NE(btl::CompareSegmentedStrings(a, b), 0);
    EXPECT_EQ(Sign(btl::CompareSegmentedStrings(a, b)), -Sign(btl::CompareSegmentedStrings(b, a)));
}

TEST(CompareSegmentedStrings, FunctorSortsContainers) {
    const btl::compareSegmentedStrings less;
    EXPECT_FALSE(less("PAGE1", "PAGE1"));
    EXPECT_TRUE(less("PAGE2", "PAGE10"));
    EXPECT_FALSE(less("PAGE10", "PAGE2"));

    const std::set<std::string, btl::compareSegmentedStrings> names = {
        "PAGE10", "PAGE2", "PAGE010", "page1", "PAGE1", "10", "PAGE"};
    const std::vector<std::string> expected = {"10",     "PAGE",    "PAGE1", "PAGE2",
                                               "PAGE10", "PAGE010", "page1"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
}

TEST(NameSegments, Splitting) {
    const char* name = "AB12c";
    const char* pos = name;
    btl::CNameSegment s = btl::GetNextSegment(pos);
    EXPECT_EQ(std::string(s.text, s.length), "AB");
    EXPECT_EQ(s.type, btl::SegmentText);
    s = btl::GetNextSegment(pos);
    EXPECT_EQ(std::string(s.text, s.length), "12");
    EXPECT_EQ(s.type, btl::SegmentNumber);
    s = btl::GetNextSegment(pos);
    EXPECT_EQ(std::string(s.text, s.length), "c");
    const char* end = pos;
    s = btl::GetNextSegment(pos);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.type, btl::SegmentText);
    EXPECT_EQ(pos, end);
    EXPECT_TRUE(btl::CNameSegment().IsEmpty());
}

TEST(ContainsUpperCasePattern, UpperCasesTheTextOnly) {
    EXPECT_TRUE(btl::ContainsUpperCasePattern("Hello world", "WORLD"));
    EXPECT_FALSE(btl::ContainsUpperCasePattern("Hello world", "world"));
    EXPECT_TRUE(btl::ContainsUpperCasePattern("abc", ""));
    EXPECT_FALSE(btl::ContainsUpperCasePattern("", "A"));
}

}  // namespace
