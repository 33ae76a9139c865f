#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLRangeParser.h"

namespace {

struct Result {
    bool ok;
    std::vector<std::string> names;
};

Result Expand(const char* text, const char* prefix = nullptr, const char* suffix = nullptr) {
    btl::BTLRangeParser parser(text, prefix, suffix);
    Result r;
    r.ok = parser.Generate();
    r.names.assign(parser.GetBegin(), parser.GetEnd());
    return r;
}

using Names = std::vector<std::string>;

TEST(RangeParser, ExpansionTable) {
    struct Case {
        const char* text;
        bool ok;
        Names names;
    };
    const std::vector<Case> cases = {
        {"PAGE8-10", true, {"PAGE8", "PAGE9", "PAGE10"}},
        {"PAGE08-10", true, {"PAGE08", "PAGE09", "PAGE10"}},
        {"PAGE01-3", true, {"PAGE01", "PAGE02", "PAGE03"}},
        {"001-3", true, {"001", "002", "003"}},
        {"A1-B3", true, {"A1", "A2", "A3", "B1", "B2", "B3"}},
        {"AA-BC", true, {"AA", "AB", "AC", "BA", "BB", "BC"}},
        {"X.1-X.3", true, {"X.1", "X.2", "X.3"}},
        {"PAGE01-20,PAGE30", true, {}},
        {"", true, {""}},
        {"A1-", true, {"A1"}},
        {"A,,B", true, {"A", "", "B"}},
        {"AB-BA", true, {}},
        {"5-5", true, {"5"}},
        {"X.1-Y", false, {}},
        {"10-8", false, {}},
        {"A-1", false, {}},
        {"1-2-3", false, {}},
        {"AB1-1C", false, {}},
        {"-5", false, {}},
        {"A-BC", false, {}},
        {"X.1-X:3", false, {}},
        {"A,1-2-3,B", false, {"A"}},
    };
    for (const auto& c : cases) {
        const Result r = Expand(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        if (std::string(c.text) == "PAGE01-20,PAGE30") {
            ASSERT_EQ(r.names.size(), 21u);
            EXPECT_EQ(r.names.front(), "PAGE01");
            EXPECT_EQ(r.names[19], "PAGE20");
            EXPECT_EQ(r.names.back(), "PAGE30");
        } else {
            EXPECT_EQ(r.names, c.names) << c.text;
        }
    }
}

TEST(RangeParser, PrefixAndSuffixWrapEveryName) {
    EXPECT_EQ(Expand("A,B", "P_", "_S").names, (Names{"P_A_S", "P_B_S"}));
    EXPECT_EQ(Expand("", "P_", "_S").names, (Names{"P__S"}));
    EXPECT_EQ(Expand("R1-2", "<", nullptr).names, (Names{"<R1", "<R2"}));
}

TEST(RangeParser, SecondGenerateAppendsAgainAndCopiesAreIndependent) {
    btl::BTLRangeParser parser("A1-2");
    ASSERT_TRUE(parser.Generate());
    btl::BTLRangeParser copy = parser;
    ASSERT_TRUE(parser.Generate());
    EXPECT_EQ(Names(parser.GetBegin(), parser.GetEnd()), (Names{"A1", "A2", "A1", "A2"}));
    EXPECT_EQ(Names(copy.GetBegin(), copy.GetEnd()), (Names{"A1", "A2"}));
}

TEST(RangeParser, PartialNamesOnceAThousandExist) {
    const Result big = Expand("1-5000");
    EXPECT_TRUE(big.ok);
    EXPECT_EQ(big.names.size(), 5000u);

    const Result r = Expand("A1-Z2000");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.names.size(), 2025u);
    EXPECT_EQ(r.names.front(), "A1");
    EXPECT_EQ(r.names[1999], "A2000");
    EXPECT_EQ(r.names[2000], "B");
    EXPECT_EQ(r.names.back(), "Z");

    // With 1000 names made, a later item contributes only its fixed beginning.
    const Result later = Expand("1-1000,ROW1-5", "p");
    ASSERT_TRUE(later.ok);
    ASSERT_EQ(later.names.size(), 1001u);
    EXPECT_EQ(later.names.back(), "pROW");
}

TEST(RangeParser, RefusesRangesBeyondTheCap) {
    // Without the cap these would make billions of names.
    for (const char* text : {"A1-A999999999", "1-2147483647", "N1X-N999999999X", "1-99999999999"}) {
        const Result r = Expand(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_LE(r.names.size(), btl::BTLRangeParser::kMaxGeneratedNames) << text;
    }
    // Nested ranges whose product exceeds the cap stop at the cap.
    const Result nested = Expand("1.1-99999.9");
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.names.size(), btl::BTLRangeParser::kMaxGeneratedNames);

    // A range up to the cap itself is still made.
    const Result atCap = Expand("1-100000");
    EXPECT_TRUE(atCap.ok);
    EXPECT_EQ(atCap.names.size(), btl::BTLRangeParser::kMaxGeneratedNames);

    // Letter ranges that complete nothing end at once however wide the other levels are.
    EXPECT_TRUE(Expand("A1B1CZ-Z99999Z99999ZA").ok);
    EXPECT_TRUE(Expand("AAAAAAAAAAAAZ-ZZZZZZZZZZZZA").names.empty());
}

TEST(RangeParser, LongTextsStayWithinTheByteCapAndTheStack) {
    const auto repeat = [](const std::string& part, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i) text += part;
        return text;
    };
    const size_t cap = btl::BTLRangeParser::kMaxGeneratedBytes;
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        size_t names;  // 0: not checked
    } cases[] = {
        // 20 KB that once made 2 GB of names.
        {"wide letter range", repeat("A", 10000) + "-" + repeat("Z", 10000), false, 0},
        // 200 KB that once took one stack frame per character.
        {"long letter token", repeat("A", 100000) + "-" + repeat("A", 100000), true, 1},
        {"many levels", repeat("A1", 50000) + "-" + repeat("A1", 50000), true, 1},
        {"many levels that range", "X." + repeat("A1", 30000) + "-" + repeat("B2", 30000), false,
         0},
    };
    for (const auto& c : cases) {
        const Result r = Expand(c.text.c_str());
        EXPECT_EQ(r.ok, c.ok) << c.what;
        size_t bytes = 0;
        for (const std::string& name : r.names) bytes += name.size();
        EXPECT_LE(bytes, cap) << c.what;
        if (c.names != 0) {
            EXPECT_EQ(r.names.size(), c.names) << c.what;
        }
    }
    // The cap counts prefix and suffix as well.
    const std::string wrap(cap / 4, 'p');
    const Result wrapped = Expand("1-5", wrap.c_str(), nullptr);
    EXPECT_FALSE(wrapped.ok);
    EXPECT_EQ(wrapped.names.size(), 3u);
}

TEST(RangeParser, HighBytesAreOtherCharacters) {
    EXPECT_EQ(Expand("\xC3\xA9"
                     "1-\xC3\xA9"
                     "2")
                  .names,
              (Names{"\xC3\xA9"
                     "1",
                     "\xC3\xA9"
                     "2"}));
    EXPECT_FALSE(Expand("\xC3\xA9"
                        "1-A2")
                     .ok);
}

}  // namespace
