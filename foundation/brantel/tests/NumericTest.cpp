#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLNumeric.h"

namespace {

struct NumericCase {
    const char* text;
    bool numeric;
};

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void ExpectNumeric(const std::vector<NumericCase>& cases, bool leading, bool trailing,
                   bool fraction) {
    for (const auto& c : cases) {
        EXPECT_EQ(btl::IsStringNumeric(c.text, leading, trailing, fraction), c.numeric)
            << "'" << c.text << "'";
        EXPECT_EQ(btl::IsStringNumeric(Widen(c.text), leading, trailing, fraction), c.numeric)
            << "wide '" << c.text << "'";
    }
}

TEST(IsStringNumeric, PlainNumbers) {
    ExpectNumeric({{"12", true},
                   {"-1.5", true},
                   {"+.5", true},
                   {"1e10", true},
                   {"1E-3", true},
                   {"5.", true},
                   {"e5", true},
                   {"1e+", true},
                   {"", false},
                   {"-", false},
                   {".", false},
                   {"1.2.3", false},
                   {"1e", false},
                   {"1e5e2", false},
                   {"1,5", false},
                   {"1 2", false},
                   {"1e5.2", false},
                   {"--1", false},
                   {"1/2", false}},
                  false, false, false);
}

TEST(IsStringNumeric, Fractions) {
    ExpectNumeric({{"1 1/2", true},
                   {"-3/4", true},
                   {"10/20", true},
                   {"12", true},
                   {"1.5 1/2", false},
                   {"1 /2", false},
                   {"1 1/", false},
                   {"1 1/2/3", false},
                   {"1  1/2", false},
                   {"1 ", false},
                   {"/2", false},
                   {"1x", false}},
                  false, false, true);
}

TEST(IsStringNumeric, Blanks) {
    EXPECT_FALSE(btl::IsStringNumeric(" 12 ", false, false, false));
    EXPECT_TRUE(btl::IsStringNumeric(" 12 ", true, true, false));
    EXPECT_FALSE(btl::IsStringNumeric(" 12 ", true, false, false));
    EXPECT_FALSE(btl::IsStringNumeric(" 12 ", false, true, false));
    EXPECT_TRUE(btl::IsStringNumeric("12  ", false, true, false));
    for (const bool leading : {false, true}) {
        for (const bool trailing : {false, true}) {
            for (const bool fraction : {false, true}) {
                EXPECT_FALSE(btl::IsStringNumeric("   ", leading, trailing, fraction));
            }
        }
    }
    // Only the space is blank.
    EXPECT_FALSE(btl::IsStringNumeric("\t12", true, true, false));
}

TEST(ConvertStringToDouble, Table) {
    struct Case {
        const char* text;
        bool fraction;
        double value;
    };
    const std::vector<Case> cases = {
        {"12abc", false, 12},
        {"12abc", true, 12},
        {"abc", false, 0},
        {"abc", true, 0},
        {" 1.5e3", false, 1500},
        {"\t\n-2.5", false, -2.5},
        {"1 1/2", false, 1},
        {"1 1/2", true, 1.5},
        {"-1 1/2", true, -1.5},
        {"3/4", true, 0.75},
        {"3/4", false, 3},
        {"1/0", true, 1},
        {" + 3 / 4 ", true, 0.75},
        {".5", false, 0.5},
        {"5.", false, 5},
        {"1e", false, 0},
        {"1.5.2", false, 1.5},
        {"", true, 0},
        {"- 1", false, 0},
        {"4294967296/2", true, 4294967296.0},
        {"1 4294967296/2", true, 1},
        {"inf", false, 0},
        {"nan", true, 0},
        {"1e5x", false, 1e5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(btl::ConvertStringToDouble(c.text, c.fraction), c.value)
            << "'" << c.text << "' fraction=" << c.fraction;
    }
}

TEST(NumberChecks, ValidNumbersSignsAndIntegers) {
    struct Case {
        const char* text;
        bool valid;
        bool signedValid;
        bool integer;
    };
    const std::vector<Case> cases = {
        {"", true, true, true},     {".", true, true, false},      {"12", true, true, true},
        {"1.5", true, true, false}, {"1.5.", false, false, false}, {"12a", false, false, false},
        {"-", false, false, false}, {"-5", false, true, false},    {"+.", false, true, false},
        {"5", true, true, true},    {"+-5", false, false, false},  {" 5", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        const std::u16string wide = Widen(text);
        EXPECT_EQ(btl::IsValidNumber(text.data(), text.size()), c.valid) << text;
        EXPECT_EQ(btl::IsValidSignedNumber(text.data(), text.size()), c.signedValid) << text;
        EXPECT_EQ(btl::IsInteger(text.data(), text.size()), c.integer) << text;
        EXPECT_EQ(btl::IsValidNumber(wide.data(), wide.size()), c.valid) << text;
        EXPECT_EQ(btl::IsValidSignedNumber(wide.data(), wide.size()), c.signedValid) << text;
        EXPECT_EQ(btl::IsInteger(wide.data(), wide.size()), c.integer) << text;
    }
    // Only the given length counts.
    EXPECT_TRUE(btl::IsInteger("12a", 2));
}

}  // namespace
