// Spreadsheet-style date/time tokens become strftime-like directives of our own expander
// (DateTimeExpansion.cpp). Case matters: "M" is month, "m" minute; lower-case "d" and "y" are
// plain text.

#include <algorithm>

#include "format/FormatParsers.h"

namespace nvldata::format {

namespace {

constexpr char c_tokenCharacters[] = "DMYhmsfZ[A'\"\\";

// A format is a 12-hour format when "AM/PM" or "A/P" stands outside quotes.
bool IsTwelveHourFormat(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            // An unclosed quote is passed over.
            i = close == std::string::npos ? i + 1 : close + 1;
            continue;
        }
        if (c == 'A' && (text.compare(i, 5, "AM/PM") == 0 || text.compare(i, 3, "A/P") == 0)) {
            return true;
        }
        ++i;
    }
    return false;
}

std::size_t RunLength(const std::string& text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] == text[pos]) ++end;
    return end - pos;
}

// The end of the literal text that begins at `pos` with a character that is not a token of its
// own: up to the next token character, or the end.
std::size_t LiteralEnd(const std::string& text, std::size_t pos) {
    const std::size_t next = text.find_first_of(c_tokenCharacters, pos + 1);
    return next == std::string::npos ? text.size() : next;
}

}  // namespace

bool ParseDateTimeFormat(const std::string& text, DateTimeFormat& out, DateTimeKind& kind) {
    const bool twelveHour = IsTwelveHourFormat(text);
    out = DateTimeFormat();
    std::string& pattern = out.m_pattern;
    bool hasDate = false;
    bool hasTime = false;

    std::size_t pos = 0;
    for (;;) {
        const std::size_t token = text.find_first_of(c_tokenCharacters, pos);
        if (token == std::string::npos) break;
        pattern.append(text, pos, token - pos);
        pos = token;
        const char c = text[pos];
        const std::size_t n = RunLength(text, pos);
        switch (c) {
            case 'D':
                pattern.append(n == 1 ? "%#d" : n == 2 ? "%d" : n == 3 ? "%a" : "%A");
                hasDate = out.m_hasField = true;
                pos += n;
                break;
            case 'M':
                pattern.append(n == 1 ? "%#m" : n == 2 ? "%m" : n == 3 ? "%b" : "%B");
                hasDate = out.m_hasField = true;
                pos += n;
                break;
            case 'Y':
                pattern.append(n <= 2 ? "%y" : "%Y");
                hasDate = out.m_hasField = true;
                pos += n;
                break;
            case 'h':
                if (twelveHour) {
                    pattern.append(n == 1 ? "%#I" : "%I");
                } else {
                    pattern.append(n == 1 ? "%#H" : "%H");
                }
                hasTime = out.m_hasField = true;
                pos += n;
                break;
            case 'm':
                pattern.append(n == 1 ? "%#M" : "%M");
                hasTime = out.m_hasField = true;
                pos += n;
                break;
            case 's':
                pattern.append(n == 1 ? "%#S" : "%S");
                hasTime = out.m_hasField = true;
                pos += n;
                break;
            case 'f':
                pattern.push_back('%');
                pattern.append(n, 'f');
                pattern.push_back('%');
                hasTime = out.m_hasField = out.m_fraction = true;
                pos += n;
                break;
            case '[': {
                const char unit = pos + 1 < text.size() ? text[pos + 1] : '\0';
                const std::size_t close = text.find(']', pos + 1);
                hasTime = true;
                if ((unit == 'm' || unit == 's') && close != std::string::npos &&
                    close != pos + 1) {
                    // "[m]", "[mm]", "[s]"...: everything up to the first "]" is the token.
                    if (unit == 'm') {
                        pattern.append("%[m]%");
                        out.m_elapsedMinutes = true;
                    } else {
                        pattern.append("%[s]%");
                        out.m_elapsedSeconds = true;
                    }
                    pos = close + 1;
                } else {
                    const std::size_t end = LiteralEnd(text, pos);
                    pattern.append(text, pos, end - pos);
                    pos = end;
                }
                break;
            }
            case 'A':
                if (twelveHour && text.compare(pos, 5, "AM/PM") == 0) {
                    pattern.append("%p");
                    pos += 5;
                } else if (twelveHour && text.compare(pos, 3, "A/P") == 0) {
                    pattern.append("%p");
                    pos += 3;
                } else {
                    const std::size_t end = LiteralEnd(text, pos);
                    pattern.append(text, pos, end - pos);
                    pos = end;
                }
                break;
            case 'Z':
                pattern.append("%z");
                hasDate = out.m_zone = true;
                ++pos;
                break;
            case '"':
            case '\'': {
                const std::size_t close = text.find(c, pos + 1);
                if (close == std::string::npos) return false;
                pattern.append(text, pos + 1, close - pos - 1);
                pos = close + 1;
                break;
            }
            default:  // backslash: the next character is literal; a trailing one is dropped
                if (pos + 1 < text.size()) pattern.push_back(text[pos + 1]);
                pos = std::min(pos + 2, text.size());
                break;
        }
    }
    if (!out.HoldsSomething()) return false;
    if (pos < text.size()) pattern.append(text, pos, std::string::npos);
    kind = hasTime && hasDate ? DateTimeKind::DateTime
           : hasTime          ? DateTimeKind::Time
                              : DateTimeKind::Date;
    return true;
}

}  // namespace nvldata::format
