#include <gtest/gtest.h>

#include <string>

#include "QutexLib/QutexConversion.h"
#include "QutexTestSupport.h"

using namespace qutexlib;
using qutextest::Bytes;

namespace {

struct DecodeResult {
    bool ok;
    std::u16string text;
    uint16_t hint;
    bool replaced;
};

DecodeResult Decode(const std::string& in, char16_t replacement = c_DefaultReplacementWideChar) {
    DecodeResult r{false, u"untouched", 0xBEEF, false};
    r.ok = ConvertQUTEXtoUCS2(in, r.text, r.hint, r.replaced, replacement);
    return r;
}

TEST(QutexDecode, ByteExamplesGiveTextAndLanguageHint) {
    struct Case {
        std::string in;
        std::u16string text;
        uint16_t hint;
    } cases[] = {
        {Bytes({0x41, 0x1B, 0x6F, 0x24, 0x22, 0x0F, 0x42}), u"A\u3042B", 17},
        {Bytes({0x1B, 0x24, 0x2A, 0x35, 0x1B, 0x7D, 0xC4, 0xA1}), u"\u4E00", 1028},
        // Japanese and Chinese characters in one text: no single language.
        {Bytes({0x1B, 0x6F, 0x24, 0x22, 0x1B, 0x24, 0x2A, 0x35, 0x1B, 0x7D, 0xC4, 0xA1}),
         u"\u3042\u4E00", 0},
        {"plain ASCII", u"plain ASCII", 0},
        // Latin-set bytes in GR need no escape sequence.
        {Bytes({0x63, 0x61, 0x66, 0xE9}), u"caf\u00E9", 0},
        {Bytes({0xD7, 0xF7, 0xFD, 0xA8}), u"\u0152\u0153\u00FF\u00A4", 0},
        // Half-width katakana through SS2.
        {Bytes({0x8E, 0x31}), u"\uFF71", 17},
        // JIS X 0201 Roman in G3: 0x5C is the yen sign, 0x7E the overline.
        {Bytes({0x1B, 0x2B, 0x33, 0x1B, 0x6F, 0x5C, 0x7E, 0x41}), u"\u00A5\u203EA", 17},
        // JIS X 0208 0x2140 is the reverse solidus.
        {Bytes({0x1B, 0x6F, 0x21, 0x40}), u"\\", 17},
        // ESC followed by a byte that starts no sequence is a plain control character.
        {Bytes({0x1B, 0x41}),
         u"\x1B"
         u"A",
         0},
        {Bytes({0x41, 0x1B}), u"A\x1B", 0},
        // A single shift at the end, or before a zero byte, is ignored.
        {Bytes({0x41, 0x8E}), u"A", 0},
        {Bytes({0x8F, 0x00, 0x41}), std::u16string(1, u'\0') + u"A", 0},
        // C1 controls stand for themselves.
        {Bytes({0x85, 0x9F}), u"\u0085\u009F", 0},
        // ESC o with nothing decoded after it still names the language of G3.
        {Bytes({0x41, 0x1B, 0x6F}), u"A", 17},
        {Bytes({0x1B, 0x24, 0x2B, 0x36, 0x1B, 0x6F}), u"", 1028},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        const DecodeResult r = Decode(c.in);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.hint, c.hint);
        EXPECT_FALSE(r.replaced);
    }
}

TEST(QutexDecode, UnderscoreBytesGiveTwoCharacters) {
    const std::pair<int, std::u16string> cases[] = {
        {0xA4, u"_r"}, {0xA6, u"_w"}, {0xB4, u"_t"}, {0xD0, u"_p"}, {0xF0, u"_u"}};
    for (const auto& [byte, text] : cases) {
        EXPECT_EQ(Decode(Bytes({byte})).text, text);
    }
}

TEST(QutexDecode, Utf8ModeLeavesHintAlone) {
    DecodeResult r{false, u"", 0, true};
    r.ok = ConvertQUTEXtoUCS2(Bytes({0x1B, 0x25, 0x30, 0xC3, 0xA9, 0xE3, 0x81, 0x82}), r.text,
                              r.hint, r.replaced, u'?');
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, u"\u00E9\u3042");
    EXPECT_EQ(r.hint, 0);
    EXPECT_FALSE(r.replaced);

    uint16_t hint = 99;
    std::u16string out;
    EXPECT_TRUE(ConvertQUTEXtoUCS2(Bytes({0x1B, 0x25, 0x30, 0x41}), out, hint));
    EXPECT_EQ(hint, 99);
    EXPECT_EQ(out, u"A");
}

TEST(QutexDecode, ReplacementOfPositionsWithoutCharacter) {
    DecodeResult r = Decode(Bytes({0x41, 0x7F}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, u"A\uFFFD");
    EXPECT_TRUE(r.replaced);

    r = Decode(Bytes({0x7F}), u'?');
    EXPECT_EQ(r.text, u"?");
    EXPECT_TRUE(r.replaced);

    // Katakana position 63 and an unassigned JIS X 0208 cell (row 2, cell 15) have no
    // character; outside the rows in use neither has a cell that exists in the tables.
    r = Decode(Bytes({0x1B, 0x7D, 0xE0, 0x1B, 0x6F, 0x22, 0x2F, 0x29, 0x21}), u'#');
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, u"###");
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(r.hint, 17);
}

TEST(QutexDecode, InvalidInputFailsAndLeavesOutputAlone) {
    const std::string cases[] = {
        Bytes({0xA0}),
        Bytes({0x41, 0xFF}),
        // ESC % 0 anywhere but at the start.
        Bytes({0x41, 0x1B, 0x25, 0x30, 0x41}),
        // An unknown sequence with an intermediate byte, and a known one cut short.
        Bytes({0x1B, 0x28, 0x4A}),
        Bytes({0x1B, 0x24, 0x2B}),
        Bytes({0x1B, 0x25}),
        // Two-byte character with a missing or out-of-half second byte.
        Bytes({0x1B, 0x6F, 0x24}),
        Bytes({0x1B, 0x6F, 0x24, 0xA2}),
        // Single-shifted byte outside 0x21..0x7E.
        Bytes({0x8E, 0xB1}),
        Bytes({0x8F, 0x24}),
        // Invalid UTF-8 after ESC % 0.
        Bytes({0x1B, 0x25, 0x30, 0x80}),
        Bytes({0x1B, 0x25, 0x30, 0xC3}),
        Bytes({0x1B, 0x25, 0x30, 0xE3, 0x41, 0x82}),
        Bytes({0x1B, 0x25, 0x30, 0xF0, 0x9F, 0x98, 0x80}),
    };
    for (const std::string& in : cases) {
        SCOPED_TRACE(testing::PrintToString(in));
        const DecodeResult r = Decode(in);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, u"untouched");
        EXPECT_FALSE(r.replaced);
    }
    // The hint reflects what was decoded before the fault.
    const DecodeResult r = Decode(Bytes({0x8E, 0x31, 0xA0}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.hint, 17);
}

TEST(QutexDecode, EmptyInputGivesEmptyTextAndKeepsHint) {
    std::u16string out(1, u'x');
    uint16_t hint = 5;
    bool replaced = true;
    EXPECT_TRUE(ConvertQUTEXtoUCS2(std::string(), out, hint, replaced, u'?'));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(hint, 5);
    EXPECT_FALSE(replaced);
    out.assign(1, u'x');
    EXPECT_TRUE(ConvertQUTEXtoUCS2(nullptr, 4, out));
    EXPECT_TRUE(out.empty());
}

TEST(QutexDecode, IsQutexUtf8NeedsAllThreeBytes) {
    EXPECT_FALSE(IsQUTEXUTF8(Bytes({0x1B, 0x25})));
    EXPECT_TRUE(IsQUTEXUTF8(Bytes({0x1B, 0x25, 0x30})));
    EXPECT_FALSE(IsQUTEXUTF8(Bytes({0x41, 0x1B, 0x25, 0x30})));
}

TEST(QutexDecode, LongTextDecodesWhole) {
    std::string in;
    std::u16string expected;
    for (int i = 0; i < 40000; ++i) {
        in += Bytes({0x1B, 0x6F, 0x24, 0x22, 0x0F, 0x41});
        expected += u"\u3042A";
    }
    const DecodeResult r = Decode(in);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, expected);
}

}  // namespace
