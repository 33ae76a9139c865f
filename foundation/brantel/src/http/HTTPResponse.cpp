#include "Brantel/BTLHTTPResponse.h"

#include <cstdio>

#include "Brantel/BTLStringUtils.h"
#include "text/XmlEntity.h"

namespace btl {

namespace {

constexpr size_t kBodyReserveBytes = 1000;
constexpr size_t kEntityRoomBytes = 1024;

// The UTF-16 code unit of one byte of the ANSI code page.
char16_t AnsiByteToUnit(unsigned char byte) {
    std::u16string wide;
    ToWideString(std::string(1, static_cast<char>(byte)), kCodePageAcp, wide);
    return wide.size() == 1 ? wide[0] : u'\uFFFD';
}

}  // namespace

BTLHTTPResponse::BTLHTTPResponse()
    : m_responseType("text/html"), m_contentType("text/html"), m_realm("TpmwpigEfnmCgevc") {
    m_body.reserve(kBodyReserveBytes);
}

void BTLHTTPResponse::SetResponseType(const std::string& type) {
    if (type == m_responseType) return;
    m_responseType = type;
    ResetContentType();
}

void BTLHTTPResponse::SetCharSet(const std::string& charSet) {
    if (charSet == m_charSet) return;
    m_charSet = charSet;
    ResetContentType();
}

void BTLHTTPResponse::ResetContentType() {
    m_contentType = m_responseType;
    if (m_charSet.empty()) return;
    if (!m_responseType.empty()) m_contentType += "; ";
    m_contentType += "charset=";
    m_contentType += m_charSet;
}

void BTLHTTPResponse::WriteText(const std::string& text) {
    m_body.insert(m_body.end(), text.begin(), text.end());
}

void BTLHTTPResponse::WriteBinary(const unsigned char* data, size_t size) {
    if (size == 0) return;
    m_body.insert(m_body.end(), data, data + size);
}

void BTLHTTPResponse::WriteTextFiltered(const std::string& text) {
    std::string encoded;
    EncodeEntities(text, encoded);
    WriteText(encoded);
}

void BTLHTTPResponse::EncodeEntities(const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size() + kEntityRoomBytes);
    // Code units of the high bytes met so far: a conversion per distinct byte, not per byte.
    char16_t units[128];
    bool known[128] = {};
    char ref[16];
    for (const char c : in) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (const char* entity = XmlEntityOf(c)) {
            out += entity;
        } else if (b == 0xA3) {
            out += "&pound;";
        } else if (b < 0x80) {
            out += c;
        } else {
            if (!known[b - 0x80]) {
                units[b - 0x80] = AnsiByteToUnit(b);
                known[b - 0x80] = true;
            }
            std::snprintf(ref, sizeof ref, "&#x%hx;", static_cast<unsigned short>(units[b - 0x80]));
            out += ref;
        }
    }
}

}  // namespace btl
