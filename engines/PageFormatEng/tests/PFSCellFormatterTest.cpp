// The cell formatter, case by case, and how formatted text lands in a page image.

#include <PLXPageFormatEngine/PFSPageImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "PFSCellFormatter.h"

namespace {

struct Case {
    const char* value;
    int length;
    int truncRule;
    int truncLen;
    int justRule;
    int strip;
    int dp;
    const char* expected;
};

std::string Format(const Case& c) {
    std::string out;
    const CPFSFormatDef fmt(0, 0, 0, c.length, c.truncRule, c.truncLen, c.justRule, c.strip, c.dp);
    pfs_detail::FormatCellValue(c.value, std::char_traits<char>::length(c.value), fmt, out);
    return out;
}

TEST(PFSCellFormatter, FormatsByTheCellsRules) {
    const Case cases[] = {
        // justification to 7
        {"ab", 7, 0, 0, 0, 0, -2, "ab     "},
        {"ab", 7, 0, 0, 1, 0, -2, "  ab   "},
        {"ab", 7, 0, 0, 2, 0, -2, "     ab"},
        {"ab", 7, 0, 0, 9, 0, 102, "<ID ab>"},
        // truncation
        {"ABCDE", 5, 2, 3, 0, 0, -2, "CDE  "},
        {"ABCDE", 5, 1, 3, 0, 0, -2, "ABC  "},
        {"ABCDEFGH", 4, 0, 0, 0, 0, -2, "ABCD"},
        {"ABCDEFGH", 4, 7, 0, 0, 0, -2, "ABCDEFGH"},
        // identifiers
        {"XYZ", 10, 0, 0, 0, 0, 102, "<ID XYZ>  "},
        {"   ", 10, 0, 0, 0, 0, 102, "          "},
        {"ABCDEFGHIJ", 10, 0, 0, 0, 0, 102, "<ID ABCDE>"},
        // numbers
        {"0.125", 4, 0, 0, 0, 0, 2, "0.13"},
        {"-0.125", 5, 0, 0, 0, 0, 2, "-0.13"},
        {"-0.001", 4, 0, 0, 0, 0, 2, "0.00"},
        {"7", 4, 0, 0, 0, 0, 2, "7.00"},
        {"+5", 4, 0, 0, 0, 0, 2, "5.00"},
        {"abc", 4, 0, 0, 0, 0, 2, "abc "},
        // a text without a leading number is not shown as zero
        {"NA", 4, 0, 0, 0, 0, 2, "NA  "},
        {" 1.5", 4, 0, 0, 0, 0, 1, "1.5 "},
        {"12.7", 2, 0, 0, 0, 0, 0, "12"},
        {".5", 1, 0, 0, 0, 0, 0, "5"},
        {"2.5", 1, 0, 0, 0, 0, 101, "3"},
        {"-2.5", 2, 0, 0, 0, 0, 101, "-3"},
        {"1.23456789", 12, 0, 0, 2, 0, 9, " 1.234567890"},
        {" 1.5 ", 6, 0, 0, 2, 1, 1, "   1.5"},
        // blanks
        {"  x  ", 5, 0, 0, 0, 1, -2, "  x  "},
        {"  x  ", 5, 0, 0, 2, 1, 4, "    x"},
        // dates
        {"17 DEC 2026", 9, 0, 0, 0, 1, -5, "17-Dec-26"},
        {"dec 5 2026", 6, 0, 0, 0, 1, -6, "Dec-26"},
        {"5 Mar 24", 5, 0, 0, 0, 1, -8, "05/03"},
        {"no date", 7, 0, 0, 0, 1, -3, "no date"},
        {"31 FEB 2026", 11, 0, 0, 0, 1, -4, "31 FEB 2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c), c.expected) << "value [" << c.value << "] dp " << c.dp;
    }
}

TEST(PFSCellFormatter, HugeNumbersAreFormattedInFullAndCutToTheCell) {
    const std::string digits(200, '9');
    std::string out;
    const CPFSFormatDef wide(0, 0, 0, 1000, 7, 0, 0, 0, 2);
    pfs_detail::FormatCellValue(digits.data(), digits.size(), wide, out);
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(out.find('.'), 200u);
    EXPECT_EQ(out.substr(200, 4), ".00 ");

    CPFSPageImage page("P", 1, 10, 0);
    page.ApplyUpdate(qz::QZString(digits.c_str()), CPFSFormatDef(0, 0, 2, 6, 0, 0, 0, 0, 2));
    qz::QZString row;
    page.GetRow(0, &row, nullptr);
    EXPECT_STREQ(row, "  999999  ");

    // Too many digits for a double: the text is not turned into "inf".
    const std::string tooMany(400, '9');
    const CPFSFormatDef cell(0, 0, 0, 5, 0, 0, 0, 0, 2);
    pfs_detail::FormatCellValue(tooMany.data(), tooMany.size(), cell, out);
    EXPECT_EQ(out, "99999");
}

// The rounded number text equals "%.<dp>f" of the rounded value, whatever path prints it.
TEST(PFSCellFormatter, RoundedNumbersMatchPrintfOfTheRoundedValue) {
    std::mt19937_64 random(20261217);
    std::string out;
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        const int dp = 1 + static_cast<int>(random() % 20);
        const int digits = 1 + static_cast<int>(random() % 18);
        const double x = std::ldexp(static_cast<double>(random() % (uint64_t{1} << 52)), -52) *
                         std::pow(10.0, static_cast<int>(random() % 19) - 3) *
                         ((random() & 1) != 0 ? -1 : 1);
        std::snprintf(text, sizeof text, "%.*f", digits, x);
        const double v = std::atof(text);
        const double p = std::pow(10.0, dp);
        const double r = (v >= 0 ? std::floor(v * p + 0.5) / p : std::ceil(v * p - 0.5) / p) + 0.0;
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*f", dp, r);
        const CPFSFormatDef fmt(0, 0, 0, 0, 7, 0, 9, 0, dp);
        pfs_detail::FormatCellValue(text, std::strlen(text), fmt, out);
        ASSERT_EQ(out, expected) << text << " dp " << dp;
    }
}

TEST(PFSCellFormatter, NumericTextRule) {
    struct {
        const char* text;
        bool numeric;
    } const cases[] = {{"", false},   {"5", true},  {"a", false},   {"-.5", true},
                       {"-a", false}, {".5", true}, {"..", false},  {"1.2.3", true},
                       {"1a", false}, {"+5", true}, {"abc", false}, {"12e3", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(pfs_detail::IsNumericText(c.text, std::char_traits<char>::length(c.text)),
                  c.numeric)
            << c.text;
    }
}

}  // namespace
