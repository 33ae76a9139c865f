#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "../EventLoopTestSupport.h"
#include "Brantel/BTLHTTPRequest.h"
#include "Brantel/BTLHTTPResponse.h"
#include "PlexaroTesting/TempInstallation.h"
#include "http/HTTPParams.h"
#include "http/HTTPRequestLogger.h"
#include "http/HTTPResponseHead.h"

namespace fs = std::filesystem;

namespace {

TEST(HTTPParams, ExpandParam) {
    const std::map<std::string, std::string> cases = {
        {"a+b%21", "a b!"}, {"%41%62", "Ab"}, {"%4", "%4"},     {"%zz1", "%zz1"},
        {"%", "%"},         {"%%41", "%A"},   {"100%", "100%"}, {"%00x", std::string("\0x", 2)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(btl::http::ExpandParam(in), out) << in;
}

TEST(HTTPParams, DecodePostedParams) {
    using Params = btl::BTLHTTPRequest::ParamMap;
    const std::map<std::string, Params> cases = {
        {"x=1&y=a+b%21", {{"x", "1"}, {"y", "a b!"}}},
        {"a&b=&c", {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"n+m%21=v", {{"n+m%21", "v"}}},  // names stay as they are
        {"=v&", {{"", "v"}}},
        {"&&", {{"", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
    };
    for (const auto& [text, params] : cases) {
        btl::BTLHTTPRequest request("/", false, 0, "", "", "", "", "");
        btl::http::DecodePostedParams(request, text);
        EXPECT_EQ(request.GetParams(), params) << text;
    }
}

TEST(HTTPResponseHead, EveryResult) {
    struct Case {
        int result;
        const char* head;
        bool withBody;
    } cases[] = {
        {btl::eOK,
         "HTTP/1.1 200 OK\r\nDate: D\r\nServer: S\r\nContent-Type: text/plain\r\n"
         "Content-Length: 2\r\nLast-modified: D\r\n\r\n",
         true},
        {btl::eOKStreaming,
         "HTTP/1.1 200 OK\r\nDate: D\r\nServer: S\r\nContent-Type: text/plain\r\n"
         "Last-modified: D\r\nExpires: D\r\n\r\n",
         true},
        {btl::eNotFound,
         "HTTP/1.1 404 Object Not Found\r\nServer: S\r\nDate: D\r\nContent-Type: text/plain\r\n"
         "Content-Length: 2\r\n\r\n",
         true},
        {btl::eMovedPermanently,
         "HTTP/1.1 301 Moved Permanently\r\nServer: S\r\nDate: D\r\nLocation: /new\r\n"
         "Content-Length: 0\r\n\r\n",
         false},
        {btl::eUnauthorized,
         "HTTP/1.1 401 Unauthorized\r\nServer: S\r\nDate: D\r\n"
         "WWW-Authenticate: Basic realm=\"R\"\r\nContent-Length: 0\r\n\r\n",
         false},
        {btl::eNotModified,
         "HTTP/1.1 304 Object Not Changed\r\nServer: S\r\nDate: D\r\nContent-Length: 0\r\n\r\n",
         false},
    };
    for (const auto& c : cases) {
        btl::BTLHTTPResponse response;
        response.SetResponseType("text/plain");
        response.SetRedirLocation("/new");
        response.SetRealm("R");
        response.WriteText("ok");
        std::string head;
        bool withBody = !c.withBody;
        ASSERT_TRUE(btl::http::ComposeResponseHead(c.result, "HTTP/1.1", "S", "D", response, head,
                                                   withBody));
        EXPECT_EQ(head, c.head) << c.result;
        EXPECT_EQ(withBody, c.withBody) << c.result;
    }

    btl::BTLHTTPResponse response;
    response.DontCache();
    std::string head;
    bool withBody = false;
    ASSERT_TRUE(btl::http::ComposeResponseHead(btl::eOK, "", "S", "D", response, head, withBody));
    EXPECT_EQ(head,
              " 200 OK\r\nDate: D\r\nServer: S\r\nContent-Type: text/html\r\n"
              "Content-Length: 0\r\nLast-modified: D\r\nExpires: D\r\n\r\n");
    EXPECT_FALSE(btl::http::ComposeResponseHead(6, "HTTP/1.1", "S", "D", response, head, withBody));
    EXPECT_FALSE(
        btl::http::ComposeResponseHead(-1, "HTTP/1.1", "S", "D", response, head, withBody));
}

TEST(HTTPResponseHead, NotFoundGetsTheFixedPage) {
    btl::BTLHTTPResponse response;
    response.SetResponseType("text/plain");
    std::string head;
    bool withBody = false;
    ASSERT_TRUE(btl::http::ComposeResponseHead(btl::eNotFound, "HTTP/1.0", "S", "D", response, head,
                                               withBody));
    const std::string page =
        "<html><head><title>Error 404</title>\r\n<body>\r\n<p><strong>The URL specified was not "
        "found on this server.</strong></p>\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(response.GetDataPtr()), response.GetDataSize()),
        page);
    EXPECT_EQ(head,
              "HTTP/1.0 404 Object Not Found\r\nServer: S\r\nDate: D\r\n"
              "Content-Type: text/html\r\nContent-Length: " +
                  std::to_string(page.size()) + "\r\n\r\n");
}

TEST(HTTPResponseHead, StatusOfResult) {
    const int expected[] = {200, 200, 404, 301, 401, 304, 501};
    for (int result = 0; result <= 6; ++result) {
        EXPECT_EQ(btl::http::StatusOfResult(result), expected[result]);
    }
    EXPECT_EQ(btl::http::StatusOfResult(-1), 501);
}

TEST(HTTPRequestLogger, WritesOneLinePerRequestAndRollsOver) {
    eventlooptest::LogCapture logs;
    plexaro::testing::TempInstallation install;
    const fs::path path = install.Path("requests.log");
    {
        btl::BTLHTTPServer::CRequestLogger zero(path.string(), 0);
        EXPECT_TRUE(logs.Has(btl::LOG_LEVEL_ERROR,
                             "Invalid logging file size [0] passed to the HTTP Request Logger. "
                             "Defaulting to 50MB."));
        EXPECT_EQ(zero.GetMaxSizeBytes(), 50u * 1048576u);
        EXPECT_EQ(zero.GetBackupPath(), install.Path("requests.bak").string());
    }

    btl::BTLHTTPServer::CRequestLogger logger(path.string(), 1);
    ASSERT_TRUE(logger.Open());
    logger.Log("127.0.0.1", "alice:secret", "/a?x=1", 200, 1234);
    logger.Log("10.0.0.2", "", "/b", 401, 0x100000005ull);
    logger.Log("10.0.0.3", "evil\r\n10.0.0.9 root:x", "/c", 404, 1);
    const std::string text = plexaro::testing::ReadFile(path);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    const std::regex lines(
        "127\\.0\\.0\\.1 alice \\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d\\d/\\d\\d/\\d{4}\\] "
        "\"/a\\?x=1\" 200 1234\r\n"
        "10\\.0\\.0\\.2 - \\[[^\\]]+\\] \"/b\" 401 5\r\n"
        "10\\.0\\.0\\.3 evil\\?\\?10\\.0\\.0\\.9 root \\[[^\\]]+\\] \"/c\" 404 1\r\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;

    // Past one megabyte the log moves to the backup and starts again.
    const std::string target(1000, 't');
    while (!fs::exists(install.Path("requests.bak"))) {
        logger.Log("127.0.0.1", "", target, 200, 1);
        ASSERT_LT(fs::file_size(path), 2u * 1048576u);
    }
    EXPECT_GE(fs::file_size(install.Path("requests.bak")), 1048576u);
    EXPECT_EQ(fs::file_size(path), 0u);
    logger.Log("127.0.0.1", "", "/after", 200, 1);
    EXPECT_NE(plexaro::testing::ReadFile(path).find("\"/after\""), std::string::npos);
}

TEST(HTTPRequestLogger, UnopenableFile) {
    plexaro::testing::TempInstallation install;
    btl::BTLHTTPServer::CRequestLogger logger(install.Path("missing/requests.log").string(), 1);
    EXPECT_FALSE(logger.Open());
    logger.Log("127.0.0.1", "", "/", 200, 0);  // nothing happens
}

}  // namespace
