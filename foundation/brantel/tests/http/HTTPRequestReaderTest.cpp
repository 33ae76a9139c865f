#include <gtest/gtest.h>

#include <string>

#include "../EventLoopTestSupport.h"
#include "../ScopedTz.h"
#include "http/HTTPDate.h"
#include "http/HTTPRequestReader.h"

namespace {

using btl::http::HTTPRequestReader;

// Feeds `text` in blocks of `block` bytes (0: one block).
HTTPRequestReader Read(const std::string& text, size_t block = 0) {
    HTTPRequestReader reader;
    if (block == 0) block = text.size();
    for (size_t pos = 0; pos < text.size(); pos += block) {
        const std::string piece = text.substr(pos, block);
        reader.Feed(piece.data(), piece.size());
    }
    return reader;
}

TEST(HTTPRequestReader, RequestLineAndHeaders) {
    for (const size_t block : {0, 1, 3}) {
        const HTTPRequestReader r = Read(
            "GET /a?x=1&y=a+b%21 HTTP/1.1\r\n"
            "host:  example:80 \r\n"
            "content-LENGTH: 12\r\n"
            "Connection: keep-alive\r\n"
            "User-Agent: curl/7\r\n"
            "Cookie: c=1\r\n"
            "Referer: http://r/\r\n"
            "Authorization: basic dXNlcjpwYXNz\r\n"
            "Cookie: c=2\r\n"
            "X-Other: ignored\r\n"
            "\r\n",
            block);
        ASSERT_EQ(r.GetState(), HTTPRequestReader::Complete) << block;
        EXPECT_EQ(r.GetTarget(), "/a?x=1&y=a+b%21");
        EXPECT_EQ(r.GetVersion(), "HTTP/1.1");
        EXPECT_EQ(r.GetHost(), "example:80");
        EXPECT_TRUE(r.IsKeepAlive());
        EXPECT_EQ(r.GetUserAgent(), "curl/7");
        EXPECT_EQ(r.GetCookie(), "c=2");  // a later header overwrites
        EXPECT_EQ(r.GetReferer(), "http://r/");
        EXPECT_EQ(r.GetCredentials(), "dXNlcjpwYXNz");
        EXPECT_EQ(r.GetBody(), "");  // not a POST: no body is read
    }
}

TEST(HTTPRequestReader, RequestLineShapes) {
    struct Case {
        const char* line;
        HTTPRequestReader::State state;
        const char* target;
        const char* version;
    } cases[] = {
        {"GET /x\n\n", HTTPRequestReader::Complete, "/x", ""},
        {"HEAD /x HTTP/1.0 extra\n\n", HTTPRequestReader::Complete, "/x", "HTTP/1.0 extra"},
        {"GET\n\n", HTTPRequestReader::Complete, "", ""},
        {"post /p HTTP/1.1\n\n", HTTPRequestReader::Complete, "/p", "HTTP/1.1"},
        {"GET /x HTTP/1.1\n", HTTPRequestReader::Headers, "/x", "HTTP/1.1"},
        {"POST /x HTTP/1.1\nContent-Length: 2\n", HTTPRequestReader::PostHeaders, "/x", "HTTP/1.1"},
    };
    for (const auto& c : cases) {
        const HTTPRequestReader r = Read(c.line);
        EXPECT_EQ(r.GetState(), c.state) << c.line;
        EXPECT_EQ(r.GetTarget(), c.target) << c.line;
        EXPECT_EQ(r.GetVersion(), c.version) << c.line;
    }
}

TEST(HTTPRequestReader, PostBodies) {
    struct Case {
        const char* what;
        std::string text;
        size_t block;
        HTTPRequestReader::State state;
        const char* body;
    } cases[] = {
        {"length 7, no line feed", "POST /p?q=1 HTTP/1.1\r\nContent-length: 7\r\n\r\nx=1&y=2", 0,
         HTTPRequestReader::Complete, "x=1&y=2"},
        {"byte by byte", "POST /p HTTP/1.1\r\nContent-length: 7\r\n\r\nx=1&y=2", 1,
         HTTPRequestReader::Complete, "x=1&y=2"},
        {"short of its length", "POST /p HTTP/1.1\r\nContent-length: 8\r\n\r\nx=1&y=2", 0,
         HTTPRequestReader::Body, ""},
        {"ends at a line feed", "POST /p HTTP/1.1\r\nContent-length: 20\r\n\r\nx=1\r\ny=2", 0,
         HTTPRequestReader::Complete, "x=1"},
        {"longer than announced", "POST /p HTTP/1.1\r\nContent-length: 3\r\n\r\nx=123", 0,
         HTTPRequestReader::Complete, "x=1"},
        {"length 0", "POST /p HTTP/1.1\r\nContent-length: 0\r\n\r\n", 0,
         HTTPRequestReader::Complete, ""},
        {"no length", "POST /p HTTP/1.1\r\n\r\n", 0, HTTPRequestReader::Complete, ""},
    };
    for (const auto& c : cases) {
        const HTTPRequestReader r = Read(c.text, c.block);
        EXPECT_EQ(r.GetState(), c.state) << c.what;
        EXPECT_EQ(r.GetBody(), c.body) << c.what;
    }
}

TEST(HTTPRequestReader, ResetKeepsHostCredentialsAndReferer) {
    HTTPRequestReader r = Read(
        "GET /1 HTTP/1.1\r\nHost: h\r\nAuthorization: Basic abcd\r\nReferer: r\r\nCookie: c\r\n"
        "Connection: Keep-Alive\r\n\r\nGET /2 HTTP/1.1\r\n\r\n");
    ASSERT_EQ(r.GetState(), HTTPRequestReader::Complete);
    EXPECT_EQ(r.GetTarget(), "/1");
    r.Reset();
    // The second request of the same block was discarded.
    EXPECT_EQ(r.GetState(), HTTPRequestReader::RequestLine);
    const std::string next = "GET /3 HTTP/1.1\r\n\r\n";
    r.Feed(next.data(), next.size());
    ASSERT_EQ(r.GetState(), HTTPRequestReader::Complete);
    EXPECT_EQ(r.GetTarget(), "/3");
    EXPECT_EQ(r.GetHost(), "h");
    EXPECT_EQ(r.GetCredentials(), "abcd");
    EXPECT_EQ(r.GetReferer(), "r");
    EXPECT_EQ(r.GetCookie(), "");
    EXPECT_FALSE(r.IsKeepAlive());
}

TEST(HTTPRequestReader, RefusesWhatExceedsItsCaps) {
    using btl::http::kMaxBodyBytes;
    using btl::http::kMaxHeaderLineBytes;
    using btl::http::kMaxRequestLineBytes;
    const std::string longTarget(kMaxRequestLineBytes, 'a');
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i) manyHeaders += "X: y\r\n";
    std::string bigBlock = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 20; ++i) bigBlock += "X: " + std::string(4000, 'b') + "\r\n";
    struct Case {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"request line", "GET /" + longTarget, 414},
        {"request line at the cap", "GET " + longTarget.substr(4) + "\r\n\r\n", 0},
        {"header line", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeaderLineBytes, 'h'), 431},
        {"header count", manyHeaders, 431},
        {"header block", bigBlock, 431},
        {"body", "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n",
         413},
        {"overflowing length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n",
         413},
        {"body at the cap",
         "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxBodyBytes) + "\r\n", 0},
        {"length on a GET", "GET / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        HTTPRequestReader r = Read(c.text);
        EXPECT_EQ(r.GetRefusalStatus(), c.status) << c.what;
        EXPECT_EQ(r.GetState() == HTTPRequestReader::Refused, c.status != 0) << c.what;
        if (c.status == 0) continue;
        // A refused request keeps nothing more until it is reset.
        r.Feed("\r\n\r\n", 4);
        EXPECT_EQ(r.GetState(), HTTPRequestReader::Refused) << c.what;
        r.Reset();
        EXPECT_EQ(r.GetRefusalStatus(), 0);
    }
}

TEST(HTTPRequestReader, IfModifiedSince) {
    eventlooptest::LogCapture logs;
    HTTPRequestReader r = Read(
        "GET / HTTP/1.1\r\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT; length=12\r\n\r\n");
    EXPECT_TRUE(r.HasIfModifiedSince());
    EXPECT_EQ(r.GetIfModifiedSince(), 784111777);

    r = Read("GET / HTTP/1.1\r\nIf-Modified-Since: yesterday%s\r\n\r\n");
    EXPECT_FALSE(r.HasIfModifiedSince());
    EXPECT_TRUE(logs.Has(btl::LOG_LEVEL_WARN, "Unable to interpret yesterday%s"));
}

TEST(HTTPDate, ParsesTheThreeLayouts) {
    btltest::ScopedTz tz("UTC");
    struct Case {
        const char* text;
        bool ok;
        int64_t time;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777},
        {"Sun Nov  6 08:49:37 1994", true, 784111777},
        {"Sun,   06 nov 1994 08:49:37", true, 784111777},
        {"Thu, 01 Jan 70 00:00:00 GMT", true, 3155760000},  // 70 is 2070
        {"Fri, 01 Jan 71 00:00:00 GMT", true, 31536000},    // 71 is 1971
        {"Mon, 01 Jan 2001", true, 978307200},              // no time: midnight
        {"Sunday", false, 0},
        {"Sun, 06 Foo 1994 08:49:37 GMT", false, 0},
        {"Sun, 06 November 1994 08:49:37 GMT", false, 0},
        {"Sun, 06-Nov-94", false, 0},
        {"X 1 -", false, 0},  // a dash too early for a day and a month
        {"X 12- 08:49:37", false, 0},
        {"X 06-Nov 08:49:37 GMT", true, 973500577},  // no year: 2000
        {"Sun, ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        int64_t time = -1;
        EXPECT_EQ(btl::http::ParseHTTPDate(c.text, time), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(time, c.time) << c.text;
        }
    }
    int64_t time = 0;
    EXPECT_FALSE(btl::http::ParseHTTPDate("Sun, 06 Nov 1994 " + std::string(120, '0'), time));
}

TEST(HTTPDate, LocalTimesAndDaylightSaving) {
    btltest::ScopedTz tz("Europe/London");
    int64_t time = 0;
    // Winter, read as local time (GMT+0), and with the daylight-saving flag one hour earlier.
    ASSERT_TRUE(btl::http::ParseHTTPDate("Sun Nov  6 08:49:37 1994", time));
    EXPECT_EQ(time, 784111777);
    ASSERT_TRUE(btl::http::ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 BST", time));
    EXPECT_EQ(time, 784111777 - 3600);
    // Summer local time.
    ASSERT_TRUE(btl::http::ParseHTTPDate("Wed, 06 Jul 1994 08:49:37 BST", time));
    EXPECT_EQ(time, 773484577 - 3600);
}

TEST(HTTPDate, FormatsInGMT) {
    EXPECT_EQ(btl::http::FormatHTTPDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(btl::http::FormatHTTPDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

}  // namespace
