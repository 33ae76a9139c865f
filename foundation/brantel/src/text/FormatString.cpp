#include <cstdio>
#include <cstring>
#include <vector>

#include "Brantel/BTLStringUtils.h"

namespace btl {
namespace {

bool IsFlagOrWidth(char c) {
    return c != '\0' && std::strchr("-+ #0123456789.*", c) != nullptr;
}

// True when some conversion of `format` carries one of the dialect's size prefixes, so that
// the common format passes through without being copied.
bool NeedsRewrite(const char* format) {
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        ++p;
        if (*p == '%') {
            ++p;
            continue;
        }
        while (IsFlagOrWidth(*p)) ++p;
        if (*p == 'I') return true;
    }
    return false;
}

// Copies `format` through `put`, rewriting the size prefixes; false when `put` refused a char.
template <class Put>
bool Rewrite(const char* format, Put put) {
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            if (!put(*p++)) return false;
            continue;
        }
        if (!put(*p++)) return false;
        if (*p == '%') {
            if (!put(*p++)) return false;
            continue;
        }
        while (IsFlagOrWidth(*p)) {
            if (!put(*p++)) return false;
        }
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            if (!put('l') || !put('l')) return false;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I') {
            if (!put('z')) return false;
            p += 1;
        }
    }
    return true;
}

}  // namespace

const char* RewritePrintfDialect(const char* format, std::string& out) {
    if (format == nullptr || !NeedsRewrite(format)) return format;
    out.clear();
    out.reserve(std::strlen(format) + 8);
    Rewrite(format, [&out](char c) {
        out += c;
        return true;
    });
    return out.c_str();
}

const char* RewritePrintfDialect(const char* format, char* buf, size_t size) {
    if (format == nullptr || !NeedsRewrite(format)) return format;
    if (size == 0) return nullptr;
    size_t used = 0;
    const bool fits = Rewrite(format, [&](char c) {
        if (used + 1 >= size) return false;
        buf[used++] = c;
        return true;
    });
    buf[used] = '\0';
    return fits ? buf : nullptr;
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
