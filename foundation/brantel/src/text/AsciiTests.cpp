// The tests run a machine word at a time; the results are those of the byte-by-byte rules.
#include <cstring>
#include <string>

#include "Brantel/BTLStringUtils.h"

namespace btl {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t LoadWord(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline bool WordIsAscii(uint64_t w) {
    return (w & kHighBits) == 0;
}
// No byte has its high bit set and none is below 0x20 (the "has a byte less than n" test,
// exact for n <= 128).
inline bool WordIsPrintable(uint64_t w) {
    return (w & kHighBits) == 0 && ((w - kOnes * 0x20) & ~w & kHighBits) == 0;
}

inline bool ByteIsAscii(unsigned char b) {
    return b < 0x80;
}
inline bool ByteIsPrintable(unsigned char b) {
    return b >= 0x20 && b < 0x80;
}

// The length of the prefix that passes, a word at a time, then byte by byte.
template <bool (*WordTest)(uint64_t), bool (*ByteTest)(unsigned char)>
uint64_t PassingPrefix(const unsigned char* p, uint64_t n) {
    uint64_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(p + i) % sizeof(uint64_t)) != 0) {
        if (!ByteTest(p[i])) return i;
        ++i;
    }
    while (n - i >= sizeof(uint64_t) && WordTest(LoadWord(p + i))) i += sizeof(uint64_t);
    while (i < n && ByteTest(p[i])) ++i;
    return i;
}

const unsigned char* Bytes(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

bool AreBytesASCII(const unsigned char* data, uint64_t length) {
    return PassingPrefix<WordIsAscii, ByteIsAscii>(data, length) == length;
}

bool AreBytesASCIIPrintable(const unsigned char* data, uint64_t length) {
    return PassingPrefix<WordIsPrintable, ByteIsPrintable>(data, length) == length;
}

bool IsStringASCII(const char* data, uint64_t length) {
    return AreBytesASCII(Bytes(data), length);
}

bool IsStringASCII(const std::string& text) {
    return IsStringASCII(text.data(), text.size());
}

bool IsStringASCIIPrintable(const char* data, uint64_t length) {
    return AreBytesASCIIPrintable(Bytes(data), length);
}

bool IsStringASCIIPrintable(const std::string& text) {
    return IsStringASCIIPrintable(text.data(), text.size());
}

bool MakeStringASCII(std::string& text, char replacement) {
    uint64_t i = PassingPrefix<WordIsAscii, ByteIsAscii>(Bytes(text.data()), text.size());
    bool replaced = false;
    for (; i < text.size(); ++i) {
        if (!ByteIsAscii(static_cast<unsigned char>(text[i]))) {
            text[i] = replacement;
            replaced = true;
        }
    }
    return replaced;
}

}  // namespace btl
