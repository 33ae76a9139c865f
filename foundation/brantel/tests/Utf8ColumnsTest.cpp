#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLException.h"
#include "Brantel/BTLUtf8.h"

namespace {

namespace u8 = btl::utf8;

const std::string kIdeo = "\xE4\xB8\x80";       // U+4E00, two columns
const std::string kIdeo2 = "\xE4\xBA\x8C";      // U+4E8C, two columns
const std::string kEAcute = "\xC3\xA9";         // U+00E9, Ambiguous
const std::string kIdeoSpace = "\xE3\x80\x80";  // U+3000, a two-column blank

TEST(Utf8Columns, NextCodePointAndAttributeCodes) {
    size_t position = 0;
    size_t columns = 0;
    EXPECT_EQ(u8::GetNextCodePoint("_rx", position, columns, false, true), 0x4000072);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(columns, 1u);
    position = 0;
    columns = 0;
    EXPECT_EQ(u8::GetNextCodePoint("_rx", position, columns, false, false), '_');
    EXPECT_EQ(position, 1u);
    position = 0;
    EXPECT_EQ(u8::GetNextCodePoint("_x", position, columns, false, true), '_');
    EXPECT_EQ(position, 1u);

    const std::string bad = "a\xFF";
    position = 1;
    columns = 7;
    EXPECT_THROW(u8::GetNextCodePoint(bad, position, columns, false, false),
                 btl::utf8::BTLCodePointException);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(columns, 7u);
    position = 2;
    EXPECT_EQ(u8::GetNextCodePoint(bad, position, columns, false, false), -1);
    EXPECT_EQ(position, 2u);
}

TEST(Utf8Columns, Counting) {
    struct Case {
        std::string text;
        bool ambiguousWide;
        bool attributeCodes;
        int columns;
    };
    const std::vector<Case> cases = {
        {"abc", false, false, 3},      {kIdeo, false, false, 2},
        {kEAcute, false, false, 1},    {kEAcute, true, false, 2},
        {"\xCC\x80", false, false, 1}, {"_r", false, false, 2},
        {"_r", false, true, 1},        {"_w_t_p_u_x", false, true, 6},
        {"ab\xFF", false, false, -1},  {"a" + kIdeo + "b", false, false, 4},
        {"", false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u8::CountUtf8Columns(c.text, c.ambiguousWide, c.attributeCodes, 0), c.columns)
            << c.text;
    }
    EXPECT_EQ(u8::CountUtf8Columns("a" + kIdeo, false, false, 1), 2);

    std::string text =
        "ab\xFF"
        "cd";
    EXPECT_EQ(u8::CountValidUtf8Columns(text, false, false, 0), 2u);
    EXPECT_EQ(text, "ab");
    text = "a" + kIdeo;
    EXPECT_EQ(u8::CountValidUtf8Columns(text, false, false, 0), 3u);
    EXPECT_EQ(text, "a" + kIdeo);
}

TEST(Utf8Columns, SubstringTable) {
    struct Case {
        std::string text;
        size_t start;
        size_t count;
        std::string result;
    };
    const std::string two = kIdeo + kIdeo2;
    const std::vector<Case> cases = {
        {two, 1, 2, ".."},
        {two, 0, 2, kIdeo},
        {two, 0, 3, kIdeo + "."},
        {two, 1, 3, "." + kIdeo2},
        {two, 2, 9, kIdeo2},
        {two, 4, 3, ""},
        {two, 1, 0, ""},
        {"abcdef", 1, 3, "bcd"},
        {"abc", 1, 5, "bc"},
        {"abc", 5, 1, ""},
        {"_rab", 1, 1, "a"},
        {"ab\xFF"
         "cd",
         1, 3, "b"},
        {"ab\xFF"
         "cd",
         3, 1, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        const bool attributes = c.text.rfind("_r", 0) == 0;
        EXPECT_EQ(u8::Utf8SubstrColumns(out, c.text, c.start, c.count, false, attributes, '.'),
                  c.result)
            << c.start << "+" << c.count;
    }
}

TEST(Utf8Columns, UpdateTable) {
    struct Case {
        std::string text;
        size_t start;
        size_t count;
        std::string with;
        std::string result;
    };
    const std::string two = kIdeo + kIdeo2;
    const std::vector<Case> cases = {
        {"abcdef", 2, 2, "XY", "abXYef"},
        {"abcdef", 0, 0, ">", ">abcdef"},
        {"abcdef", 4, 9, "XY", "abcdXY"},
        {"ab", 4, 1, "X", "ab..X"},
        {"ab", 2, 1, "X", "abX"},
        {two, 1, 2, "XY", ".XY."},
        {two, 1, 0, "", ".." + kIdeo2},
        {two, 1, 1, "X", ".X" + kIdeo2},
        {two, 0, 2, "XY", "XY" + kIdeo2},
        {two, 3, 1, "X", kIdeo + ".X"},
        {kIdeo, 1, 5, "X", ".X"},
        {"ab\xFF"
         "cd",
         4, 1, "X", "ab..X"},
        {"ab\xFF"
         "cd",
         1, 5, "X", "aX"},
        {"a" + kEAcute + "b", 2, 1, "X", "a.Xb"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        const bool ambiguousWide = c.text.find(kEAcute) != std::string::npos;
        EXPECT_EQ(u8::Utf8UpdateColumns(text, c.start, c.count, c.with, ambiguousWide, false, '.'),
                  c.result)
            << c.start << "+" << c.count;
    }
}

TEST(Utf8Columns, ResizeTable) {
    struct Case {
        std::string text;
        size_t columns;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"ab", 4, "ab.."},
        {kIdeo + kIdeo + kIdeo, 3, kIdeo + "."},
        {kIdeo + kIdeo, 4, kIdeo + kIdeo},
        {"abcdef", 3, "abc"},
        {"", 2, ".."},
        {"abc", 0, ""},
        {kIdeo, 1, "."},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        u8::Utf8ResizeColumns(text, c.columns, false, false, '.');
        EXPECT_EQ(text, c.result) << c.columns;
        EXPECT_EQ(u8::CountUtf8Columns(text, false, false, 0), static_cast<int>(c.columns));
    }
}

TEST(Utf8Columns, OverlayTable) {
    struct Case {
        std::string over;
        std::string text;
        bool overlaid;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"  XY", "abcdef", true, "abXYef"},
        {"X Y", "abc", true, "XbY"},
        {" XYZ", "abc", true, "aXY"},
        {" X", "a" + kIdeo + "b", true, "aX b"},
        {"  X", "a" + kIdeo + "b", true, "a Xb"},
        {"   X", "a" + kIdeo + kIdeo + "b", true, "a" + kIdeo + "X b"},
        {kIdeo, "a", true, " "},
        {kIdeo, "ab", true, kIdeo},
        {" " + kIdeo, "abc", true, "a" + kIdeo},
        {" " + kIdeo, "ab", true, "a "},
        {kIdeoSpace + "X", "abcd", true, "abXd"},
        {"    ", "abcdef", false, ""},
        {"", "abc", false, ""},
        {"X", "", false, ""},
        {"  X", "ab", false, ""},
        {"     X", "ab", false, ""},
        {"X\xFF", "abc", false, ""},
        {" X",
         "a\xFF"
         "c",
         false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(u8::Utf8OverlayStaticColumns(c.over, c.text, out, false, false), c.overlaid)
            << "'" << c.over << "' over '" << c.text << "'";
        EXPECT_EQ(out, c.overlaid ? c.result : "untouched")
            << "'" << c.over << "' over '" << c.text << "'";
    }
}

TEST(Utf8Columns, FlattenTable) {
    struct Case {
        std::string text;
        bool ambiguousWide;
        bool attributeCodes;
        bool flattened;
        std::string result;
    };
    const std::string longAscii(40, 'a');
    const std::vector<Case> cases = {
        {"a" + kIdeo + "b", false, false, true, "a??b"},
        {"abc", false, false, false, ""},
        {"", false, false, false, ""},
        {longAscii, false, false, false, ""},
        {longAscii + kEAcute + "z", false, false, true, longAscii + "?z"},
        {longAscii + kEAcute + "z", true, false, true, longAscii + "??z"},
        {"a_rb", false, true, true, "a?b"},
        {"a_rb", false, false, false, ""},
        {"a" + kIdeo +
             "\xFF"
             "z",
         false, false, true, "a??"},
        {"ab\xFF"
         "c",
         false, true, true, "ab"},
        {kIdeo + kIdeo2 + "x" + kEAcute, false, false, true, "????x?"},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(u8::Utf8FlattenColumns(c.text, out, c.ambiguousWide, c.attributeCodes, '?'),
                  c.flattened)
            << c.text;
        EXPECT_EQ(out, c.flattened ? c.result : "untouched") << c.text;
    }
}

}  // namespace
