#pragma once

// qz::QZString: the system's byte string. It holds 8-bit bytes in no particular encoding (zero
// bytes included when built with an explicit length). Copies share one body of characters
// and a reference count; the first change made through a sharing string gives that string a
// private body (copy-on-write). Bodies may be shared between threads: counts change only by
// atomic operations. One QZString object is not safe for use by several threads while one of
// them modifies it.
//
// Positions, counts and lengths are size_t. Callers keep positions at or below the length; a
// position beyond it raises qz::QZBoundsErr instead of touching memory outside the string.
// A count that reaches beyond the end is cut to the end. Searches return qz::NPOS when they
// find nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

namespace btl {
class IBTLOutStream;
class IBTLInStream;
}  // namespace btl

namespace qz {

// The no-position value: the largest size_t.
inline constexpr size_t NPOS = static_cast<size_t>(-1);

// Raised by the library's index-checking containers (and by QZString for a position beyond
// its length). The text is "QZBoundsErr", or "QZBoundsErr: " followed by the detail.
class QZBoundsErr : public std::exception {
public:
    QZBoundsErr() : m_text("QZBoundsErr") {}
    explicit QZBoundsErr(const std::string& detail) : m_text("QZBoundsErr: " + detail) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class QZString;

// A view of the range [start, start + length) of one QZString object. It sees the string's
// current characters (it points at the string object, not at its body) and must not outlive
// the string. A view whose start is NPOS views no characters.
class QZSubString {
public:
    QZSubString(const QZString& str, size_t start, size_t length)
        : m_str(&str), m_start(start), m_length(length) {}

    const QZString& string() const { return *m_str; }
    size_t start() const { return m_start; }
    size_t length() const { return m_start == NPOS ? 0 : m_length; }
    bool isNull() const { return length() == 0; }
    // The first viewed character (not zero-terminated at the end of the view). Raises
    // QZBoundsErr when the view reaches beyond its string.
    const char* data() const;

private:
    const QZString* m_str;
    size_t m_start;
    size_t m_length;
};

class QZString {
public:
    enum ECaseComp { eExact = 0, eIgnoreCase = 1 };
    enum EStripType { eLeading = 1, eTrailing = 2, eBoth = 3 };

    QZString();
    QZString(const char* s);  // NOLINT: converts implicitly, as text literals are strings
    QZString(const char* s, size_t n);
    // An empty string with room for n characters.
    explicit QZString(size_t n);
    QZString(char c, size_t n);
    QZString(const QZSubString& sub);  // NOLINT
    QZString(const QZString& other);
    ~QZString();

    QZString& operator=(const QZString& s);
    QZString& operator=(const char* s);
    QZString& operator=(char c);

    size_t length() const { return m_body->length; }
    size_t capacity() const { return m_body->capacity; }
    // Always zero-terminated (earlier when the string holds zero bytes).
    const char* data() const { return m_body->data != nullptr ? m_body->data : EmptyText(); }
    operator const char*() const { return data(); }
    bool isNull() const { return m_body->length == 0; }

    uint64_t hash() const;
    static uint64_t hash(const QZString& s) { return s.hash(); }

    // The character at i, by value (i == length gives the terminating zero).
    char operator[](size_t i) const;
    char operator()(size_t i) const { return (*this)[i]; }
    // A writable reference to the character at i (i < length). The string first gets a
    // private body that it never shares (copies of it copy the characters) until its next
    // modification; the reference stays valid until then.
    char& operator[](size_t i);
    char& operator()(size_t i) { return (*this)[i]; }
    // Other integer types, so that s[0] does not compete with the built-in pointer index.
    template <class I>
    requires std::is_integral_v<I> &&(!std::is_same_v<I, size_t>)char operator[](I i) const {
        return (*this)[static_cast<size_t>(i)];
    }
    template <class I>
    requires std::is_integral_v<I> &&(!std::is_same_v<I, size_t>)char& operator[](I i) {
        return (*this)[static_cast<size_t>(i)];
    }

    QZSubString operator()(size_t start, size_t len) const { return {*this, start, len}; }

    // Replaces k characters at pos (k cut to the end) by n bytes at s (null: no bytes); s may
    // point into this string.
    QZString& replace(size_t pos, size_t k, const char* s, size_t n);
    QZString& replace(size_t pos, size_t k, const char* s);
    QZString& replace(size_t pos, size_t k, const QZString& s);
    QZString& replace(size_t pos, size_t k, const QZString& s, size_t n);
    QZString& insert(size_t pos, const char* s);
    QZString& insert(size_t pos, const char* s, size_t n);
    QZString& insert(size_t pos, const QZString& s);
    QZString& insert(size_t pos, const QZString& s, size_t n);
    QZString& prepend(const char* s);
    QZString& prepend(const char* s, size_t n);
    QZString& prepend(const QZString& s);
    QZString& prepend(const QZString& s, size_t n);
    QZString& prepend(char c, size_t n);
    QZString& append(const char* s);
    QZString& append(const char* s, size_t n);
    QZString& append(const QZString& s);
    QZString& append(const QZString& s, size_t n);
    QZString& append(char c, size_t n);
    QZString& append(char c);
    QZString& operator+=(const char* s) { return append(s); }
    QZString& operator+=(const QZString& s) { return append(s); }
    QZString& operator+=(char c) { return append(c); }
    QZString& remove(size_t pos);
    QZString& remove(size_t pos, size_t k);

    // New characters are blanks.
    void resize(size_t n);
    // ASCII letters only, whatever the process locale.
    void toLower();
    void toUpper();

    // The part left when characters equal to c are skipped at the start (eLeading) and at
    // the end (eTrailing); the string is not changed.
    QZSubString strip(EStripType t = eTrailing, char c = ' ') const;

    size_t first(char c) const { return index(c); }
    size_t index(char c) const { return index(c, 0); }
    size_t index(char c, size_t start) const;
    size_t last(char c) const;
    // The first character that is one of the strlen(set) (or n) characters of set.
    size_t first(const char* set) const;
    size_t first(const char* set, size_t n) const;
    size_t index(const char* pat, size_t patlen, size_t start, ECaseComp cc) const;
    size_t index(const char* pat, size_t start = 0, ECaseComp cc = eExact) const;
    size_t index(const QZString& pat, size_t start = 0, ECaseComp cc = eExact) const;
    size_t index(const QZString& pat, size_t patlen, size_t start, ECaseComp cc) const;
    bool contains(const char* s, ECaseComp cc = eExact) const;
    bool contains(const QZString& s, ECaseComp cc = eExact) const;

    // Negative, zero or positive as this string sorts before, equal to or after the n bytes
    // at s. eIgnoreCase compares upper-cased bytes as signed values.
    int compareTo(const char* s, size_t n, ECaseComp cc = eExact) const;
    int compareTo(const char* s, ECaseComp cc = eExact) const;
    int compareTo(const QZString& s, ECaseComp cc = eExact) const;

private:
    struct Body {
        char* data;       // null until a buffer is first needed
        size_t capacity;  // bytes at data; a multiple of 8 greater than length
        size_t length;
        std::atomic<int32_t> count;  // strings sharing the body, or Unshareable
    };
    // The count of a body whose string handed out a writable character reference.
    static constexpr int32_t Unshareable = INT32_MIN;

    static const char* EmptyText();
    static Body* NewBody(size_t capacity);
    static Body* CopyBody(const char* s, size_t n);
    static void Release(Body* body);
    static int32_t IntAtomicGet(const std::atomic<int32_t>& value);
    static int32_t IntAtomicIncrement(std::atomic<int32_t>& value);
    static int32_t IntAtomicDecrement(std::atomic<int32_t>& value);

    bool IsPrivate() const { return IntAtomicGet(m_body->count) <= 1; }
    // Makes the body private and able to hold n characters.
    void AboutToModify(size_t n, bool makeUnshareable);
    void Grow(size_t n);
    void CheckPosition(size_t pos) const;

    Body* m_body;
};

bool operator==(const QZString& a, const char* b);
bool operator==(const QZString& a, const QZString& b);
bool operator==(const QZSubString& a, const QZSubString& b);
bool operator==(const QZString& a, const QZSubString& b);
bool operator==(const char* a, const QZSubString& b);

// Stream form: the length as an unsigned 64-bit number, then the bytes, no terminator.
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const QZString& s);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const char* const& s);
// Writes the first min(strlen(s), max) bytes of s in the same form.
btl::IBTLOutStream& PutLPCSTR(btl::IBTLOutStream& out, const char* const& s, size_t max);
// Reads a string in that form; the target is unchanged when the stream runs short.
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, QZString& s);
// Reads into a new string that the caller owns; the earlier value of p is not released.
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, QZString*& p);

}  // namespace qz
