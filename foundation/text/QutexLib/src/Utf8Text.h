#pragma once

// The few UTF-8 operations that QUTEX conversion needs.

#include <cstddef>
#include <string>

namespace qutexlib {

// Appends one UCS-2 unit as UTF-8 (one to three bytes; a surrogate unit gets three bytes of
// its own).
inline void AppendUcs2AsUtf8(std::string& text, char16_t unit) {
    if (unit < 0x80) {
        text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

inline bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Cuts the text to at most `bytes` bytes, ending before a character that would be cut.
inline void TruncateUtf8(std::string& text, size_t bytes) {
    if (text.size() <= bytes) return;
    size_t end = bytes;
    while (end > 0 && IsUtf8Continuation(text[end])) --end;
    text.resize(end);
}

// The number of characters, counted by the bytes that start one.
inline size_t CountUtf8Characters(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += IsUtf8Continuation(c) ? 0 : 1;
    return count;
}

}  // namespace qutexlib
