#include <gtest/gtest.h>

#include <string>

#include "Brantel/BTLString.h"
#include "Brantel/BTLStringUtils.h"

namespace {

using btl::String::StripBoth;
using btl::String::StripLeading;
using btl::String::StripTrailing;

TEST(StringStrip, StripsTheChosenEnds) {
    struct Case {
        std::string in;
        btl::String::EStrip which;
        std::string out;
    } cases[] = {
        {"   ", StripBoth, ""},
        {"  a  ", StripLeading, "a  "},
        {"  a  ", StripTrailing, "  a"},
        {"  a b  ", StripBoth, "a b"},
        {"", StripBoth, ""},
        {"a", StripBoth, "a"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        btl::StringStrip(text, c.which, ' ');
        EXPECT_EQ(text, c.out) << "'" << c.in << "' " << c.which;
    }
    std::string text = "\t a \t";
    btl::StringStrip(text, StripBoth, std::string(" \t"));
    EXPECT_EQ(text, "a");
}

TEST(CompareNoCase, ComparesWholeTextsIgnoringCase) {
    EXPECT_EQ(btl::CompareNoCase("LocalHost", "localhost"), 0);
    EXPECT_EQ(btl::CompareNoCase("", ""), 0);
    // A prefix is not equal: it sorts first.
    EXPECT_LT(btl::CompareNoCase("abc", "ABCD"), 0);
    EXPECT_GT(btl::CompareNoCase("ABCD", "abc"), 0);
    EXPECT_LT(btl::CompareNoCase("", "x"), 0);
    EXPECT_GT(btl::CompareNoCase("abd", "ABC"), 0);
    EXPECT_LT(btl::CompareNoCase("_", "a"), 0);  // compared as lower case, like the runtime's
}

TEST(EscapeXMLChars, ReplacesEntitiesAndHighBytes) {
    EXPECT_EQ(btl::EscapeXMLChars("a<b & 'c'"), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(btl::EscapeXMLChars("\"x\">"), "&quot;x&quot;&gt;");
    EXPECT_EQ(btl::EscapeXMLChars("\xC3\xA9"), "&#xc3;&#xa9;");
    EXPECT_EQ(btl::EscapeXMLChars(std::string("a\0b\x7f", 4)), std::string("a\0b\x7f", 4));
}

TEST(URIEncode, EncodesExactlyTheReservedCharacters) {
    EXPECT_EQ(btl::URIEncode("a b/c?d=1&e"), "a b%2fc%3fd%3d1%26e");
    EXPECT_EQ(btl::URIEncode("100%"), "100%25");
    EXPECT_EQ(btl::URIEncode("-._~\"<>\\\xE9"), "-._~\"<>\\\xE9");
    EXPECT_EQ(btl::URIEncode("!#$&'()*+,:;@[]"), "%21%23%24%26%27%28%29%2a%2b%2c%3a%3b%40%5b%5d");
}

TEST(AsciiTests, FollowTheByteRulesAtEveryAlignment) {
    EXPECT_TRUE(btl::IsStringASCII(""));
    EXPECT_TRUE(btl::IsStringASCIIPrintable(nullptr, 0));
    EXPECT_TRUE(btl::AreBytesASCII(nullptr, 0));
    EXPECT_TRUE(btl::AreBytesASCIIPrintable(nullptr, 0));
    // One odd byte at every position of texts long enough for the word-at-a-time path.
    const std::string base(37, 'a');
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t pos = offset; pos < base.size(); ++pos) {
            std::string text = base;
            const char* p = text.data() + offset;
            const uint64_t n = text.size() - offset;
            EXPECT_TRUE(btl::IsStringASCIIPrintable(p, n));
            text[pos] = '\x7f';
            EXPECT_TRUE(btl::IsStringASCIIPrintable(p, n)) << pos;
            text[pos] = '\x1f';
            EXPECT_FALSE(btl::IsStringASCIIPrintable(p, n)) << pos;
            EXPECT_TRUE(btl::IsStringASCII(p, n)) << pos;
            text[pos] = '\x80';
            EXPECT_FALSE(btl::IsStringASCIIPrintable(p, n)) << pos;
            EXPECT_FALSE(btl::IsStringASCII(p, n)) << pos;
            EXPECT_FALSE(btl::AreBytesASCII(reinterpret_cast<const unsigned char*>(p), n)) << pos;
        }
    }
}

TEST(AsciiTests, MakeStringASCIIReplacesHighBytes) {
    std::string text = "caf\xE9";
    EXPECT_TRUE(btl::MakeStringASCII(text, '?'));
    EXPECT_EQ(text, "caf?");
    std::string plain(40, 'x');
    EXPECT_FALSE(btl::MakeStringASCII(plain, '?'));
    EXPECT_EQ(plain, std::string(40, 'x'));
    std::string late = std::string(33, 'y') + "\xFF\x80z";
    EXPECT_TRUE(btl::MakeStringASCII(late, '_'));
    EXPECT_EQ(late, std::string(33, 'y') + "__z");
}

TEST(StringTables, ModulesRegisterTheirTexts) {
    static const std::string longText(253, 'L');
    static const btl::BTLStringResource program[] = {{101, "Ready"}, {102, longText.c_str()}};
    static const btl::BTLStringResource plugin[] = {{101, "Plug-in ready"}};
    btl::RegisterStringTable(nullptr, program, 2);
    btl::RegisterStringTable(plugin, plugin, 1);
    EXPECT_EQ(btl::LoadResourceString(101), "Ready");
    EXPECT_EQ(btl::LoadResourceString(102), longText);
    EXPECT_EQ(btl::LoadResourceString(101, plugin), "Plug-in ready");
    EXPECT_EQ(btl::LoadResourceString(103), "");
    EXPECT_EQ(btl::LoadResourceString(101 + (1ull << 32)), "Ready");  // ids are 32-bit
    btl::UnregisterStringTable(plugin);
    EXPECT_EQ(btl::LoadResourceString(101, plugin), "");
    btl::UnregisterStringTable(nullptr);
}

TEST(BTLString, ServesAsAStdString) {
    btl::BTLString s("abc");
    const std::string& asStd = s;
    EXPECT_EQ(asStd, "abc");
    btl::BTLString copy = std::string("xyz");
    copy += "!";
    EXPECT_EQ(copy, "xyz!");
    EXPECT_EQ(sizeof(btl::BTLString), sizeof(std::string));
}

}  // namespace
