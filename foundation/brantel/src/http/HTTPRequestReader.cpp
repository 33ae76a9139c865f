#include "HTTPRequestReader.h"

#include <cctype>
#include <exception>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "HTTPDate.h"

namespace btl::http {

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    return CompareNoCase(a, b) == 0;
}

void Strip(std::string& text) {
    StringStrip(text, String::StripBoth, ' ');
}

}  // namespace

size_t HTTPRequestReader::LineCap() const {
    switch (m_state) {
        case RequestLine:
            return kMaxRequestLineBytes;
        case Headers:
        case PostHeaders:
            return kMaxHeaderLineBytes;
        default:
            return kMaxBodyBytes;
    }
}

void HTTPRequestReader::Feed(const char* data, size_t size) {
    // Whatever a client sends, a fault in reading it ends this request only, never the
    // server's event loop.
    try {
        FeedBytes(data, size);
    } catch (const std::exception& e) {
        LogErr("Unable to read HTTP request: %s", e.what());
        Refuse(kStatusBadRequest);
    }
}

void HTTPRequestReader::FeedBytes(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (m_state == Complete || m_state == Refused) return;
        const char c = data[i];
        if (c == '\n') {
            HandleLine();
            continue;
        }
        if (c == '\r') continue;
        if (m_state == Body) {
            // The body is complete once the announced count has come, with or without a line
            // feed after it.
            m_line += c;
            if (--m_remaining == 0) HandleLine();
            continue;
        }
        if (m_line.size() >= LineCap()) {
            Refuse(m_state == RequestLine ? kStatusRequestLineTooLong : kStatusHeadersTooLarge);
            return;
        }
        m_line += c;
    }
}

void HTTPRequestReader::HandleLine() {
    switch (m_state) {
        case RequestLine:
            HandleRequestLine();
            break;
        case Headers:
        case PostHeaders:
            if (m_line.empty()) {
                EndOfHeaders();
                break;
            }
            HandleHeader();
            break;
        case Body:
            m_body = std::move(m_line);
            m_line.clear();
            m_state = Complete;
            break;
        default:
            break;
    }
}

void HTTPRequestReader::HandleRequestLine() {
    const size_t first = m_line.find(' ');
    const std::string method = m_line.substr(0, first);
    if (first != std::string::npos) {
        const size_t second = m_line.find(' ', first + 1);
        m_target = m_line.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos) m_version = m_line.substr(second + 1);
    }
    m_line.clear();
    // Every method other than POST is served as GET.
    m_state = EqualsNoCase(method, "POST") ? PostHeaders : Headers;
}

void HTTPRequestReader::EndOfHeaders() {
    if (m_state == Headers || m_remaining <= 0) {
        // A POST without a body (no Content-length, or 0) is complete here rather than
        // waiting for bytes that will never come.
        m_state = Complete;
        return;
    }
    m_state = Body;
}

void HTTPRequestReader::HandleHeader() {
    m_headerBytes += m_line.size();
    if (++m_headerCount > kMaxHeaderCount || m_headerBytes > kMaxHeaderBlockBytes) {
        Refuse(kStatusHeadersTooLarge);
        return;
    }
    const size_t colon = m_line.find(':');
    std::string name = m_line.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : m_line.substr(colon + 1);
    m_line.clear();
    Strip(name);
    Strip(value);

    if (EqualsNoCase(name, "Connection")) {
        m_keepAlive = EqualsNoCase(value, "Keep-Alive");
    } else if (EqualsNoCase(name, "Host")) {
        m_host = value;
    } else if (EqualsNoCase(name, "Referer")) {
        m_referer = value;
    } else if (EqualsNoCase(name, "Content-length")) {
        // Leading decimal digits; checked against the cap digit by digit, so that no count
        // can overflow or make the server keep more than it allows.
        size_t count = 0;
        for (size_t i = 0; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]));
             ++i) {
            count = count * 10 + static_cast<size_t>(value[i] - '0');
            if (count > kMaxBodyBytes) break;
        }
        if (count > kMaxBodyBytes && m_state == PostHeaders) {
            Refuse(kStatusBodyTooLarge);
            return;
        }
        m_remaining = static_cast<int32_t>(count > kMaxBodyBytes ? 0 : count);
    } else if (EqualsNoCase(name, "User-Agent")) {
        m_userAgent = value;
    } else if (EqualsNoCase(name, "Cookie")) {
        m_cookie = value;
    } else if (EqualsNoCase(name, "Authorization")) {
        const size_t space = value.find(' ');
        if (EqualsNoCase(value.substr(0, space), "Basic")) {
            m_credentials = space == std::string::npos ? std::string() : value.substr(space + 1);
        }
    } else if (EqualsNoCase(name, "If-Modified-Since")) {
        const std::string date = value.substr(0, value.find(';'));
        int64_t time = 0;
        if (ParseHTTPDate(date, time)) {
            m_ifModifiedSince = time;
            m_hasIfModifiedSince = true;
        } else {
            LogWarn("Unable to interpret %s", value.c_str());
        }
    }
}

void HTTPRequestReader::Refuse(int status) {
    m_state = Refused;
    m_refusalStatus = status;
    m_line.clear();
    m_line.shrink_to_fit();
}

void HTTPRequestReader::Reset() {
    m_state = RequestLine;
    m_refusalStatus = 0;
    m_target.clear();
    m_body.clear();
    m_line.clear();
    m_version.clear();
    m_cookie.clear();
    m_userAgent.clear();
    m_keepAlive = false;
    m_remaining = 0;
    m_hasIfModifiedSince = false;
    m_ifModifiedSince = 0;
    m_headerBytes = 0;
    m_headerCount = 0;
}

}  // namespace btl::http
