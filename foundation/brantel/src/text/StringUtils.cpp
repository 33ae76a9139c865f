#include <cstdio>
#include <string>

#include "Brantel/BTLStringUtils.h"
#include "text/XmlEntity.h"

namespace btl {
namespace {

template <class IsStripped>
void Strip(std::string& text, String::EStrip which, IsStripped isStripped) {
    if ((which & String::StripLeading) != 0) {
        size_t first = 0;
        while (first < text.size() && isStripped(text[first])) ++first;
        text.erase(0, first);
    }
    if ((which & String::StripTrailing) != 0) {
        size_t end = text.size();
        while (end > 0 && isStripped(text[end - 1])) --end;
        text.erase(end);
    }
}

int LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

void StringStrip(std::string& text, String::EStrip which, char c) {
    Strip(text, which, [c](char x) { return x == c; });
}

void StringStrip(std::string& text, String::EStrip which, const std::string& set) {
    Strip(text, which, [&set](char x) { return set.find(x) != std::string::npos; });
}

// The whole texts are compared: a comparison over the shorter length only would call "abc"
// and "ABCD", or the empty text and anything, equal, and callers use the result as equality.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const int diff = LowerAscii(static_cast<unsigned char>(a[i])) -
                         LowerAscii(static_cast<unsigned char>(b[i]));
        if (diff != 0) return diff;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string EscapeXMLChars(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    char ref[16];
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (const char* entity = XmlEntityOf(c)) {
            out += entity;
        } else if (b >= 0x80) {
            std::snprintf(ref, sizeof ref, "&#x%x;", static_cast<unsigned>(b));
            out += ref;
        } else {
            out += c;
        }
    }
    return out;
}

std::string URIEncode(const std::string& text) {
    static constexpr char kReserved[] = "!#$%&'()*+,/:;=?@[]";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        if (c != '\0' && std::string_view(kReserved).find(c) != std::string_view::npos) {
            const unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace btl
