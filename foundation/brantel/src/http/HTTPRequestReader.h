#pragma once

// The request parser of one connection of the embedded HTTP server: bytes in, one request's
// line, headers and form body out.
//
// Lines end at a line feed; carriage returns are dropped. A POST has a body of at most its
// Content-length, which also ends at its first line feed. Bytes that come after a complete
// request (before Reset) are discarded, so a second request in the same block is lost.
//
// Lengths from the peer are checked before anything is kept: a request line, header line,
// header block or announced body above its cap refuses the request with an HTTP status, and
// the reader keeps nothing more until it is reset.

#include <cstddef>
#include <cstdint>
#include <string>

namespace btl::http {

// Caps on what one request may make the server keep.
inline constexpr size_t kMaxRequestLineBytes = 8192;   // larger: 414
inline constexpr size_t kMaxHeaderLineBytes = 8192;    // one header line; larger: 431
inline constexpr size_t kMaxHeaderBlockBytes = 65536;  // all header lines together; larger: 431
inline constexpr size_t kMaxHeaderCount = 100;         // more header lines: 431
inline constexpr size_t kMaxBodyBytes = 1024 * 1024;   // a larger Content-length: 413

inline constexpr int kStatusBadRequest = 400;
inline constexpr int kStatusBodyTooLarge = 413;
inline constexpr int kStatusRequestLineTooLong = 414;
inline constexpr int kStatusHeadersTooLarge = 431;

class HTTPRequestReader {
public:
    enum State { RequestLine = 0, Headers = 1, PostHeaders = 2, Body = 3, Complete = 4, Refused };

    // Takes one block of received bytes. Stops taking bytes once the request is complete or
    // refused. Never throws: a request that cannot be read is refused with 400.
    void Feed(const char* data, size_t size);

    State GetState() const { return m_state; }
    // The HTTP status of a refused request (400, 413, 414 or 431); 0 otherwise.
    int GetRefusalStatus() const { return m_refusalStatus; }

    // Back to reading a request line. Host, credentials and referer stay until a later request
    // sends them again.
    void Reset();

    const std::string& GetTarget() const { return m_target; }
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetBody() const { return m_body; }
    const std::string& GetHost() const { return m_host; }
    // The Basic credentials, still Base64-encoded.
    const std::string& GetCredentials() const { return m_credentials; }
    const std::string& GetCookie() const { return m_cookie; }
    const std::string& GetUserAgent() const { return m_userAgent; }
    const std::string& GetReferer() const { return m_referer; }
    bool IsKeepAlive() const { return m_keepAlive; }
    bool HasIfModifiedSince() const { return m_hasIfModifiedSince; }
    int64_t GetIfModifiedSince() const { return m_ifModifiedSince; }

private:
    void FeedBytes(const char* data, size_t size);
    void HandleLine();
    void HandleRequestLine();
    void HandleHeader();
    void EndOfHeaders();
    void Refuse(int status);
    size_t LineCap() const;

    State m_state = RequestLine;
    int m_refusalStatus = 0;
    std::string m_line;
    std::string m_target;
    std::string m_version;
    std::string m_body;
    std::string m_host;
    std::string m_credentials;
    std::string m_cookie;
    std::string m_userAgent;
    std::string m_referer;
    bool m_keepAlive = false;
    int32_t m_remaining = 0;
    bool m_hasIfModifiedSince = false;
    int64_t m_ifModifiedSince = 0;
    size_t m_headerBytes = 0;
    size_t m_headerCount = 0;
};

}  // namespace btl::http
