#include <gtest/gtest.h>

#include <string>

#include "QutexLib/QutexConversion.h"
#include "QutexTestSupport.h"

using namespace qutexlib;
using qutextest::Bytes;

namespace {

std::string Encode(const std::u16string& in, EQUTEXType type, bool* replaced = nullptr,
                   char replacement = c_DefaultReplacementChar, bool underscore = true) {
    std::string out = "untouched";
    bool r = false;
    EXPECT_TRUE(ConvertUCS2toQUTEX(in, out, type, r, replacement, underscore));
    if (replaced != nullptr) *replaced = r;
    return out;
}

TEST(QutexEncode, ByteExamples) {
    struct Case {
        std::u16string in;
        EQUTEXType type;
        std::string out;
    } cases[] = {
        {u"A\u3042B", eJapanese, Bytes({0x41, 0x1B, 0x6F, 0x24, 0x22, 0x0F, 0x42})},
        {u"\u4E00", eChinese, Bytes({0x1B, 0x24, 0x2A, 0x35, 0x1B, 0x7D, 0xC4, 0xA1})},
        {u"\u00E9", eLatin, Bytes({0xE9})},
        {u"\u0152", eLatin, Bytes({0xD7})},
        // U+005C is ASCII, U+00A5 the Latin byte, only U+203E comes from JIS X 0201 Roman.
        {u"\\\u00A5\u203E", eJapanese, Bytes({0x5C, 0xA5, 0x1B, 0x2B, 0x33, 0x1B, 0x6F, 0x7E})},
        // Half-width katakana are written in GR after a locking shift into G2.
        {u"\uFF71", eJapanese, Bytes({0x1B, 0x7D, 0xB1})},
        // A space needs no change of state.
        {u"\u3042 \u3044", eJapanese, Bytes({0x1B, 0x6F, 0x24, 0x22, 0x20, 0x24, 0x24})},
        // CNS 11643 plane 2 in G3, written in GL.
        {u"\u4E42", eChinese, Bytes({0x1B, 0x24, 0x2B, 0x36, 0x1B, 0x6F, 0x21, 0x21})},
        // Private-use units U+F000..U+F43F are dropped.
        {u"A\uF123B", eJapanese, "AB"},
        {u"\uF000\uF43F", eLatin, ""},
        {u"\u00E9\u3042", eUTF8, Bytes({0xC3, 0xA9, 0xE3, 0x81, 0x82})},
        {u"\xD800", eUTF8, Bytes({0xED, 0xA0, 0x80})},
        {u"Ab\x7F", eASCII, "Ab\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in) + " type " + std::to_string(c.type));
        EXPECT_EQ(Encode(c.in, c.type), c.out);
    }
}

TEST(QutexEncode, UnderscoreOption) {
    EXPECT_EQ(Encode(u"_r", eLatin), Bytes({0xA4}));
    EXPECT_EQ(Encode(u"_r", eLatin, nullptr, 0x7F, false), "_r");
    EXPECT_EQ(Encode(u"_w_t_p_u", eLatin), Bytes({0xA6, 0xB4, 0xD0, 0xF0}));
    EXPECT_EQ(Encode(u"__r", eLatin), Bytes({0x5F, 0xA4}));
    EXPECT_EQ(Encode(u"_x_", eLatin), "_x_");
    // After a JIS X 0208 character the held underscore needs SI; the pair needs nothing
    // because GR still invokes the Latin set.
    EXPECT_EQ(Encode(u"\u3042_", eJapanese), Bytes({0x1B, 0x6F, 0x24, 0x22, 0x0F, 0x5F}));
    EXPECT_EQ(Encode(u"\u3042_r", eJapanese), Bytes({0x1B, 0x6F, 0x24, 0x22, 0xA4}));
    // The Latin set is brought back into GR when katakana took it over.
    EXPECT_EQ(Encode(u"\uFF71_r", eJapanese), Bytes({0x1B, 0x7D, 0xB1, 0x1B, 0x7E, 0xA4}));
    // The default form has the option on.
    std::string out;
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"_u", out, eLatin, nullptr));
    EXPECT_EQ(out, Bytes({0xF0}));
}

TEST(QutexEncode, UnmappableUnitsAreReplaced) {
    bool replaced = false;
    EXPECT_EQ(Encode(u"\u20AC", eJapanese, &replaced), Bytes({0x7F}));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(Encode(u"\u20AC", eJapanese, &replaced, '?'), "?");
    EXPECT_TRUE(replaced);
    Encode(u"abc", eJapanese, &replaced);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Encode(u"\u007F\u00A0", eLatin, &replaced), Bytes({0x7F, 0x7F}));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(Encode(u"\u00E9\u3042", eASCII, &replaced, '?'), "??");
    EXPECT_TRUE(replaced);
    // A replacement byte of the Latin set is a Latin character: after katakana, GR must
    // invoke G1 again first.
    EXPECT_EQ(Encode(u"\uFF71\u20AC", eJapanese, &replaced, static_cast<char>(0xBF)),
              Bytes({0x1B, 0x7D, 0xB1, 0x1B, 0x7E, 0xBF}));
    // A bare replacement byte changes no state.
    EXPECT_EQ(Encode(u"\u3042\u20AC", eJapanese, &replaced, static_cast<char>(0xFF)),
              Bytes({0x1B, 0x6F, 0x24, 0x22, 0xFF}));
    // Japanese sets are not Chinese: kana is unmappable there.
    EXPECT_EQ(Encode(u"\uFF71", eChinese, &replaced), Bytes({0x7F}));
}

TEST(QutexEncode, InvalidTypeAndEmptyInput) {
    std::string out = "kept";
    QutexConversionProperties props;
    props.SetResults(true, 7, 7);
    EXPECT_FALSE(ConvertUCS2toQUTEX(u"a", out, static_cast<EQUTEXType>(5), &props));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(ConvertUCS2toQUTEX(u"", out, static_cast<EQUTEXType>(5), &props));
    EXPECT_EQ(out, "");
    EXPECT_EQ(props.getOutputLengthBytes(), 7u);
}

TEST(QutexEncode, MaximumLengthKeepsWholeCharacters) {
    QutexConversionProperties props;
    props.SetMaxLength(10);
    std::string out;
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F", out,
                                   eJapanese, &props));
    EXPECT_EQ(out, Bytes({0x1B, 0x6F, 0x24, 0x22, 0x24, 0x24, 0x24, 0x26}));
    EXPECT_TRUE(props.isTruncated());
    EXPECT_EQ(props.getOutputLengthColumns(), 3u);
    EXPECT_EQ(props.getOutputLengthBytes(), 8u);

    // Without a limit the results still come back.
    QutexConversionProperties unlimited;
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"ab\u3042", out, eJapanese, &unlimited));
    EXPECT_FALSE(unlimited.isTruncated());
    EXPECT_EQ(unlimited.getOutputLengthBytes(), 6u);
    EXPECT_EQ(unlimited.getOutputLengthColumns(), 3u);

    // A text that fits exactly in M - 1 bytes is kept whole.
    props.SetMaxLength(4);
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"abc", out, eLatin, &props));
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(props.isTruncated());

    // An underscore pair that fits, after a lone underscore would not have.
    props.SetMaxLength(6);
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"\u3042_r", out, eJapanese, &props));
    EXPECT_EQ(out, Bytes({0x1B, 0x6F, 0x24, 0x22, 0xA4}));
    EXPECT_EQ(props.getOutputLengthColumns(), 3u);
    EXPECT_FALSE(props.isTruncated());

    // ASCII and UTF-8 know no limit and leave the results alone.
    QutexConversionProperties untouched;
    untouched.SetMaxLength(2);
    ASSERT_TRUE(ConvertUCS2toQUTEX(u"abcdef", out, eASCII, &untouched));
    EXPECT_EQ(out, "abcdef");
    EXPECT_EQ(untouched.getOutputLengthBytes(), 0u);
}

TEST(QutexEncode, PrefixUtf8CutsAtCharacterBoundary) {
    QutexConversionProperties props;
    props.SetMaxLength(5);
    std::string text = "\xC3\xA9\xC3\xA9\xC3\xA9";
    ASSERT_TRUE(PrefixQUTEXUTF8EsqSeq(text, &props));
    EXPECT_EQ(text, "\x1B%0\xC3\xA9");
    EXPECT_TRUE(props.isTruncated());
    EXPECT_EQ(props.getOutputLengthColumns(), 1u);
    EXPECT_EQ(props.getOutputLengthBytes(), 5u);

    for (size_t max : {0u, 1u, 2u, 100u}) {
        QutexConversionProperties p;
        p.SetMaxLength(max);
        std::string t = "abc";
        ASSERT_TRUE(PrefixQUTEXUTF8EsqSeq(t, &p));
        EXPECT_EQ(t, "\x1B%0abc");
        EXPECT_FALSE(p.isTruncated());
        EXPECT_EQ(p.getOutputLengthBytes(), 0u);
    }
    std::string t = "xy";
    ASSERT_TRUE(PrefixQUTEXUTF8EsqSeq(t, nullptr));
    EXPECT_EQ(t, "\x1B%0xy");
}

TEST(QutexEncode, PrefixUtf8NeverExceedsItsMaximum) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    } cases[] = {
        {"ab\xE4\xB8", 5, "\x1B%0ab"},  // a cut-short character that starts in the limit
        {"a\xE4\xB8", 5, "\x1B%0a"},    // ... and ends beyond it
        {"\xC3\xA9\xF0\x9F\x98", 6, "\x1B%0\xC3\xA9"},
        {"abcd\xE4", 6, "\x1B%0abc"},       // a lone lead byte beyond the limit
        {"ab\x80\x80\x80", 5, "\x1B%0ab"},  // stray continuation bytes stay as bytes
    };
    for (const auto& c : cases) {
        QutexConversionProperties props;
        props.SetMaxLength(c.max);
        std::string text = c.text;
        ASSERT_TRUE(PrefixQUTEXUTF8EsqSeq(text, &props));
        EXPECT_LE(text.size(), c.max) << c.text;
        EXPECT_LE(props.getOutputLengthBytes(), c.max) << c.text;
        EXPECT_TRUE(props.isTruncated()) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(QutexEncode, ControlsAreWrittenAsTheirOwnBytes) {
    const std::u16string in = u"\x0E\x0F\x1B\u008E\u008F";
    EXPECT_EQ(Encode(in, eJapanese), Bytes({0x0E, 0x0F, 0x1B, 0x8E, 0x8F}));
}

// Every encodable unit of the Japanese and Chinese types decodes back to itself, alone and
// inside one long text; the control units that double as code functions are the exception.
TEST(QutexRoundTrip, EveryEncodableUnitComesBack) {
    for (EQUTEXType type : {eLatin, eJapanese, eChinese}) {
        SCOPED_TRACE(type);
        std::u16string all;
        size_t encodable = 0;
        for (unsigned u = 0; u <= 0xFFFF; ++u) {
            const char16_t unit = static_cast<char16_t>(u);
            if (u == 0x0E || u == 0x0F || u == 0x1B || u == 0x8E || u == 0x8F || u == '_') {
                continue;
            }
            if (u >= 0xF000 && u <= 0xF43F) continue;
            std::string bytes;
            bool replaced = false;
            ASSERT_TRUE(
                ConvertUCS2toQUTEX(std::u16string(1, unit), bytes, type, replaced, 0x7F, true));
            if (replaced) continue;
            ++encodable;
            all += unit;
            std::u16string back;
            ASSERT_TRUE(ConvertQUTEXtoUCS2(bytes, back)) << std::hex << u;
            ASSERT_EQ(back, std::u16string(1, unit)) << std::hex << u;
        }
        std::string bytes;
        ASSERT_TRUE(ConvertUCS2toQUTEX(all, bytes, type, nullptr));
        std::u16string back;
        ASSERT_TRUE(ConvertQUTEXtoUCS2(bytes, back));
        EXPECT_EQ(back, all);
        if (type == eJapanese) {
            EXPECT_GT(encodable, 6800u);
        } else if (type == eChinese) {
            EXPECT_GT(encodable, 13000u);
        }
    }
}

}  // namespace
