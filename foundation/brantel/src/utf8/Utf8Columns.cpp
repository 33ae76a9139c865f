#include <limits>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLUtf8.h"
#include "utf8/Utf8Diagnostics.h"

namespace btl::utf8 {

namespace {

constexpr size_t npos = std::string::npos;

bool IsAttributeLetter(char c) {
    return c == 'r' || c == 'w' || c == 't' || c == 'p' || c == 'u';
}

size_t SaturatingAdd(size_t a, size_t b) {
    return b > std::numeric_limits<size_t>::max() - a ? std::numeric_limits<size_t>::max() : a + b;
}

// Steps `text` until `columns` reaches `target` or the text ends; `previous` receives the
// start of the last character stepped over. False when an invalid character stops it (the
// position then stands at that character).
bool StepToColumn(const std::string& text, size_t& position, size_t& columns, size_t target,
                  size_t& previous, bool ambiguousWide, bool attributeCodes) {
    try {
        while (columns < target) {
            const size_t before = position;
            if (GetNextCodePoint(text, position, columns, ambiguousWide, attributeCodes) == -1) {
                break;
            }
            previous = before;
        }
        return true;
    } catch (const BTLCodePointException&) {
        return false;
    }
}

// Steps to the end of the text; false when an invalid character stops it there.
bool StepToEnd(const std::string& text, size_t& position, size_t& columns, bool ambiguousWide,
               bool attributeCodes) {
    size_t previous = 0;
    return StepToColumn(text, position, columns, std::numeric_limits<size_t>::max(), previous,
                        ambiguousWide, attributeCodes);
}

}  // namespace

int GetNextCodePoint(const std::string& text, size_t& position, size_t& columns, bool ambiguousWide,
                     bool attributeCodes) {
    if (position >= text.size()) {
        return -1;
    }
    const int codePoint = GetCodePoint(text, position);
    if (codePoint == -1) {
        size_t errors = 0;
        NextUtf8Character(text, errors, position);
        if (errors == 0) {
            diag::LogInvalidCharacter(text, position);
        }
        throw BTLCodePointException();
    }
    columns += GetCodePointColumns(codePoint, ambiguousWide);
    size_t errors = 0;
    const size_t next = NextUtf8Character(text, errors, position);
    position = next == npos ? text.size() : next;
    if (attributeCodes && codePoint == '_' && position < text.size() &&
        IsAttributeLetter(text[position])) {
        return text[position++] | kAttributeCodeBit;
    }
    return codePoint;
}

int CountUtf8Columns(const std::string& text, bool ambiguousWide, bool attributeCodes,
                     size_t start) {
    size_t position = start;
    size_t columns = 0;
    return StepToEnd(text, position, columns, ambiguousWide, attributeCodes)
               ? static_cast<int>(columns)
               : -1;
}

size_t CountValidUtf8Columns(std::string& text, bool ambiguousWide, bool attributeCodes,
                             size_t start) {
    size_t position = start;
    size_t columns = 0;
    if (!StepToEnd(text, position, columns, ambiguousWide, attributeCodes)) {
        text.erase(position);
    }
    return columns;
}

std::string& Utf8SubstrColumns(std::string& out, const std::string& text, size_t startColumn,
                               size_t columnCount, bool ambiguousWide, bool attributeCodes,
                               char fill) {
    out.clear();
    size_t position = 0;
    size_t columns = 0;
    size_t previous = 0;
    if (!StepToColumn(text, position, columns, startColumn, previous, ambiguousWide,
                      attributeCodes)) {
        return out;
    }
    if (columns < startColumn) {
        LogErr(
            "Cannot create substring at column offset %zu because the UTF-8 string [%s] is too "
            "short.",
            startColumn, text.c_str());
        return out;
    }
    if (columnCount == 0) {
        return out;
    }
    if (columns == startColumn + 1) {
        // The right half of a wide character that covers the start column.
        out += fill;
    }
    const size_t begin = position;
    size_t taken = out.size();
    size_t last = position;
    const bool valid =
        StepToColumn(text, position, taken, columnCount, last, ambiguousWide, attributeCodes);
    if (valid && taken == columnCount + 1) {
        // The last character crosses the end column: its left half becomes a fill character.
        out.append(text, begin, last - begin);
        out += fill;
    } else {
        out.append(text, begin, position - begin);
    }
    return out;
}

std::string& Utf8UpdateColumns(std::string& text, size_t startColumn, size_t columnCount,
                               std::string newText, bool ambiguousWide, bool attributeCodes,
                               char fill) {
    size_t position = 0;
    size_t columns = 0;
    size_t previous = 0;
    if (!StepToColumn(text, position, columns, startColumn, previous, ambiguousWide,
                      attributeCodes)) {
        text.erase(position);
    }
    if (columns < startColumn) {
        text.append(startColumn - columns, fill);
        text += newText;
        return text;
    }
    size_t rangeStart = position;
    if (columns == startColumn + 1) {
        // A wide character crosses the start column: its left half stays as a fill character,
        // the rest of its bytes belong to the replaced range.
        text[previous] = fill;
        rangeStart = previous + 1;
    }
    if (position >= text.size()) {
        text.erase(rangeStart);
        text += newText;
        return text;
    }
    const size_t endColumn = SaturatingAdd(startColumn, columnCount);
    if (!StepToColumn(text, position, columns, endColumn, previous, ambiguousWide,
                      attributeCodes)) {
        text.erase(position);
    }
    if (columns < endColumn) {
        text.replace(rangeStart, npos, newText);
        return text;
    }
    if (columns == endColumn + 1) {
        // A wide character crosses the end column: its right half stays as a fill character.
        text.replace(rangeStart, position - 1 - rangeStart, newText);
        text[rangeStart + newText.size()] = fill;
    } else {
        text.replace(rangeStart, position - rangeStart, newText);
    }
    return text;
}

std::string& Utf8ResizeColumns(std::string& text, size_t columns, bool ambiguousWide,
                               bool attributeCodes, char fill) {
    return Utf8UpdateColumns(text, columns, text.size(), std::string(), ambiguousWide,
                             attributeCodes, fill);
}

}  // namespace btl::utf8
