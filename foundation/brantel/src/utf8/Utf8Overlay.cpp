#include <cstdint>
#include <cstring>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLUtf8.h"

namespace btl::utf8 {

namespace {

// A reading position in one text, with the columns before it.
struct Cursor {
    const std::string& text;
    size_t position = 0;
    size_t columns = 0;

    bool AtEnd() const { return position >= text.size(); }

    // The next code point, stepping over it; -1 at the end. Throws on invalid UTF-8.
    int Next(bool ambiguousWide, bool attributeCodes) {
        return GetNextCodePoint(text, position, columns, ambiguousWide, attributeCodes);
    }

    // The next code point without stepping over it.
    int Peek(bool ambiguousWide, bool attributeCodes) const {
        size_t p = position;
        size_t c = columns;
        return GetNextCodePoint(text, p, c, ambiguousWide, attributeCodes);
    }
};

bool Overlay(const std::string& staticText, const std::string& text, std::string& result,
             bool ambiguousWide, bool attributeCodes) {
    Cursor over{staticText};
    Cursor under{text};
    bool overlaid = false;
    size_t copiedUpTo = 0;
    for (;;) {
        // The next run of non-blank static characters.
        int cp;
        while ((cp = over.Peek(ambiguousWide, attributeCodes)) != -1 && IsSpaceCharacter(cp)) {
            over.Next(ambiguousWide, attributeCodes);
        }
        if (cp == -1 || under.AtEnd()) {
            break;
        }
        const size_t runColumn = over.columns;
        size_t crossing = under.position;
        while (under.columns < runColumn) {
            crossing = under.position;
            if (under.Next(ambiguousWide, attributeCodes) == -1) {
                break;
            }
        }
        if (under.columns < runColumn) {
            break;
        }
        if (!overlaid) {
            if (under.AtEnd()) {
                return false;
            }
            overlaid = true;
        }
        result.append(text, copiedUpTo, under.position - copiedUpTo);
        if (under.columns > runColumn) {
            // A wide character of the text crosses the run's start: a blank replaces it.
            result.erase(result.size() - (under.position - crossing));
            result += ' ';
        }

        const size_t runStart = over.position;
        size_t lastStart = over.position;
        while (!under.AtEnd()) {
            lastStart = over.position;
            over.Next(ambiguousWide, attributeCodes);
            while (under.columns < over.columns &&
                   under.Next(ambiguousWide, attributeCodes) != -1) {
            }
            if (under.columns < over.columns) {
                break;
            }
            const int next = over.Peek(ambiguousWide, attributeCodes);
            if (next == -1 || IsSpaceCharacter(next)) {
                break;
            }
        }
        if (under.columns < over.columns) {
            // The text ends inside the run's last (wide) character: a blank stands for it.
            result.append(staticText, runStart, lastStart - runStart);
            result += ' ';
        } else {
            result.append(staticText, runStart, over.position - runStart);
            if (under.columns > over.columns) {
                // A wide character of the text crosses the run's end: a blank for its half.
                result += ' ';
            }
        }
        copiedUpTo = under.position;
    }
    if (!overlaid) {
        return false;
    }
    result.append(text, copiedUpTo, std::string::npos);
    return true;
}

// The first byte of 0x80 or above, a word at a time; npos when there is none.
size_t FindHighByte(const std::string& text) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const char* data = text.data();
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & kHighBits) {
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

bool Utf8OverlayStaticColumns(const std::string& staticText, const std::string& text,
                              std::string& out, bool ambiguousWide, bool attributeCodes) {
    std::string result;
    try {
        if (!Overlay(staticText, text, result, ambiguousWide, attributeCodes)) {
            return false;
        }
    } catch (const BTLCodePointException&) {
        return false;
    }
    out = std::move(result);
    return true;
}

bool Utf8FlattenColumns(const std::string& text, std::string& out, bool ambiguousWide,
                        bool attributeCodes, char fill) {
    size_t first = std::string::npos;
    if (attributeCodes) {
        size_t position = 0;
        size_t columns = 0;
        try {
            for (;;) {
                const size_t before = position;
                const int cp = GetNextCodePoint(text, position, columns, ambiguousWide, true);
                if (cp == -1) {
                    break;
                }
                if (cp > 127) {
                    first = before;
                    break;
                }
            }
        } catch (const BTLCodePointException&) {
            first = position;
        }
    } else {
        first = FindHighByte(text);
    }
    if (first == std::string::npos) {
        return false;
    }

    out.assign(text, 0, first);
    size_t position = first;
    try {
        for (;;) {
            size_t next = position;
            size_t columns = 0;
            const int cp = GetNextCodePoint(text, next, columns, ambiguousWide, attributeCodes);
            if (cp == -1) {
                break;
            }
            if (cp > 127) {
                out.append(columns, fill);
            } else {
                out.append(text, position, next - position);
            }
            position = next;
        }
    } catch (const BTLCodePointException&) {
        // The result ends before an invalid character.
    }
    return true;
}

}  // namespace btl::utf8
