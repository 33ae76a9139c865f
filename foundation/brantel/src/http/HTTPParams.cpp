#include "HTTPParams.h"

#include "Brantel/BTLHTTPRequest.h"

namespace btl::http {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ExpandParam(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            out += ' ';
            continue;
        }
        if (c == '%' && i + 2 < value.size()) {
            const int high = HexValue(value[i + 1]);
            const int low = HexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void DecodePostedParams(BTLHTTPRequest& request, const std::string& text) {
    size_t pos = 0;
    for (;;) {
        const size_t mark = text.find_first_of("&=", pos);
        if (mark == std::string::npos) {
            if (pos < text.size()) request.AddParam(text.substr(pos), std::string());
            return;
        }
        const std::string name = text.substr(pos, mark - pos);
        if (text[mark] == '&') {
            request.AddParam(name, std::string());
            pos = mark + 1;
            continue;
        }
        const size_t amp = text.find('&', mark + 1);
        const size_t end = amp == std::string::npos ? text.size() : amp;
        request.AddParam(name, ExpandParam(text.substr(mark + 1, end - mark - 1)));
        if (amp == std::string::npos) return;
        pos = amp + 1;
    }
}

}  // namespace btl::http
