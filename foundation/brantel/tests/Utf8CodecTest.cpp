#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLUtf8.h"

namespace {

namespace u8 = btl::utf8;
constexpr size_t npos = std::string::npos;

const std::string kIdeo = "\xE4\xB8\x80";  // U+4E00, two columns

TEST(Utf8Width, ClassesAndColumns) {
    struct Case {
        int cp;
        btl::EEastAsianWidth width;
        size_t narrowColumns;
        size_t wideColumns;
    };
    const std::vector<Case> cases = {
        {'a', btl::EastAsianNarrow, 1, 1},        {0x4E00, btl::EastAsianWide, 2, 2},
        {0x00E9, btl::EastAsianAmbiguous, 1, 2},  {0x0300, btl::EastAsianAmbiguous, 1, 2},
        {0x3000, btl::EastAsianFullwidth, 2, 2},  {0xFF21, btl::EastAsianFullwidth, 2, 2},
        {0xFF61, btl::EastAsianHalfwidth, 1, 1},  {0x20A9, btl::EastAsianHalfwidth, 1, 1},
        {0x0100, btl::EastAsianNeutral, 1, 1},    {0x0000, btl::EastAsianNeutral, 1, 1},
        {0x9FC3, btl::EastAsianWide, 2, 2},       {0x9FC4, btl::EastAsianNeutral, 1, 1},
        {0x4DB6, btl::EastAsianNeutral, 1, 1},    {0x231A, btl::EastAsianNeutral, 1, 1},
        {0x2614, btl::EastAsianAmbiguous, 1, 2},  {0xAC00, btl::EastAsianWide, 2, 2},
        {0xE000, btl::EastAsianAmbiguous, 1, 2},  {0xFFFD, btl::EastAsianAmbiguous, 1, 2},
        {0x1F600, btl::EastAsianNeutral, 1, 1},   {0x20000, btl::EastAsianWide, 2, 2},
        {0x2FFFE, btl::EastAsianNeutral, 1, 1},   {0x3FFFD, btl::EastAsianWide, 2, 2},
        {0xE0100, btl::EastAsianAmbiguous, 1, 2}, {0xF0000, btl::EastAsianAmbiguous, 1, 2},
        {0xFFFFE, btl::EastAsianNeutral, 1, 1},   {0x10FFFD, btl::EastAsianAmbiguous, 1, 2},
        {0x110000, btl::EastAsianNeutral, 1, 1},  {0x7FFFFFFF, btl::EastAsianNeutral, 1, 1},
        {-1, btl::EastAsianInvalid, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(btl::GetCodePointWidth(c.cp), c.width) << std::hex << c.cp;
        EXPECT_EQ(btl::GetCodePointColumns(c.cp, false), c.narrowColumns) << std::hex << c.cp;
        EXPECT_EQ(btl::GetCodePointColumns(c.cp, true), c.wideColumns) << std::hex << c.cp;
        EXPECT_EQ(btl::IsFullWidth(c.cp, true), c.wideColumns == 2) << std::hex << c.cp;
    }
}

TEST(Utf8Codec, EncodeAndDecodeRoundTrip) {
    struct Case {
        int cp;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {0x00, std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x4E00, kIdeo},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string text = "x";
        u8::AppendCodePoint(text, c.cp);
        EXPECT_EQ(text, "x" + c.bytes) << std::hex << c.cp;
        EXPECT_EQ(u8::GetCodePoint(text, 1), c.cp) << std::hex << c.cp;
        size_t errors = 0;
        EXPECT_EQ(u8::NextUtf8Character(text, errors, 1), text.size()) << std::hex << c.cp;
        EXPECT_EQ(errors, 0u);
    }
    std::string text;
    EXPECT_THROW(u8::AppendCodePoint(text, -1), std::out_of_range);
}

TEST(Utf8Codec, InvalidForms) {
    for (const std::string bytes : {"\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\x80", "\xBF",
                                    "\xFE", "\xFF", "\xE4\xB8", "\xE4\x41\x80", "\xC3"}) {
        EXPECT_EQ(u8::GetCodePoint(bytes, 0), -1) << bytes.size();
    }
    EXPECT_EQ(u8::GetCodePoint("a", 1), -1);
    EXPECT_EQ(u8::GetCodePoint("a", 5), -1);
    EXPECT_TRUE(u8::IsStartByte(0x41));
    EXPECT_TRUE(u8::IsStartByte(0xC0));
    EXPECT_TRUE(u8::IsStartByte(0xFD));
    EXPECT_FALSE(u8::IsStartByte(0x80));
    EXPECT_FALSE(u8::IsStartByte(0xFE));
    EXPECT_TRUE(u8::IsSpaceCharacter(0x20));
    EXPECT_TRUE(u8::IsSpaceCharacter(0x3000));
    EXPECT_FALSE(u8::IsSpaceCharacter('\t'));
}

TEST(Utf8Codec, SteppingAndCounting) {
    size_t errors = 0;
    const std::string cut = "ab\xE4\xB8";
    EXPECT_EQ(u8::NextUtf8Character(cut, errors, 2), npos);
    EXPECT_EQ(errors, 1u);
    errors = 0;
    EXPECT_EQ(u8::NextUtf8Character("a\x80"
                                    "b",
                                    errors, 1),
              2u);
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(u8::NextUtf8Character("ab", errors, 2), npos);

    struct Case {
        std::string text;
        size_t characters;
        size_t stepErrors;
        size_t decodeErrors;
    };
    const std::vector<Case> cases = {
        {"", 0, 0, 0},
        {"abc", 3, 0, 0},
        {"a" + kIdeo + "b", 3, 0, 0},
        {"a\x80"
         "b",
         3, 1, 1},
        {cut, 2, 1, 0},
        {"\xC0\x80", 1, 0, 1},
        {"\xFF\xFE", 2, 2, 2},
    };
    for (const auto& c : cases) {
        size_t e = 99;
        EXPECT_EQ(u8::CountUtf8Characters(c.text, e, false), c.characters) << c.text;
        EXPECT_EQ(e, c.stepErrors) << c.text;
        EXPECT_EQ(u8::CountUtf8Characters(c.text, e, true), c.characters) << c.text;
        EXPECT_EQ(e, c.decodeErrors) << c.text;
    }
}

TEST(Utf8Codec, CharacterIndexOperations) {
    const std::string text = "a" + kIdeo + "b";
    struct Case {
        size_t start;
        size_t count;
        std::string with;
        std::string replaced;
        std::string substring;
    };
    for (const auto& c : std::vector<Case>{{1, 1, "XY", "aXYb", kIdeo},
                                           {0, 0, ">", ">" + text, ""},
                                           {3, 0, "!", text + "!", ""},
                                           {1, 99, "", "a", kIdeo + "b"},
                                           {2, 1, kIdeo, "a" + kIdeo + kIdeo, "b"}}) {
        std::string t = text;
        EXPECT_EQ(u8::Utf8Replace(t, c.start, c.count, c.with), c.replaced) << c.start;
        std::string out = "stale";
        EXPECT_EQ(u8::Utf8Substr(out, text, c.start, c.count), c.substring) << c.start;
    }
    std::string t = text;
    EXPECT_THROW(u8::Utf8Replace(t, 4, 0, "x"), std::out_of_range);
    EXPECT_EQ(t, text);
    std::string out = "stale";
    EXPECT_THROW(u8::Utf8Substr(out, text, 4, 1), std::out_of_range);

    struct ResizeCase {
        size_t characters;
        std::string result;
    };
    for (const auto& c :
         std::vector<ResizeCase>{{0, ""}, {2, "a" + kIdeo}, {3, text}, {5, text + ".."}}) {
        std::string r = text;
        EXPECT_EQ(u8::Utf8Resize(r, c.characters, '.'), c.result) << c.characters;
    }

    struct TruncateCase {
        std::string text;
        size_t limit;
        std::string result;
    };
    for (const auto& c : std::vector<TruncateCase>{{text, 0, ""},
                                                   {text, 1, "a"},
                                                   {text, 3, "a"},
                                                   {text, 4, "a" + kIdeo},
                                                   {text, 5, text},
                                                   {text, 50, text},
                                                   {"abcd\xE4\xB8", 5, "abcd\xE4\xB8"},
                                                   {"ab\xE4\xB8\x80\xE4", 4, "ab"}}) {
        std::string r = c.text;
        EXPECT_EQ(u8::Utf8ByteTruncate(r, c.limit), c.result) << c.limit;
    }
}

TEST(Utf8Codec, DebugDiagnosticsLeaveResultsAlone) {
    const int level = btl::GetLoggingLevel();
    btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
    size_t errors = 0;
    EXPECT_EQ(u8::CountUtf8Characters("a\x80"
                                      "b\xE4\xB8",
                                      errors, false),
              3u);
    EXPECT_EQ(errors, 2u);
    EXPECT_EQ(u8::CountUtf8Columns("ab\xC0\x80", false, false, 0), -1);
    btl::SetLoggingLevel(level);
}

}  // namespace
