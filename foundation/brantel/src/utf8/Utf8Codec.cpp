#include <stdexcept>
#include <string>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLUtf8.h"
#include "utf8/Utf8Diagnostics.h"

namespace btl::utf8 {

namespace {

constexpr size_t npos = std::string::npos;

// The length of the character a byte starts, by the byte alone; 0 for a byte that cannot
// start one.
size_t SequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    return 0;
}

// Steps `characters` characters from the start; false when the text ends first. A cut final
// character is not a character.
bool StepCharacters(const std::string& text, size_t characters, size_t& position) {
    size_t errors = 0;
    position = 0;
    for (size_t i = 0; i < characters; ++i) {
        const size_t next = NextUtf8Character(text, errors, position);
        if (next == npos) {
            return false;
        }
        position = next;
    }
    return true;
}

// The byte position `count` characters on from `position`, or the end of the text.
size_t StepAtMost(const std::string& text, size_t count, size_t position) {
    size_t errors = 0;
    for (size_t i = 0; i < count && position < text.size(); ++i) {
        const size_t next = NextUtf8Character(text, errors, position);
        position = next == npos ? text.size() : next;
    }
    return position;
}

}  // namespace

bool IsStartByte(const unsigned char& b) {
    return b < 0x80 || (b >= 0xC0 && b <= 0xFD);
}

bool IsSpaceCharacter(int codePoint) {
    return codePoint == 0x20 || codePoint == 0x3000;
}

std::string& AppendCodePoint(std::string& text, int codePoint) {
    if (codePoint < 0) {
        throw std::out_of_range("UCS code point must be in the range 0 - 0x7FFFFFFF");
    }
    const auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        text += static_cast<char>(cp);
        return text;
    }
    size_t length;
    unsigned char lead;
    if (cp < 0x800) {
        length = 2, lead = 0xC0;
    } else if (cp < 0x10000) {
        length = 3, lead = 0xE0;
    } else if (cp < 0x200000) {
        length = 4, lead = 0xF0;
    } else if (cp < 0x4000000) {
        length = 5, lead = 0xF8;
    } else {
        length = 6, lead = 0xFC;
    }
    char bytes[6];
    uint32_t rest = cp;
    for (size_t i = length - 1; i > 0; --i) {
        bytes[i] = static_cast<char>(0x80 | (rest & 0x3F));
        rest >>= 6;
    }
    bytes[0] = static_cast<char>(lead | rest);
    text.append(bytes, length);
    return text;
}

int GetCodePoint(const std::string& text, size_t position) {
    if (position >= text.size()) {
        return -1;
    }
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        return lead;
    }
    static constexpr uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    const size_t length = SequenceLength(lead);
    if (length < 2 || text.size() - position < length) {
        return -1;
    }
    uint32_t value = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[position + i]);
        if ((b & 0xC0) != 0x80) {
            return -1;
        }
        value = (value << 6) | (b & 0x3F);
    }
    return value < kLowest[length] ? -1 : static_cast<int>(value);
}

size_t NextUtf8Character(const std::string& text, size_t& errors, size_t position) {
    if (position >= text.size()) {
        return npos;
    }
    const size_t length = SequenceLength(static_cast<unsigned char>(text[position]));
    if (length == 0) {
        ++errors;
        diag::LogNotStartByte(text, position);
        return position + 1;
    }
    if (length > text.size() - position) {
        ++errors;
        diag::LogTruncated(text, length - (text.size() - position));
        return npos;
    }
    return position + length;
}

size_t CountUtf8Characters(const std::string& text, size_t& errors, bool checkDecoding) {
    size_t stepErrors = 0;
    size_t decodeErrors = 0;
    size_t count = 0;
    size_t position = 0;
    while (position < text.size()) {
        const size_t next = NextUtf8Character(text, stepErrors, position);
        if (next == npos) {
            break;
        }
        ++count;
        if (checkDecoding && GetCodePoint(text, position) == -1) {
            ++decodeErrors;
        }
        position = next;
    }
    errors = checkDecoding ? decodeErrors : stepErrors;
    return count;
}

std::string& Utf8Replace(std::string& text, size_t start, size_t count, std::string newText) {
    size_t begin = 0;
    if (!StepCharacters(text, start, begin)) {
        LogErr("Cannot insert at offset %zu because the UTF-8 string [%s] is too short.", start,
               text.c_str());
        throw std::out_of_range("Utf8Replace: utf8Start > CountUtf8Characters( ioUtf8Str )");
    }
    const size_t end = StepAtMost(text, count, begin);
    text.replace(begin, end - begin, newText);
    return text;
}

std::string& Utf8Substr(std::string& out, const std::string& text, size_t start, size_t count) {
    size_t begin = 0;
    if (!StepCharacters(text, start, begin)) {
        LogErr("Cannot create substring at offset %zu because the UTF-8 string [%s] is too short.",
               start, text.c_str());
        throw std::out_of_range("Utf8Replace: utf8Start > CountUtf8Characters( strUtf8 )");
    }
    const size_t end = StepAtMost(text, count, begin);
    out.assign(text, begin, end - begin);
    return out;
}

std::string& Utf8Resize(std::string& text, size_t characters, char fill) {
    size_t errors = 0;
    size_t position = 0;
    size_t counted = 0;
    while (counted < characters && position < text.size()) {
        const size_t next = NextUtf8Character(text, errors, position);
        if (next == npos) {
            break;
        }
        position = next;
        ++counted;
    }
    if (counted < characters) {
        text.append(characters - counted, fill);
    } else {
        text.erase(position);
    }
    return text;
}

std::string& Utf8ByteTruncate(std::string& text, size_t byteLimit) {
    if (text.size() <= byteLimit) {
        return text;
    }
    size_t errors = 0;
    size_t position = 0;
    while (position < text.size()) {
        const size_t next = NextUtf8Character(text, errors, position);
        if (next == npos) {
            // A cut final character that starts within the limit leaves the text as it is.
            return text;
        }
        if (next > byteLimit) {
            text.erase(position);
            return text;
        }
        position = next;
    }
    return text;
}

}  // namespace btl::utf8
