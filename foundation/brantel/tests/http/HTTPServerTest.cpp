#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../EventLoopTestSupport.h"
#include "../ipc/TransportTestSupport.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLHTTPServer.h"
#include "Brantel/BTLWaitableTimer.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kResourceTime = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

// Runs `action` once, a while after it is armed, on the event loop.
class Later : public btl::IBTLEventManagerSink {
public:
    explicit Later(btl::BTLEventManager& em) : em_(em) { em_.RegisterObject(&timer_, this); }
    ~Later() { em_.UnregisterObject(&timer_); }
    void Arm(std::function<void()> action) {
        action_ = std::move(action);
        timer_.Set(-30 * 10000, 0, false);
    }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        if (action_) action_();
        return true;
    }

private:
    btl::BTLEventManager& em_;
    btl::BTLWaitableTimer timer_;
    std::function<void()> action_;
};

// A program's server: a few pages, one behind Basic authentication, one streamed.
class TestServer : public btl::BTLHTTPServer {
public:
    TestServer(btl::BTLEventManager& em) : BTLHTTPServer(&em, "TestServer/1.0"), later_(em) {}

    int requests = 0;

protected:
    btl::EHTTPResult OnClientRequest(const btl::BTLHTTPRequest& request,
                                     btl::BTLHTTPResponse& response) override {
        ++requests;
        const std::string& url = request.GetURL();
        response.SetResponseType("text/plain");
        if (url.rfind("/params", 0) == 0) {
            std::string x = "-", y = "-";
            request.GetParam("x", x);
            request.GetParam("y", y);
            response.WriteText("url=" + url + ";x=" + x + ";y=" + y + ";host=" + request.GetHost());
            return btl::eOK;
        }
        if (url == "/secret") {
            if (!request.HasBasicAuthFor("user", "pa:ss")) {
                response.SetRealm("Plexaro");
                return btl::eUnauthorized;
            }
            response.WriteText("welcome");
            return btl::eOK;
        }
        if (url == "/moved") {
            response.SetRedirLocation("/params");
            return btl::eMovedPermanently;
        }
        if (url == "/cached") {
            if (!request.IsNewer(kResourceTime)) return btl::eNotModified;
            response.WriteText("fresh");
            return btl::eOK;
        }
        if (url == "/bad") return static_cast<btl::EHTTPResult>(9);
        if (url == "/big") {
            response.WriteText(std::string(300000, 'b'));
            return btl::eOK;
        }
        return btl::eNotFound;
    }

    btl::EStreamingResponse OnInitialClientRequest(
        const btl::BTLHTTPRequest& request, btl::BTLHTTPResponse& response,
        btl::IBTLHTTPServerResponseStream* stream) override {
        if (request.GetURL() == "/stream") return btl::eStreamingStart;
        if (request.GetURL() == "/deferred") {
            // The program writes the whole answer later, header included.
            later_.Arm([this, stream] {
                btl::BTLHTTPResponse own;
                own.WriteText("late");
                WriteResponse(stream, btl::eOK, own);
                stream->EndResponse(false, true);
            });
            return static_cast<btl::EStreamingResponse>(7);
        }
        return btl::eNoStreaming;
    }

    void OnClientRequestStreaming(const btl::BTLHTTPRequest&, btl::BTLHTTPResponse&,
                                  btl::IBTLHTTPServerResponseStream* stream) override {
        stream->Write("part1;");
        later_.Arm([this, stream] {
            EXPECT_TRUE(stream->IsConnected());
            stream->Write(std::string("part2"));
            stream->EndResponse(true, false);
        });
    }

private:
    Later later_;
};

class HTTPServerTest : public ::testing::Test {
protected:
    HTTPServerTest() {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        server_ = std::make_unique<TestServer>(em_);
        server_->EnableLogging(install_.Path("requests.log").string(), 1);
        EXPECT_TRUE(server_->Listen(
            btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0")));
        port_ = std::to_string(server_->GetListeningPort());
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port_ + path; }

    // Runs curl with `args` (the URL among them) while the server runs; keeps the response
    // head and body. Returns curl's exit code.
    int Curl(std::vector<std::string> args) {
        const std::string head = install_.Path("head.txt").string();
        const std::string body = install_.Path("body.txt").string();
        fs::remove(head);
        fs::remove(body);
        std::vector<std::string> argv = {"curl", "-sS", "--max-time", "20", "-D", head, "-o", body};
        argv.insert(argv.end(), args.begin(), args.end());
        plexaro::testing::ChildProcess curl("/usr/bin/curl", argv);
        std::optional<int> code;
        EXPECT_TRUE(transporttest::RunUntil(em_, [&] {
            if (!code) code = curl.Wait(0ms);
            return code.has_value();
        }));
        head_ = plexaro::testing::ReadFile(head);
        body_ = plexaro::testing::ReadFile(body);
        return code.value_or(-1);
    }

    std::string StatusLine() const { return head_.substr(0, head_.find("\r\n")); }
    bool HeadHas(const std::string& line) const {
        return head_.find("\r\n" + line + "\r\n") != std::string::npos;
    }
    std::string RequestLog() const {
        return plexaro::testing::ReadFile(install_.Path("requests.log"));
    }

    plexaro::testing::TempInstallation install_;
    eventlooptest::LogCapture logs_;
    btl::BTLEventManager em_;
    std::unique_ptr<TestServer> server_;
    std::string port_;
    std::string head_;
    std::string body_;
};

TEST_F(HTTPServerTest, AnswersCurlWithParameters) {
    ASSERT_EQ(Curl({Url("/params?x=1&y=a+b%21")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_, "url=/params;x=1;y=a b!;host=127.0.0.1:" + port_);
    EXPECT_TRUE(HeadHas("Server: TestServer/1.0"));
    EXPECT_TRUE(HeadHas("Content-Type: text/plain"));
    EXPECT_TRUE(HeadHas("Content-Length: " + std::to_string(body_.size())));

    // A form body: its parameters count, the query string stays part of the URL.
    ASSERT_EQ(Curl({"--data", "x=2&y=%41", Url("/params?x=9")}), 0);
    EXPECT_EQ(body_, "url=/params?x=9;x=2;y=A;host=127.0.0.1:" + port_);

    // A body larger than the socket buffers goes out whole before the connection closes.
    ASSERT_EQ(Curl({Url("/big")}), 0);
    EXPECT_EQ(body_, std::string(300000, 'b'));
}

TEST_F(HTTPServerTest, BasicAuthenticationAndItsRequestLog) {
    ASSERT_EQ(Curl({Url("/secret")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 401 Unauthorized");
    EXPECT_TRUE(HeadHas("WWW-Authenticate: Basic realm=\"Plexaro\""));
    ASSERT_EQ(Curl({"-u", "user:wrong", Url("/secret")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 401 Unauthorized");
    ASSERT_EQ(Curl({"-u", "user:pa:ss", Url("/secret")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_, "welcome");

    const std::string log = RequestLog();
    EXPECT_NE(log.find("127.0.0.1 - ["), std::string::npos) << log;
    EXPECT_NE(log.find("] \"/secret\" 401 "), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.1 user ["), std::string::npos) << log;
    EXPECT_NE(log.find("] \"/secret\" 200 "), std::string::npos) << log;
    // No password reaches the request log or the process log.
    EXPECT_EQ(log.find("pa:ss"), std::string::npos);
    EXPECT_EQ(log.find("wrong"), std::string::npos);
    EXPECT_FALSE(logs_.Mentions("pa:ss"));
}

TEST_F(HTTPServerTest, EveryResult) {
    ASSERT_EQ(Curl({Url("/nowhere")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 404 Object Not Found");
    EXPECT_TRUE(HeadHas("Content-Type: text/html"));
    EXPECT_NE(body_.find("The URL specified was not found on this server."), std::string::npos);

    ASSERT_EQ(Curl({Url("/moved")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 301 Moved Permanently");
    EXPECT_TRUE(HeadHas("Location: /params"));

    ASSERT_EQ(Curl({"-H", "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT", Url("/cached")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 304 Object Not Changed");
    ASSERT_EQ(Curl({"-H", "If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT", Url("/cached")}), 0);
    EXPECT_EQ(body_, "fresh");

    // A result the server does not know: nothing is sent, the log says 501.
    EXPECT_NE(Curl({Url("/bad")}), 0);
    EXPECT_EQ(head_, "");
    EXPECT_NE(RequestLog().find("\"/bad\" 501 0\r\n"), std::string::npos) << RequestLog();
}

TEST_F(HTTPServerTest, StreamsAResponseOverTime) {
    ASSERT_EQ(Curl({Url("/stream")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_TRUE(head_.find("Expires: ") != std::string::npos);
    EXPECT_EQ(head_.find("Content-Length"), std::string::npos);
    EXPECT_EQ(body_, "part1;part2");
    EXPECT_NE(RequestLog().find("\"/stream\" 200 "), std::string::npos) << RequestLog();

    ASSERT_EQ(Curl({Url("/deferred")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_, "late");
    EXPECT_NE(RequestLog().find("\"/deferred\" 401 "), std::string::npos) << RequestLog();
}

TEST_F(HTTPServerTest, RefusesOversizedRequests) {
    ASSERT_EQ(Curl({Url("/params?" + std::string(9000, 'q'))}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 414 URI Too Long");

    ASSERT_EQ(Curl({"-H", "X-Big: " + std::string(9000, 'h'), Url("/params")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 431 Request Header Fields Too Large");

    const fs::path big = install_.Path("big.bin");
    std::ofstream(big) << std::string(2 * 1024 * 1024, 'p');
    ASSERT_EQ(Curl({"--data-binary", "@" + big.string(), Url("/params")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(server_->requests, 0);
    EXPECT_TRUE(logs_.Has(btl::LOG_LEVEL_WARN,
                          "Refused HTTP request from 127.0.0.1 with status 413: it exceeds the "
                          "size limits"));
    EXPECT_NE(RequestLog().find("\"/params\" 413 "), std::string::npos) << RequestLog();

    // The server goes on serving.
    ASSERT_EQ(Curl({Url("/params?x=1")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
}

// A raw client on loopback, for what curl would smooth over.
class RawClient {
public:
    explicit RawClient(const std::string& port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }
    ~RawClient() { close(fd_); }
    void Send(const std::string& text) {
        ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Takes what has arrived; true once the server has closed.
    bool Poll() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) closed = true;
            return closed;
        }
    }
    std::string received;
    bool closed = false;

private:
    int fd_ = -1;
};

TEST_F(HTTPServerTest, KeepAliveAndConnectionClose) {
    RawClient client(port_);
    // Lower-case keep-alive keeps the connection; a request line without a version answers
    // with a status line that starts with the space.
    client.Send("GET /params?x=1 HTTP/1.1\r\nConnection: keep-alive\r\nHost: h1\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] {
        client.Poll();
        return client.received.find("host=h1") != std::string::npos;
    }));
    EXPECT_EQ(client.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_FALSE(client.closed);
    client.received.clear();

    // The host of the earlier request stays; without keep-alive the connection then closes.
    client.Send("GET /params?x=2\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] { return client.Poll(); }));
    EXPECT_EQ(client.received.rfind(" 200 OK\r\n", 0), 0u) << client.received;
    EXPECT_NE(client.received.find("x=2;y=-;host=h1"), std::string::npos) << client.received;
}

TEST_F(HTTPServerTest, UnreadableDateIsIgnoredAndTheServerGoesOn) {
    RawClient client(port_);
    client.Send(
        "GET /cached HTTP/1.1\r\nConnection: keep-alive\r\nIf-Modified-Since: X 1 -\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] {
        client.Poll();
        return client.received.find("fresh") != std::string::npos;
    }));
    EXPECT_EQ(client.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << client.received;
    EXPECT_TRUE(logs_.Has(btl::LOG_LEVEL_WARN, "Unable to interpret X 1 -"));
    client.received.clear();
    client.Send("GET /params?x=2 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] { return client.Poll(); }));
    EXPECT_NE(client.received.find("x=2"), std::string::npos) << client.received;
}

TEST_F(HTTPServerTest, SecondRequestOfABlockIsDiscarded) {
    RawClient client(port_);
    client.Send(
        "GET /params?x=1 HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n"
        "GET /params?x=2 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] {
        client.Poll();
        return server_->requests == 1 && client.received.find("x=1") != std::string::npos;
    }));
    // Nothing more comes for the second request; a third one is served.
    client.Send("GET /params?x=3 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(transporttest::RunUntil(em_, [&] { return client.Poll(); }));
    EXPECT_EQ(server_->requests, 2);
    EXPECT_EQ(client.received.find("x=2"), std::string::npos);
    EXPECT_NE(client.received.find("x=3"), std::string::npos);
}

TEST_F(HTTPServerTest, ClosedConnectionsGoAtTheNextTick) {
    {
        RawClient client(port_);
        client.Send("GET /params HT");
        ASSERT_TRUE(transporttest::RunUntil(em_, [&] { return server_->requests == 0; }));
    }
    EXPECT_TRUE(transporttest::RunUntil(
        em_, [&] { return logs_.Has(btl::LOG_LEVEL_DEBUG, "Client Disconnected"); }, 5s));
}

TEST_F(HTTPServerTest, ListenCloseAndListenAgain) {
    server_->Close();
    EXPECT_EQ(server_->GetListeningPort(), 0);
    EXPECT_NE(Curl({"--connect-timeout", "5", Url("/params")}), 0);
    ASSERT_TRUE(
        server_->Listen(btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0")));
    port_ = std::to_string(server_->GetListeningPort());
    ASSERT_EQ(Curl({Url("/params")}), 0);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    server_->Destroy();
}

}  // namespace
