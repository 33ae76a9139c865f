// Number formats: parsing into pads and laying number texts out, plus the digit-text
// operations (rounding, decimal shifts, scientific notation).

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <string>
#include <vector>

#include "format/FormatParsers.h"
#include "format/NumberText.h"

using nvldata::format::NumberFormat;

namespace {

NumberFormat Parsed(const std::string& format) {
    NumberFormat nf;
    EXPECT_TRUE(nvldata::format::ParseNumberFormat(format, nf)) << format;
    return nf;
}

std::string Lay(const std::string& format, const std::string& number) {
    const NumberFormat nf = Parsed(format);
    std::string text = number;
    std::string work;
    nvldata::format::ApplyNumberLayout(nf, text, work);
    return text;
}

using Strings = std::vector<std::string>;

TEST(FormatNumberParse, PadsOfTheDocumentedFormats) {
    const NumberFormat grouped = Parsed("#,##0.00");
    EXPECT_EQ(grouped.m_integerPlaces, 4u);
    EXPECT_EQ(grouped.m_decimalLength, 3u);
    EXPECT_TRUE(grouped.m_grouping);
    EXPECT_EQ(grouped.m_integerPads, (Strings{"0", "", "", ""}));
    EXPECT_EQ(grouped.m_decimalPads, (Strings{".00", "00", "0"}));

    EXPECT_EQ(Parsed("0000").m_integerPads, (Strings{"0000", "000", "00", "0"}));
    EXPECT_EQ(Parsed("0,000").m_integerPads, (Strings{"0,000", "0,00", "0,0", "0,"}));

    const NumberFormat dollars = Parsed("$#,##0");
    EXPECT_EQ(dollars.m_prefix, "$");
    EXPECT_EQ(dollars.m_integerPads, (Strings{"$0", "$", "$", "$"}));

    const NumberFormat euros = Parsed("0.00 'EUR'");
    EXPECT_EQ(euros.m_suffix, " EUR");
    EXPECT_EQ(euros.m_decimalPads, (Strings{".00 EUR", "00 EUR", "0 EUR"}));

    const NumberFormat stars = Parsed("0*");
    EXPECT_EQ(stars.m_starCount, 1u);
    EXPECT_EQ(stars.m_integerPlaces, 2u);

    // A "," first or after the point does not group.
    EXPECT_FALSE(Parsed(",000").m_grouping);
    EXPECT_FALSE(Parsed("0.0,0").m_grouping);
    // No separator directly after a "?" place.
    EXPECT_EQ(Parsed("?,??0").m_integerPads, (Strings{"   0", "   ", "  ", " "}));
}

TEST(FormatNumberParse, LiteralRules) {
    struct Case {
        const char* format;
        bool ok;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {"", true, "", ""},
        {"$", true, "$", ""},
        {"\"Total: \"0", true, "Total: ", ""},
        {"'0#'0", true, "0#", ""},  // placeholders are text inside prefix quotes
        {"\\E0", true, "E", ""},    // an escaped character is literal
        {"\xe2\x82\xac 0.00", true, "\xe2\x82\xac ", ""},  // UTF-8 stands unquoted
        {"0 \\0", true, "", " 0"},           // an escaped placeholder is no placeholder
        {"0.00 \"open", true, "", " open"},  // a quote may stay open in the suffix
        {"\"open 0", false, "", ""},         // ... but not in the prefix
        {"000' '000", false, "", ""},        // placeholders in the suffix
        {"0 '0'", false, "", ""},
        {"0.00 EUR", false, "", ""},  // E is not a literal character
        {"dd", false, "", ""},
    };
    for (const Case& c : cases) {
        NumberFormat nf;
        ASSERT_EQ(nvldata::format::ParseNumberFormat(c.format, nf), c.ok) << c.format;
        if (!c.ok) continue;
        EXPECT_EQ(nf.m_prefix, c.prefix) << c.format;
        EXPECT_EQ(nf.m_suffix, c.suffix) << c.format;
    }
}

TEST(FormatNumberApply, LaysNumbersOut) {
    struct Case {
        const char* format;
        const char* number;
        const char* expected;
    };
    const Case cases[] = {
        {"#,##0.00", "1234.5", "1,234.50"},
        {"#,##0.00", "0.5", "0.50"},
        {"#,##0.00", "-1234567.891", "-1,234,567.89"},
        {"#,##0.00", "999.995", "1,000.00"},
        {"#,##0.00", "0", "0.00"},
        {"#,##0.00", "12", "12.00"},
        {"0", "0.4", "0"},
        {"0", "0.5", "1"},
        {"0", "9.5", "10"},
        {"0*", "1234.56", "1230"},
        {"0*", "1235", "1240"},
        {"0**", "99950", "100000"},
        {"0.00", "0.005", "0.01"},
        {"0.00", "0.004", "0.00"},
        {"0.00", "-0.001", "-0.00"},
        {"0.00", "1.995", "2.00"},
        {"#.##", "5", "5."},
        {"#.##", "0.5", ".5"},
        {"#,##0", "123456789", "123,456,789"},
        {"#,##0", "1234", "1,234"},
        {"#,##0", "123", "123"},
        {"0000", "12", "0012"},
        {"0000", "007", "0007"},
        {"??0", "5", "  5"},
        {"0.0?", "1.5", "1.5 "},
        {"0,000", "5", "0,005"},
        {"0,000", "12", "0,012"},
        {"0,000", "123", "0,123"},
        {"0,000", "1234", "1,234"},
        {"$#,##0", "1234", "$1,234"},
        {"$#,##0", "5", "$5"},
        {"0.00 'EUR'", "1.5", "1.50 EUR"},
        {"(0.00)", "-2", "-(2.00)"},
        {"$", "5", "$"},
        {"$", "-5", "-$"},
        {"", "5", ""},
        {"", "-5", "-"},
        {"0.00", "", ""},
        {"0", ".", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lay(c.format, c.number), c.expected) << c.format << " with " << c.number;
    }
}

TEST(FormatNumberApply, OddTextStaysInsideItsBuffer) {
    // Text that is not a plain number is laid out as if it were digits; nothing may read or
    // write outside it.
    const char* formats[] = {"#,##0.00", "0*", "0***", "??0.0?", "", "#.##"};
    const char* texts[] = {"-", ".", "-.", ".5", "-.5", "abc", "1.2.3", "--1", "99.99.9", "0000"};
    for (const char* f : formats) {
        for (const char* t : texts) Lay(f, t);
    }
    EXPECT_EQ(Lay("0*", ".5"), "00");
}

TEST(FormatNumberText, Rounding) {
    struct Case {
        const char* text;
        std::uint64_t position;
        const char* expected;
        bool grew;
    };
    const Case cases[] = {
        {"199", 2, "200", false},     {"999", 2, "1000", true}, {"9.99", 3, "10.00", true},
        {"1,999", 4, "2,000", false}, {"12", 0, "22", false},   {"12", 5, "12", false},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(nvldata::format::DoRoundingHelper(text, c.position), c.grew) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
    std::string text = "45";
    EXPECT_FALSE(nvldata::format::DoRounding(text, '4', -2));
    EXPECT_EQ(text, "45");
    EXPECT_FALSE(nvldata::format::DoRounding(text, '5', -2));
    EXPECT_EQ(text, "46");
    EXPECT_TRUE(nvldata::format::DoRounding(text, '9', -1));
    EXPECT_EQ(text, "146");
}

TEST(FormatNumberText, ShiftDecimal) {
    struct Case {
        const char* text;
        int shift;
        const char* expected;
    };
    const Case cases[] = {
        {"1.25", 3, "1250"},     {"1.25", 1, "12.5"},     {"5", -2, "0.05"},
        {"-5", -1, "-0.5"},      {"123", -1, "12.3"},     {"1.5", -1, "0.15"},
        {"1.5", -3, "0.0015"},   {"7", 2, "700"},         {"1.5e3", 0, "1500"},
        {"2.5E-3", 0, "0.0025"}, {"1,234", 0, "1234"},    {" $-12.5 ", 0, "-12.5"},
        {"1.5e2", -1, "15"},     {"-1.5e-1", 0, "-0.15"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_TRUE(nvldata::format::ShiftDecimal(text, c.shift, false)) << c.text;
        EXPECT_EQ(text, c.expected) << c.text << " by " << c.shift;
    }
    std::string text = "1.5";
    EXPECT_FALSE(nvldata::format::ShiftDecimal(text, 100, false));
    EXPECT_FALSE(nvldata::format::ShiftDecimal(text, -100, false));
    EXPECT_EQ(text, "1.5");

    // Non-ASCII characters are dropped whole with UTF-8 stepping.
    text =
        "\xe2\x82\xac"
        "1.5e1";
    EXPECT_TRUE(nvldata::format::ShiftDecimal(text, 0, true));
    EXPECT_EQ(text, "15");

    // A huge exponent is refused rather than written out; a broken one throws.
    text = "1e5000";
    EXPECT_FALSE(nvldata::format::ShiftDecimal(text, 0, false));
    EXPECT_EQ(text, "1e5000");
    text = "1e99999999999";
    EXPECT_THROW(nvldata::format::ShiftDecimal(text, 0, false), boost::bad_lexical_cast);
    EXPECT_EQ(text, "1e99999999999");
    text = "1e-";
    EXPECT_THROW(nvldata::format::ShiftDecimal(text, 0, false), boost::bad_lexical_cast);
}

TEST(FormatNumberText, SplitExponent) {
    std::string text = "-1.2.3e+4e5";
    std::string exponent;
    nvldata::format::SplitExponent(text, exponent, false);
    EXPECT_EQ(text, "-1.23");
    EXPECT_EQ(exponent, "4");
    text = "e5";  // an "e" before any digit is ignored
    nvldata::format::SplitExponent(text, exponent, false);
    EXPECT_EQ(text, "5");
    EXPECT_EQ(exponent, "");
}

TEST(FormatNumberText, ScientificNotation) {
    struct Case {
        const char* text;
        std::uint64_t width;
        const char* expected;
    };
    const Case cases[] = {
        {"123456789", 6, "1.23e8"},
        {"0.000123456", 8, "1.235e-4"},
        {"-98765", 7, "-9.88e4"},
        {"99.96", 5, "1.0e2"},
        {"12345", 3, "###"},
        {"1234.5", 20, "1.2345e3"},
        {"0.00123", 10, "1.23e-3"},
        {"500", 10, "5.0e2"},
        {"7", 10, "7.0"},
        {"+42", 10, "4.2e1"},
        {"9999999999", 6, "1.0e10"},
        {"9999999999", 5, "#####"},
        {"-5", 3, "###"},
        {"9.96", 3, "10."},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        nvldata::format::ReapplyScientificNotation(text, c.width);
        EXPECT_EQ(text, c.expected) << c.text << " in " << c.width;
    }
}

TEST(FormatNumberText, ScientificNotationNeverExceedsTheWidth) {
    const char* texts[] = {
        "123456789", "-99999.9999", "0.000999999", "9999999999.5", "0.000",
        "",          "-",           "1",           "-0.5",         "99999999999999999999"};
    for (const char* t : texts) {
        for (std::uint64_t width = 0; width <= 16; ++width) {
            std::string text = t;
            nvldata::format::ReapplyScientificNotation(text, width);
            EXPECT_LE(text.size(), width) << t << " in " << width << " gave " << text;
        }
    }
}

}  // namespace
