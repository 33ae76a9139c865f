#include "Brantel/BTLStringUtils.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace btl {

const char* RewritePrintfDialect(const char* format, std::string& out) {
    if (format == nullptr || std::strchr(format, 'I') == nullptr) return format;
    out.clear();
    out.reserve(std::strlen(format) + 8);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        // Flags, width and precision pass through unchanged.
        while (*p != '\0' && std::strchr("-+ #0123456789.*", *p) != nullptr) out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I') {
            out += 'z';
            p += 1;
        }
    }
    return out.c_str();
}

void VFormatString(std::string& out, const char* format, va_list args) {
    std::string rewritten;
    const char* fmt = RewritePrintfDialect(format, rewritten);
    char stackBuf[4096];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    if (n < 0) {
        out.clear();
        return;
    }
    if (static_cast<size_t>(n) < sizeof stackBuf) {
        out.assign(stackBuf, static_cast<size_t>(n));
        return;
    }
    std::vector<char> heapBuf(static_cast<size_t>(n) + 1);
    std::vsnprintf(heapBuf.data(), heapBuf.size(), fmt, args);
    out.assign(heapBuf.data(), static_cast<size_t>(n));
}

void FormatString(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VFormatString(out, format, args);
    va_end(args);
}

}  // namespace btl
