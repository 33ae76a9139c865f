#include <gtest/gtest.h>

#include <string>

#include "Brantel/BTLHTTPRequest.h"
#include "Brantel/BTLHTTPResponse.h"

namespace {

btl::BTLHTTPRequest MakeRequest(const std::string& credentials, bool hasIms = false,
                                int64_t ims = 0) {
    return btl::BTLHTTPRequest("/a", hasIms, ims, credentials, "c=1", "curl/7", "127.0.0.1",
                               "http://ref/");
}

TEST(BTLHTTPRequest, KeepsTheTextsItWasGiven) {
    btl::BTLHTTPRequest request = MakeRequest("");
    request.SetHost("example:80");
    EXPECT_EQ(request.GetURL(), "/a");
    EXPECT_EQ(request.GetHost(), "example:80");
    EXPECT_EQ(request.GetCookie(), "c=1");
    EXPECT_EQ(request.GetUserAgent(), "curl/7");
    EXPECT_EQ(request.GetRemoteAddress(), "127.0.0.1");
    EXPECT_EQ(request.GetReferrerURL(), "http://ref/");
    EXPECT_FALSE(request.HasBasicAuth());
}

TEST(BTLHTTPRequest, DecodesBasicCredentials) {
    struct Case {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"dXNlcjpwYXNz", "user:pass"},        // no padding
        {"dXNlcjpwYXNzMQ==", "user:pass1"},   // two padding characters
        {"dXNlcjpwYXNzMTI=", "user:pass12"},  // one
        {"dXNl\r\ncjpw\nYXNz", "user:pass"},  // line ends between groups
        {"dXNlcjpwYXNzMTI", "user:pass"},     // incomplete last group is dropped
        {"dXNl*jpw", "use"},                  // stops at a character outside the alphabet
        {"", ""},
        {"Zg", ""},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& c : cases) {
        const btl::BTLHTTPRequest request = MakeRequest(c.encoded);
        EXPECT_EQ(request.GetBasicAuth(), c.decoded) << c.encoded;
        EXPECT_EQ(request.HasBasicAuth(), *c.decoded != '\0') << c.encoded;
    }
}

TEST(BTLHTTPRequest, HasBasicAuthForComparesBothHalvesExactly) {
    struct Case {
        const char* encoded;  // of the text in the comment
        bool matches;         // against user "user", password "pa:ss"
    } cases[] = {
        {"dXNlcjpwYTpzcw==", true},   // user:pa:ss
        {"dXNlcjpwYTpz", false},      // user:pa:s
        {"dXNlcjpwYTpzcyA=", false},  // user:pa:ss + space
        {"VXNlcjpwYTpzcw==", false},  // User:pa:ss
        {"dXNlcg==", false},          // user
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeRequest(c.encoded).HasBasicAuthFor("user", "pa:ss"), c.matches) << c.encoded;
    }
    EXPECT_TRUE(MakeRequest("Og==").HasBasicAuthFor("", ""));  // ":"
}

TEST(BTLHTTPRequest, ParametersAreCaseSensitiveAndTheLastValueWins) {
    btl::BTLHTTPRequest request = MakeRequest("");
    request.AddParam("x", "1");
    request.AddParam("x", "2");
    request.AddParam("X", "3");
    std::string value = "untouched";
    EXPECT_FALSE(request.GetParam("y", value));
    EXPECT_EQ(value, "untouched");
    ASSERT_TRUE(request.GetParam("x", value));
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(request.GetParam("X", value));
    EXPECT_EQ(value, "3");
    EXPECT_EQ(request.GetParams().size(), 2u);
}

TEST(BTLHTTPRequest, IsNewerComparesWithIfModifiedSince) {
    EXPECT_TRUE(MakeRequest("").IsNewer(0));
    const btl::BTLHTTPRequest request = MakeRequest("", true, 1000);
    EXPECT_TRUE(request.IsNewer(1001));
    EXPECT_FALSE(request.IsNewer(1000));
    EXPECT_FALSE(request.IsNewer(999));
}

TEST(BTLHTTPResponse, Defaults) {
    const btl::BTLHTTPResponse response;
    EXPECT_EQ(response.GetResponseType(), "text/html");
    EXPECT_EQ(response.GetCharSet(), "");
    EXPECT_EQ(response.GetContentType(), "text/html");
    EXPECT_EQ(response.GetRedirLocation(), "");
    EXPECT_EQ(response.GetRealm(), "TpmwpigEfnmCgevc");
    EXPECT_FALSE(response.IfDontCache());
    EXPECT_EQ(response.GetDataPtr(), nullptr);
    EXPECT_EQ(response.GetDataSize(), 0u);
}

TEST(BTLHTTPResponse, ComposesTheContentType) {
    btl::BTLHTTPResponse response;
    response.SetCharSet("utf-8");
    EXPECT_EQ(response.GetContentType(), "text/html; charset=utf-8");
    response.SetResponseType("");
    EXPECT_EQ(response.GetContentType(), "charset=utf-8");
    response.SetResponseType("text/xml");
    response.SetCharSet("");
    EXPECT_EQ(response.GetContentType(), "text/xml");
}

TEST(BTLHTTPResponse, BodyCollectsTextBytesAndFilteredText) {
    btl::BTLHTTPResponse response;
    response.WriteText("a<");
    const unsigned char bytes[] = {0, 0xFF};
    response.WriteBinary(bytes, sizeof bytes);
    response.WriteBinary(nullptr, 0);
    response.WriteTextFiltered("<b>");
    const std::string body(reinterpret_cast<const char*>(response.GetDataPtr()),
                           response.GetDataSize());
    EXPECT_EQ(body, std::string("a<\0\xff&lt;b&gt;", 13));

    // Copies are values of their own.
    btl::BTLHTTPResponse copy = response;
    copy.WriteText("x");
    EXPECT_EQ(copy.GetDataSize(), response.GetDataSize() + 1);
}

TEST(BTLHTTPResponse, EncodeEntities) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
        {"\xa3"
         "5",
         "&pound;5"},
        {"caf\xe9", "caf&#xe9;"},
        {"\x80", "&#x20ac;"},  // the euro sign of code page 1252
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        btl::BTLHTTPResponse::EncodeEntities(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
