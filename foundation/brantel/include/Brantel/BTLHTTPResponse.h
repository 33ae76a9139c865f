#pragma once

// What a program answers to one HTTP request of the embedded HTTP server: the response value,
// the result that selects the status line, and the stream through which a program writes a
// response that it produces over time.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace btl {

// The program's answer to a request; selects the status line and headers.
enum EHTTPResult {
    eOK = 0,                // 200 OK with Content-Length
    eOKStreaming = 1,       // 200 OK without Content-Length, with Expires
    eNotFound = 2,          // 404 Object Not Found
    eMovedPermanently = 3,  // 301 Moved Permanently with Location
    eUnauthorized = 4,      // 401 Unauthorized with a Basic challenge for the realm
    eNotModified = 5,       // 304 Object Not Changed
};

// How the program takes a request when it first arrives.
enum EStreamingResponse {
    eNoStreaming = 0,        // answer at once through OnClientRequest
    eStreamingStart = 1,     // the streaming header goes out now; OnClientRequestStreaming next
    eStreamingDeferred = 2,  // (and any other value) the program writes everything later
};

// The body and header values of one response. A plain copyable value.
class BTLHTTPResponse {
public:
    // Body empty (1,000 bytes reserved), type "text/html", no character set, realm
    // "TpmwpigEfnmCgevc", no redirect, cacheable.
    BTLHTTPResponse();

    // Each recomposes the content type when the text changes: the type, then, when a
    // character set is given, "; " (only after a non-empty type) and "charset=<set>".
    void SetResponseType(const std::string& type);
    void SetCharSet(const std::string& charSet);
    const std::string& GetResponseType() const { return m_responseType; }
    const std::string& GetCharSet() const { return m_charSet; }
    const std::string& GetContentType() const { return m_contentType; }

    void SetRedirLocation(const std::string& location) { m_redirLocation = location; }
    const std::string& GetRedirLocation() const { return m_redirLocation; }
    void SetRealm(const std::string& realm) { m_realm = realm; }
    const std::string& GetRealm() const { return m_realm; }

    // Marks the response not to be cached: a 200 answer then carries "Expires: " with now.
    void DontCache() { m_noCache = true; }
    bool IfDontCache() const { return m_noCache; }

    void WriteText(const std::string& text);
    void WriteBinary(const unsigned char* data, size_t size);
    // Appends the text with its markup characters as entities (EncodeEntities).
    void WriteTextFiltered(const std::string& text);

    // The first body byte; null when the body is empty.
    const unsigned char* GetDataPtr() const { return m_body.empty() ? nullptr : m_body.data(); }
    size_t GetDataSize() const { return m_body.size(); }

    // `out` becomes `in` with '"' '&' '\'' '<' '>' as named entities, 0xA3 as "&pound;" and
    // every other byte from 0x80 as "&#x<hex>;" of its character in the ANSI code page.
    static void EncodeEntities(const std::string& in, std::string& out);

private:
    void ResetContentType();

    std::vector<unsigned char> m_body;
    std::string m_responseType;
    std::string m_charSet;
    std::string m_contentType;
    std::string m_redirLocation;
    std::string m_realm;
    bool m_noCache = false;
};

// A response that the program writes over time, implemented by the server's connection. Used
// on the server's thread only; valid until EndResponse (or until the server is destroyed).
class IBTLHTTPServerResponseStream {
public:
    // Write all bytes of the text; false when the connection is no longer open.
    bool Write(const std::string& text) {
        return Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    bool Write(const char* text) {
        return Write(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    }
    // Writes bytes; false, nothing written, when the connection is no longer open.
    virtual bool Write(const unsigned char* data, size_t size) = 0;
    // The version text of the request line ("HTTP/1.1"); empty when the line had none.
    virtual const std::string& GetHTTPVersion() = 0;
    virtual bool IsConnected() = 0;
    // Ends a streamed response: logs the request (status 401 when `unauthorized`, else 200)
    // when request logging is on, closes the connection when `closeConnection`, and lets the
    // connection read its next request (keep-alive) or close.
    virtual void EndResponse(bool closeConnection, bool unauthorized) = 0;

protected:
    ~IBTLHTTPServerResponseStream() = default;
};

}  // namespace btl
