// QZString operations built on the body: the replace forms, searches, comparison, hashing,
// case changes and stripping.

#include <algorithm>
#include <cstring>

#include "Strandel/QZString.h"

namespace qz {

namespace {

// Case changes and case-blind comparison use the classic locale: only ASCII letters change.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

QZString& QZString::replace(size_t pos, size_t k, const char* s) {
    return replace(pos, k, s, std::strlen(s));
}
QZString& QZString::replace(size_t pos, size_t k, const QZString& s) {
    return replace(pos, k, s.data(), s.length());
}
QZString& QZString::replace(size_t pos, size_t k, const QZString& s, size_t n) {
    return replace(pos, k, s.data(), std::min(n, s.length()));
}
QZString& QZString::insert(size_t pos, const char* s) {
    return replace(pos, 0, s);
}
QZString& QZString::insert(size_t pos, const char* s, size_t n) {
    return replace(pos, 0, s, n);
}
QZString& QZString::insert(size_t pos, const QZString& s) {
    return replace(pos, 0, s);
}
QZString& QZString::insert(size_t pos, const QZString& s, size_t n) {
    return replace(pos, 0, s, n);
}
QZString& QZString::prepend(const char* s) {
    return replace(0, 0, s);
}
QZString& QZString::prepend(const char* s, size_t n) {
    return replace(0, 0, s, n);
}
QZString& QZString::prepend(const QZString& s) {
    return replace(0, 0, s);
}
QZString& QZString::prepend(const QZString& s, size_t n) {
    return replace(0, 0, s, n);
}
QZString& QZString::append(const char* s) {
    return replace(length(), 0, s);
}
QZString& QZString::append(const char* s, size_t n) {
    return replace(length(), 0, s, n);
}
QZString& QZString::append(const QZString& s) {
    return replace(length(), 0, s);
}
QZString& QZString::append(const QZString& s, size_t n) {
    return replace(length(), 0, s, n);
}
QZString& QZString::append(char c) {
    return append(c, 1);
}
QZString& QZString::remove(size_t pos) {
    return replace(pos, NPOS, nullptr, 0);
}
QZString& QZString::remove(size_t pos, size_t k) {
    return replace(pos, k, nullptr, 0);
}

void QZString::toLower() {
    AboutToModify(0, false);
    std::transform(m_body->data, m_body->data + m_body->length, m_body->data, AsciiLower);
}

void QZString::toUpper() {
    AboutToModify(0, false);
    std::transform(m_body->data, m_body->data + m_body->length, m_body->data, AsciiUpper);
}

uint64_t QZString::hash() const {
    uint64_t h = 0;
    const char* p = data();
    for (size_t i = 0, n = length(); i < n; ++i) {
        // Each byte counts as a signed value, sign-extended: bytes 0x80..0xFF subtract.
        const auto b = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(p[i])));
        h ^= b + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

QZSubString QZString::strip(EStripType t, char c) const {
    const char* p = data();
    const size_t len = length();
    size_t start = 0;
    if (t & eLeading) {
        while (start < len && p[start] == c) ++start;
    }
    size_t end = len;
    if (t & eTrailing) {
        while (end > start && p[end - 1] == c) --end;
    }
    return {*this, start, end - start};
}

size_t QZString::index(char c, size_t start) const {
    const size_t len = length();
    if (start >= len) return NPOS;
    const void* hit = std::memchr(data() + start, c, len - start);
    return hit == nullptr ? NPOS : static_cast<const char*>(hit) - data();
}

size_t QZString::last(char c) const {
    const void* hit = memrchr(data(), c, length());
    return hit == nullptr ? NPOS : static_cast<const char*>(hit) - data();
}

size_t QZString::first(const char* set) const {
    return first(set, std::strlen(set));
}

size_t QZString::first(const char* set, size_t n) const {
    const char* p = data();
    for (size_t i = 0, len = length(); i < len; ++i) {
        if (std::memchr(set, p[i], n) != nullptr) return i;
    }
    return NPOS;
}

size_t QZString::index(const char* pat, size_t patlen, size_t start, ECaseComp cc) const {
    const size_t len = length();
    if (start >= len || patlen > len - start) return NPOS;
    const char* p = data();
    for (size_t i = start; i + patlen <= len; ++i) {
        size_t k = 0;
        if (cc == eExact) {
            while (k < patlen && p[i + k] == pat[k]) ++k;
        } else {
            while (k < patlen && AsciiUpper(p[i + k]) == AsciiUpper(pat[k])) ++k;
        }
        if (k == patlen) return i;
    }
    return NPOS;
}

size_t QZString::index(const char* pat, size_t start, ECaseComp cc) const {
    return index(pat, std::strlen(pat), start, cc);
}
size_t QZString::index(const QZString& pat, size_t start, ECaseComp cc) const {
    return index(pat.data(), pat.length(), start, cc);
}
size_t QZString::index(const QZString& pat, size_t patlen, size_t start, ECaseComp cc) const {
    return index(pat.data(), std::min(patlen, pat.length()), start, cc);
}
bool QZString::contains(const char* s, ECaseComp cc) const {
    return index(s, 0, cc) != NPOS;
}
bool QZString::contains(const QZString& s, ECaseComp cc) const {
    return index(s, 0, cc) != NPOS;
}

int QZString::compareTo(const char* s, size_t n, ECaseComp cc) const {
    const size_t len = length();
    const size_t m = std::min(len, n);
    const char* p = data();
    if (cc == eExact) {
        const int diff = m == 0 ? 0 : std::memcmp(p, s, m);
        if (diff != 0) return diff;
    } else if (cc == eIgnoreCase) {
        for (size_t i = 0; i < m; ++i) {
            // Signed bytes: 0x80..0xFF sort below ASCII here.
            const int a = static_cast<signed char>(AsciiUpper(p[i]));
            const int b = static_cast<signed char>(AsciiUpper(s[i]));
            if (a != b) return a - b;
        }
    }
    return len == n ? 0 : len < n ? -1 : 1;
}

int QZString::compareTo(const char* s, ECaseComp cc) const {
    return compareTo(s, std::strlen(s), cc);
}
int QZString::compareTo(const QZString& s, ECaseComp cc) const {
    return compareTo(s.data(), s.length(), cc);
}

namespace {
bool SameBytes(const char* a, size_t an, const char* b, size_t bn) {
    return an == bn && (an == 0 || std::memcmp(a, b, an) == 0);
}
}  // namespace

bool operator==(const QZString& a, const char* b) {
    return SameBytes(a.data(), a.length(), b, std::strlen(b));
}
bool operator==(const QZString& a, const QZString& b) {
    return SameBytes(a.data(), a.length(), b.data(), b.length());
}
bool operator==(const QZSubString& a, const QZSubString& b) {
    return SameBytes(a.data(), a.length(), b.data(), b.length());
}
bool operator==(const QZString& a, const QZSubString& b) {
    return SameBytes(a.data(), a.length(), b.data(), b.length());
}
bool operator==(const char* a, const QZSubString& b) {
    return SameBytes(a, std::strlen(a), b.data(), b.length());
}

}  // namespace qz
