// The body of a QZString: sharing, copy-on-write, growth and the core replace.

#include <algorithm>
#include <cstring>

#include "Strandel/QZString.h"

namespace qz {

namespace {

// The smallest multiple of 8 that is at least n.
size_t RoundUp8(size_t n) {
    return (n + 7) & ~static_cast<size_t>(7);
}

}  // namespace

const char* QZString::EmptyText() {
    static constexpr char kEmpty[1] = {'\0'};
    return kEmpty;
}

int32_t QZString::IntAtomicGet(const std::atomic<int32_t>& value) {
    return value.load(std::memory_order_acquire);
}

int32_t QZString::IntAtomicIncrement(std::atomic<int32_t>& value) {
    return value.fetch_add(1, std::memory_order_seq_cst) + 1;
}

int32_t QZString::IntAtomicDecrement(std::atomic<int32_t>& value) {
    return value.fetch_sub(1, std::memory_order_seq_cst) - 1;
}

QZString::Body* QZString::NewBody(size_t capacity) {
    Body* body = new Body{nullptr, 0, 0, {1}};
    if (capacity > 0) {
        try {
            body->data = new char[capacity];
        } catch (...) {
            delete body;
            throw;
        }
        body->data[0] = '\0';
        body->capacity = capacity;
    }
    return body;
}

// A body holding a copy of n bytes, with the capacity an empty body grows to for them.
QZString::Body* QZString::CopyBody(const char* s, size_t n) {
    Body* body = NewBody(RoundUp8(n + 1));
    if (n > 0) std::memcpy(body->data, s, n);
    body->data[n] = '\0';
    body->length = n;
    return body;
}

void QZString::Release(Body* body) {
    // An Unshareable body belongs to one string only.
    if (IntAtomicGet(body->count) == Unshareable || IntAtomicDecrement(body->count) < 1) {
        delete[] body->data;
        delete body;
    }
}

QZString::QZString() : m_body(NewBody(0)) {}

QZString::QZString(const char* s) : m_body(CopyBody(s, std::strlen(s))) {}

QZString::QZString(const char* s, size_t n) : m_body(CopyBody(s, n)) {}

QZString::QZString(size_t n) : m_body(NewBody(RoundUp8(n + 1))) {}

QZString::QZString(char c, size_t n) : m_body(NewBody(RoundUp8(n + 1))) {
    std::memset(m_body->data, c, n);
    m_body->data[n] = '\0';
    m_body->length = n;
}

QZString::QZString(const QZSubString& sub) : m_body(CopyBody(sub.data(), sub.length())) {}

QZString::QZString(const QZString& other) {
    if (IntAtomicGet(other.m_body->count) == Unshareable) {
        m_body = CopyBody(other.data(), other.length());
    } else {
        IntAtomicIncrement(other.m_body->count);
        m_body = other.m_body;
    }
}

QZString::~QZString() {
    Release(m_body);
}

QZString& QZString::operator=(const QZString& s) {
    if (s.m_body == m_body) return *this;
    if (IntAtomicGet(s.m_body->count) != Unshareable) {
        IntAtomicIncrement(s.m_body->count);
        Release(m_body);
        m_body = s.m_body;
        return *this;
    }
    const size_t n = s.length();
    AboutToModify(n, false);
    std::memcpy(m_body->data, s.data(), n);
    m_body->data[n] = '\0';
    m_body->length = n;
    return *this;
}

QZString& QZString::operator=(const char* s) {
    return replace(0, length(), s, std::strlen(s));
}

QZString& QZString::operator=(char c) {
    AboutToModify(1, false);
    m_body->data[0] = c;
    m_body->data[1] = '\0';
    m_body->length = 1;
    return *this;
}

void QZString::Grow(size_t n) {
    const size_t capacity = RoundUp8(std::max(n + 1, m_body->capacity * 3 / 2));
    char* data = new char[capacity];
    if (m_body->data != nullptr) {
        std::memcpy(data, m_body->data, m_body->length + 1);
    } else {
        data[0] = '\0';
    }
    delete[] m_body->data;
    m_body->data = data;
    m_body->capacity = capacity;
}

void QZString::AboutToModify(size_t n, bool makeUnshareable) {
    if (IsPrivate()) {
        if (n >= m_body->capacity) Grow(n);
    } else {
        const size_t len = m_body->length;
        Body* body = NewBody(RoundUp8(std::max(len, n) + 1));
        if (len > 0) std::memcpy(body->data, m_body->data, len);
        body->data[len] = '\0';
        body->length = len;
        // The other holders may have let go meanwhile: whoever brings the count to zero frees.
        if (IntAtomicDecrement(m_body->count) < 1) {
            delete[] m_body->data;
            delete m_body;
        }
        m_body = body;
    }
    m_body->count.store(makeUnshareable ? Unshareable : 1, std::memory_order_release);
}

void QZString::CheckPosition(size_t pos) const {
    if (pos > m_body->length) throw QZBoundsErr();
}

QZString& QZString::replace(size_t pos, size_t k, const char* s, size_t n) {
    CheckPosition(pos);
    if (s == nullptr) n = 0;
    const size_t len = m_body->length;
    k = std::min(k, len - pos);
    const size_t newLen = len - k + n;
    const size_t tail = len - pos - k;
    char* data = m_body->data;
    const bool aliased = data != nullptr && s >= data && s < data + len;
    if (IsPrivate() && m_body->capacity > newLen && !aliased) {
        if (tail > 0 && k != n) std::memmove(data + pos + n, data + pos + k, tail);
        if (n > 0) std::memcpy(data + pos, s, n);
        data[newLen] = '\0';
        m_body->length = newLen;
        m_body->count.store(1, std::memory_order_release);
        return *this;
    }
    // A new body; the old characters (which s may point into) are read before it goes.
    Body* body = NewBody(RoundUp8(std::max(len, newLen) + 1));
    if (pos > 0) std::memcpy(body->data, data, pos);
    if (n > 0) std::memcpy(body->data + pos, s, n);
    if (tail > 0) std::memcpy(body->data + pos + n, data + pos + k, tail);
    body->data[newLen] = '\0';
    body->length = newLen;
    Release(m_body);
    m_body = body;
    return *this;
}

QZString& QZString::append(char c, size_t n) {
    const size_t len = m_body->length;
    AboutToModify(len + n, false);
    std::memset(m_body->data + len, c, n);
    m_body->data[len + n] = '\0';
    m_body->length = len + n;
    return *this;
}

QZString& QZString::prepend(char c, size_t n) {
    const size_t len = m_body->length;
    AboutToModify(len + n, false);
    std::memmove(m_body->data + n, m_body->data, len + 1);
    std::memset(m_body->data, c, n);
    m_body->length = len + n;
    return *this;
}

void QZString::resize(size_t n) {
    const size_t len = m_body->length;
    if (n == len) return;
    AboutToModify(n, false);
    if (n > len) std::memset(m_body->data + len, ' ', n - len);
    m_body->data[n] = '\0';
    m_body->length = n;
}

char QZString::operator[](size_t i) const {
    if (i > m_body->length) throw QZBoundsErr();
    return data()[i];
}

char& QZString::operator[](size_t i) {
    if (i >= m_body->length) throw QZBoundsErr();
    AboutToModify(0, true);
    return m_body->data[i];
}

const char* QZSubString::data() const {
    if (m_start == NPOS) return m_str->data();
    if (m_start > m_str->length() || m_length > m_str->length() - m_start) throw QZBoundsErr();
    return m_str->data() + m_start;
}

}  // namespace qz
