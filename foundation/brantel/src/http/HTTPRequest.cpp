#include "Brantel/BTLHTTPRequest.h"

#include <algorithm>

namespace btl {

namespace {

// The 6-bit value of a Base64 character; -1 outside the alphabet.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Equality whose time depends on the lengths only, not on where the texts differ.
bool SameText(const std::string& a, const std::string& b) {
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

}  // namespace

BTLHTTPRequest::BTLHTTPRequest(const std::string& url, bool hasIfModifiedSince,
                               const int64_t& ifModifiedSince,
                               const std::string& encodedCredentials, const std::string& cookie,
                               const std::string& userAgent, const std::string& remoteAddress,
                               const std::string& referrerURL)
    : m_url(url),
      m_userAgent(userAgent),
      m_cookie(cookie),
      m_remoteAddress(remoteAddress),
      m_referrerURL(referrerURL),
      m_hasIfModifiedSince(hasIfModifiedSince),
      m_ifModifiedSince(ifModifiedSince) {
    DecodeBase64(encodedCredentials, m_credentials);
}

bool BTLHTTPRequest::HasBasicAuthFor(const std::string& user, const std::string& password) const {
    const size_t colon = m_credentials.find(':');
    if (colon == std::string::npos) return false;
    // Both halves are always compared, so the time does not tell which one was wrong.
    const bool userMatches = SameText(m_credentials.substr(0, colon), user);
    const bool passwordMatches = SameText(m_credentials.substr(colon + 1), password);
    return userMatches && passwordMatches;
}

bool BTLHTTPRequest::GetParam(const std::string& name, std::string& value) const {
    const auto it = m_params.find(name);
    if (it == m_params.end()) return false;
    value = it->second;
    return true;
}

void BTLHTTPRequest::AddParam(const std::string& name, const std::string& value) {
    m_params[name] = value;
}

bool BTLHTTPRequest::IsNewer(const int64_t& time) const {
    return !m_hasIfModifiedSince || m_ifModifiedSince < time;
}

void BTLHTTPRequest::DecodeBase64(std::string encoded, std::string& decoded) {
    decoded.clear();
    size_t pos = 0;
    const size_t size = encoded.size();
    for (;;) {
        while (pos < size && (encoded[pos] == '\r' || encoded[pos] == '\n')) ++pos;
        // An incomplete final group carries no whole byte we could trust.
        if (size - pos < 4) return;
        const int a = Base64Value(encoded[pos]);
        const int b = Base64Value(encoded[pos + 1]);
        if (a < 0 || b < 0) return;
        decoded += static_cast<char>((a << 2) | (b >> 4));
        if (encoded[pos + 2] == '=') {
            pos += 4;
            continue;
        }
        const int c = Base64Value(encoded[pos + 2]);
        if (c < 0) return;
        decoded += static_cast<char>(((b & 0x0F) << 4) | (c >> 2));
        if (encoded[pos + 3] == '=') {
            pos += 4;
            continue;
        }
        const int d = Base64Value(encoded[pos + 3]);
        if (d < 0) return;
        decoded += static_cast<char>(((c & 0x03) << 6) | d);
        pos += 4;
    }
}

}  // namespace btl
