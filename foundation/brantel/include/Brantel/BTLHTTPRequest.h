#pragma once

// One HTTP request as the embedded HTTP server hands it to the program that embeds it: the URL,
// the decoded query or form parameters, the decoded Basic credentials and a few header values.
// A plain copyable value; it is built by the server and read by the program on the server's
// thread.

#include <cstdint>
#include <map>
#include <string>

namespace btl {

class BTLHTTPRequest {
public:
    // Parameters by name; names are compared byte by byte (case-sensitive).
    using ParamMap = std::map<std::string, std::string>;

    // `ifModifiedSince` in seconds since 1970-01-01 UTC, meaningful when `hasIfModifiedSince`.
    // `encodedCredentials` is the Base64 text of a Basic "Authorization" header; the request
    // keeps its decoding (normally "user:password"). The host starts empty.
    BTLHTTPRequest(const std::string& url, bool hasIfModifiedSince, const int64_t& ifModifiedSince,
                   const std::string& encodedCredentials, const std::string& cookie,
                   const std::string& userAgent, const std::string& remoteAddress,
                   const std::string& referrerURL);

    const std::string& GetURL() const { return m_url; }
    const std::string& GetHost() const { return m_host; }
    // The decoded Basic credentials; empty when none were sent.
    const std::string& GetBasicAuth() const { return m_credentials; }
    const std::string& GetCookie() const { return m_cookie; }
    const std::string& GetReferrerURL() const { return m_referrerURL; }
    const std::string& GetRemoteAddress() const { return m_remoteAddress; }
    const std::string& GetUserAgent() const { return m_userAgent; }
    bool HasBasicAuth() const { return !m_credentials.empty(); }
    // Whether the Basic credentials are exactly `user` and `password` (split at the first
    // ':'). The comparison takes the same time wherever the texts differ.
    bool HasBasicAuthFor(const std::string& user, const std::string& password) const;

    void SetHost(const std::string& host) { m_host = host; }

    // true and the value when `name` is present; false, `value` untouched, when not.
    bool GetParam(const std::string& name, std::string& value) const;
    // Inserts `name`, or replaces its value.
    void AddParam(const std::string& name, const std::string& value);
    const ParamMap& GetParams() const { return m_params; }

    // Whether a resource modified at `time` (seconds since 1970) is newer than the client's
    // copy: true when no If-Modified-Since came or it is earlier than `time`.
    bool IsNewer(const int64_t& time) const;

private:
    // Standard Base64 (RFC 4648). Line ends between groups are skipped; decoding stops at a
    // character outside the alphabet or an incomplete final group, keeping what came before.
    static void DecodeBase64(std::string encoded, std::string& decoded);

    ParamMap m_params;
    std::string m_host;
    std::string m_url;
    std::string m_credentials;
    std::string m_userAgent;
    std::string m_cookie;
    std::string m_remoteAddress;
    std::string m_referrerURL;
    bool m_hasIfModifiedSince;
    int64_t m_ifModifiedSince;
};

}  // namespace btl
