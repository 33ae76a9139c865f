#pragma once

// UTF-8 text by code points and by display columns. Pages and fields have a fixed number of
// character cells: an East Asian wide character takes two, every other character one. Text is
// UTF-8 in std::string; the one- to six-byte forms are accepted (code points 0 to
// 0x7FFFFFFF).
//
// The column operations take two flags, in this order:
//  - ambiguousWide: East Asian Ambiguous characters count two columns instead of one;
//  - attributeCodes: '_' followed by one of 'r', 'w', 't', 'p', 'u' is one attribute code,
//    returned as the letter | 0x4000000, one column wide (the '_'; the letter takes none).
// Invalid UTF-8 is reported through the debug log (with a hex dump of the text) and ends the
// operation as each function says. Everything here may be called on any thread.

#include <cstddef>
#include <string>

namespace btl {

// The East Asian Width class of a code point (Unicode 5.1.0 for the Basic Multilingual Plane).
enum EEastAsianWidth {
    EastAsianFullwidth = 0,
    EastAsianHalfwidth = 1,
    EastAsianWide = 2,
    EastAsianNarrow = 3,
    EastAsianAmbiguous = 4,
    EastAsianNeutral = 5,
    EastAsianInvalid = 6,  // a negative code point
};

EEastAsianWidth GetCodePointWidth(int codePoint);

// 2 for Fullwidth and Wide (and Ambiguous when `ambiguousWide`), 0 for a negative code point,
// else 1.
size_t GetCodePointColumns(int codePoint, bool ambiguousWide);

// Fullwidth or Wide, or Ambiguous when `ambiguousWide`.
bool IsFullWidth(int codePoint, bool ambiguousWide);

namespace utf8 {

// The value of an attribute code is its letter with this bit set.
inline constexpr int kAttributeCodeBit = 0x4000000;

// Below 0x80, or 0xC0 to 0xFD.
bool IsStartByte(const unsigned char& b);

// U+0020 and U+3000: the blanks through which an overlay lets the text below show.
bool IsSpaceCharacter(int codePoint);

// Appends the UTF-8 form of the code point. Throws std::out_of_range for a negative one.
std::string& AppendCodePoint(std::string& text, int codePoint);

// The code point that starts at `position`, or -1 (at or past the end, a continuation or
// invalid byte, a cut or over-long form).
int GetCodePoint(const std::string& text, size_t position);

// The position of the character after the one at `position`, judged by its first byte alone;
// the end of the text when the character ends there. A byte that cannot start a character
// counts one error and is stepped over alone; a character cut short by the end counts one
// error and gives npos, as does a position at or past the end.
size_t NextUtf8Character(const std::string& text, size_t& errors, size_t position);

// The number of characters (a cut final character not counted). `errors` receives the number
// of stepping errors, or with `checkDecoding` the number of characters that do not decode.
size_t CountUtf8Characters(const std::string& text, size_t& errors, bool checkDecoding);

// Replaces `count` characters from character `start` (fewer at the end; 0 inserts) by
// `newText`. A start equal to the number of characters appends; beyond it, logs an error and
// throws std::out_of_range.
std::string& Utf8Replace(std::string& text, size_t start, size_t count, std::string newText);

// Cuts the text after `characters` characters, or pads it with one `fill` byte per missing
// character.
std::string& Utf8Resize(std::string& text, size_t characters, char fill);

// Keeps the longest run of whole characters that fits in `byteLimit` bytes.
std::string& Utf8ByteTruncate(std::string& text, size_t byteLimit);

// `out` receives `count` characters from character `start` (fewer at the end). A start beyond
// the number of characters logs an error and throws std::out_of_range.
std::string& Utf8Substr(std::string& out, const std::string& text, size_t start, size_t count);

// The code point (or attribute code) at `position`, adding its columns to `columns` and moving
// `position` past it; -1, with nothing changed, at the end of the text. Throws
// BTLCodePointException, with nothing changed, for a character that does not decode.
int GetNextCodePoint(const std::string& text, size_t& position, size_t& columns, bool ambiguousWide,
                     bool attributeCodes);

// The columns from byte `start` to the end, or -1 when the text is not valid UTF-8.
int CountUtf8Columns(const std::string& text, bool ambiguousWide, bool attributeCodes,
                     size_t start = 0);

// The columns of the valid part from byte `start`; an invalid tail is cut off the text.
size_t CountValidUtf8Columns(std::string& text, bool ambiguousWide, bool attributeCodes,
                             size_t start = 0);

// `out` receives the characters covering columns `startColumn` to startColumn + columnCount - 1
// (fewer when the text is shorter; not padded). A wide character cut by either edge becomes
// one `fill` character for its half inside. A text that ends before `startColumn` logs an error
// and gives an empty `out`.
std::string& Utf8SubstrColumns(std::string& out, const std::string& text, size_t startColumn,
                               size_t columnCount, bool ambiguousWide, bool attributeCodes,
                               char fill);

// Replaces the characters covering `columnCount` columns from `startColumn` by `newText`
// (inserted as given). A text shorter than `startColumn` is padded with `fill` first; a wide
// character cut by either edge leaves one `fill` for its half outside the range. An invalid
// character cuts the text there.
std::string& Utf8UpdateColumns(std::string& text, size_t startColumn, size_t columnCount,
                               std::string newText, bool ambiguousWide, bool attributeCodes,
                               char fill);

// Cuts or pads the text to exactly `columns` columns; a wide character crossing the last column
// becomes one `fill` character.
std::string& Utf8ResizeColumns(std::string& text, size_t columns, bool ambiguousWide,
                               bool attributeCodes, char fill);

// `text` with each run of non-blank characters of `staticText` written over the columns it
// occupies; blanks of the static text let the text show through, and nothing is written past
// the text's end. A wide character cut by a run's edge becomes a blank. True when anything
// was overlaid (`out` then holds the result); false, with `out` untouched, when nothing was or
// either text is invalid.
bool Utf8OverlayStaticColumns(const std::string& staticText, const std::string& text,
                              std::string& out, bool ambiguousWide, bool attributeCodes);

// `out` receives the text with every character above 127 (with `attributeCodes`, attribute
// codes too) replaced by one `fill` per column, keeping its layout in single bytes; an invalid
// character ends it. False, with `out` untouched, when there is nothing to replace.
bool Utf8FlattenColumns(const std::string& text, std::string& out, bool ambiguousWide,
                        bool attributeCodes, char fill);

}  // namespace utf8
}  // namespace btl
