#include <gtest/gtest.h>

#include <string>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "LoggingTestSupport.h"

namespace {

TEST(CodePages, NamesFollowTheWindowsNumbers) {
    EXPECT_EQ(btl::CodePageName(0), "CP1252");
    EXPECT_EQ(btl::CodePageName(1252), "CP1252");
    EXPECT_EQ(btl::CodePageName(65001), "UTF-8");
    EXPECT_EQ(btl::CodePageName(932), "CP932");
    EXPECT_EQ(btl::CodePageName(936), "CP936");
    EXPECT_EQ(btl::CodePageName(28591), "ISO-8859-1");
    EXPECT_EQ(btl::CodePageName(28605), "ISO-8859-15");
}

TEST(CodePages, RoundTripsThroughWideText) {
    const std::string cp1252 = "caf\xE9 \x80";  // e-acute and the euro sign
    std::wstring wide;
    btl::ToWideString(cp1252, btl::kCodePageAcp, wide);
    EXPECT_EQ(wide, L"caf\u00e9 \u20ac");
    std::u16string utf16;
    btl::ToWideString(cp1252, 1252, utf16);
    EXPECT_EQ(utf16, u"caf\u00e9 \u20ac");

    std::string back;
    btl::ToCodePage(wide, back, 1252);
    EXPECT_EQ(back, cp1252);
    btl::ToCodePage(utf16, back, btl::kCodePageUtf8);
    EXPECT_EQ(back, "caf\xC3\xA9 \xE2\x82\xAC");

    // Shift-JIS: two-byte characters.
    std::u16string japanese;
    btl::ToWideString("\x93\xfa\x96\x7b", 932, japanese);
    EXPECT_EQ(japanese, u"\u65e5\u672c");
    // Characters beyond the basic plane travel as surrogate pairs in UTF-16.
    std::u16string emoji;
    btl::ToWideString("\xF0\x9F\x98\x80", 65001, emoji);
    EXPECT_EQ(emoji, u"\U0001F600");
}

TEST(CodePages, UnrepresentableCharactersBecomeTheDefault) {
    std::string out;
    bool usedDefault = false;
    btl::ToCodePage(std::u16string(u"a\u65e5b\U0001F600c"), out, 1252, '#', usedDefault);
    EXPECT_EQ(out, "a#b#c");
    EXPECT_TRUE(usedDefault);
    btl::ToCodePage(std::wstring(L"plain"), out, 1252, '#', usedDefault);
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(usedDefault);
    btl::ToCodePage(std::wstring(L"\u65e5"), out, 1252);
    EXPECT_EQ(out, "?");
    // Invalid input bytes become U+FFFD.
    std::wstring wide;
    btl::ToWideString(
        "a\xFF"
        "b\xC3",
        65001, wide);
    EXPECT_EQ(wide, L"a\uFFFDb\uFFFD");
}

std::string g_lastError;
void KeepError(int level, int64_t, const char* text) {
    if (level == btl::LOG_LEVEL_ERROR) g_lastError = text;
}

class CodePageErrors : public logtest::LoggingFixture {};

TEST_F(CodePageErrors, UnknownCodePageIsLoggedAndOutputKept) {
    btl::InitializeLoggingDir("App", false, "", false, true);
    btl::SetLoggingProc(&KeepError);
    std::wstring wide = L"kept";
    btl::ToWideString("abc", 4242, wide);
    EXPECT_EQ(wide, L"kept");
    EXPECT_EQ(g_lastError,
              "Unable to convert string.  Please ensure code page [4242] is installed");
    std::string narrow = "kept";
    btl::ToCodePage(std::u16string(u"abc"), narrow, 4243);
    EXPECT_EQ(narrow, "kept");
    EXPECT_NE(g_lastError.find("[4243]"), std::string::npos);
    // Empty input converts to empty output without asking for the code page.
    g_lastError.clear();
    btl::ToWideString("", 4242, wide);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(g_lastError.empty());
}

}  // namespace
