// A number format is literal prefix, digit pattern, literal suffix. Everything the application
// needs is computed here once: the padding text for every count of integer digits and of
// fraction characters, so that formatting a value is a lookup in each table.

#include <cstring>

#include "format/FormatParsers.h"

namespace nvldata::format {

namespace {

bool IsPlaceholder(char c) {
    return c != '\0' && std::strchr(c_placeholderCharacters, c) != nullptr;
}

bool IsLiteral(char c) {
    return static_cast<unsigned char>(c) >= 128 ||
           (c != '\0' && std::strchr(c_literalCharacters, c) != nullptr);
}

enum class LiteralPart { Prefix, Suffix };

// Reads literal text from `pos` into `out`. The prefix ends at the first unquoted placeholder
// (`pos` is left there); the suffix runs to the end and may hold no placeholder at all, quoted
// or not. False when the text is refused.
bool ReadLiteral(const std::string& text, std::size_t& pos, LiteralPart part, std::string& out) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\\') {
            // An escaped character is literal, placeholders included; a trailing backslash is
            // dropped.
            if (pos + 1 < text.size()) out.push_back(text[pos + 1]);
            pos += 2;
        } else if (c == '"' || c == '\'') {
            std::size_t close = text.find(c, pos + 1);
            if (close == std::string::npos) {
                if (part == LiteralPart::Prefix) return false;
                close = text.size();
            }
            for (std::size_t i = pos + 1; i < close; ++i) {
                if (part == LiteralPart::Suffix && IsPlaceholder(text[i])) return false;
            }
            out.append(text, pos + 1, close - pos - 1);
            pos = close + 1;
        } else if (IsLiteral(c)) {
            out.push_back(c);
            ++pos;
        } else if (IsPlaceholder(c)) {
            if (part == LiteralPart::Suffix) return false;
            return true;
        } else {
            return false;
        }
    }
    pos = text.size();
    return true;
}

// The padding before a value with `digits` integer digits: the first (places - digits)
// pattern characters, with the thousands separators that fall inside it when grouping is on.
std::string IntegerPadding(const std::string& pattern, std::size_t places, std::size_t digits,
                           bool grouping) {
    const std::size_t length = places - digits;
    std::string padded;
    if (!grouping) {
        padded.assign(pattern, 0, length);
    } else {
        // commaBefore[j]: a separator stands left of padding place j (j == length: after the
        // padding, left of the value's first digit). Counted from the right end of the integer
        // part, the value's digits and every non-"#" place count, and a separator stands left
        // of every third counted place.
        std::string commaBefore(length + 1, 0);
        std::size_t counted = digits;
        if (digits > 0 && digits % 3 == 0) commaBefore[length] = 1;
        for (std::size_t j = length; j-- > 0;) {
            if (pattern[j] == '#') continue;
            if (++counted % 3 == 0) commaBefore[j] = 1;
        }
        // Never at the left end of the padding, never directly after a "?" place.
        commaBefore[0] = 0;
        for (std::size_t j = 1; j <= length; ++j) {
            if (pattern[j - 1] == '?') commaBefore[j] = 0;
        }
        for (std::size_t j = 0; j < length; ++j) {
            if (commaBefore[j]) padded.push_back(',');
            padded.push_back(pattern[j]);
        }
        if (commaBefore[length]) padded.push_back(',');
    }
    std::string out;
    out.reserve(padded.size());
    for (const char c : padded) {
        if (c == '#' || c == '*') continue;
        out.push_back(c == '?' ? ' ' : c);
    }
    if (!out.empty() && out.front() == ',') out.erase(0, 1);
    return out;
}

}  // namespace

bool ParseNumberFormat(const std::string& text, NumberFormat& out) {
    std::size_t pos = 0;
    std::string prefix;
    if (!ReadLiteral(text, pos, LiteralPart::Prefix, prefix)) return false;

    const std::size_t patternStart = pos;
    while (pos < text.size() && IsPlaceholder(text[pos])) ++pos;
    const std::string rawPattern = text.substr(patternStart, pos - patternStart);

    std::string suffix;
    if (!ReadLiteral(text, pos, LiteralPart::Suffix, suffix)) return false;

    // A "," turns grouping on when it stands after the first pattern character and before the
    // point; every "," then leaves the pattern.
    const std::size_t rawPoint = rawPattern.find('.');
    bool grouping = false;
    std::string pattern;
    pattern.reserve(rawPattern.size());
    for (std::size_t i = 0; i < rawPattern.size(); ++i) {
        if (rawPattern[i] != ',') {
            pattern.push_back(rawPattern[i]);
        } else if (i > 0 && (rawPoint == std::string::npos || i < rawPoint)) {
            grouping = true;
        }
    }

    const std::size_t point = pattern.find('.');
    const std::size_t integerPlaces = point == std::string::npos ? pattern.size() : point;
    const std::size_t decimalLength = point == std::string::npos ? 0 : pattern.size() - point;
    std::size_t stars = 0;
    for (std::size_t i = 0; i < integerPlaces; ++i) {
        if (pattern[i] == '*') ++stars;
    }

    out.m_integerPlaces = integerPlaces;
    out.m_decimalLength = decimalLength;
    out.m_starCount = stars;
    out.m_grouping = grouping;
    out.m_integerPads.clear();
    out.m_integerPads.reserve(integerPlaces);
    for (std::size_t n = 0; n < integerPlaces; ++n) {
        out.m_integerPads.push_back(prefix + IntegerPadding(pattern, integerPlaces, n, grouping));
    }
    out.m_decimalPads.clear();
    out.m_decimalPads.reserve(decimalLength);
    for (std::size_t d = 0; d < decimalLength; ++d) {
        std::string pad;
        for (std::size_t i = integerPlaces + d; i < pattern.size(); ++i) {
            if (pattern[i] == '#') continue;
            pad.push_back(pattern[i] == '?' ? ' ' : pattern[i]);
        }
        out.m_decimalPads.push_back(pad + suffix);
    }
    out.m_prefix = std::move(prefix);
    out.m_suffix = std::move(suffix);
    return true;
}

}  // namespace nvldata::format
