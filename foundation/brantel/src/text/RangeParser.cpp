#include "Brantel/BTLRangeParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Brantel/BTLStringUtils.h"

namespace btl {

namespace {

// Once this many names exist, a token still to be expanded contributes the combination built
// so far as one name instead of all its values.
constexpr size_t kPartialNameThreshold = 1000;

bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A digit token's value; false when it does not fit in 32 bits.
bool ReadTokenValue(const std::string& digits, int32_t& value) {
    int64_t v = 0;
    for (const char c : digits) {
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int32_t>::max()) {
            return false;
        }
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Every string whose letter at each position lies between the letters of `from` and `to` at
// that position, depth first; once kPartialNameThreshold strings exist, a branch not yet
// walked contributes the letters chosen so far as one string. Walked without recursion, as a
// token can be as long as the text. False when the strings would exceed `maxBytes`.
bool ExpandLetterPositions(const std::string& from, const std::string& to, size_t maxBytes,
                           std::vector<std::string>& out) {
    size_t bytes = 0;
    std::string partial;
    for (;;) {
        // At a node: `partial` holds the letters chosen for the positions before it.
        const size_t position = partial.size();
        if (position == from.size() || out.size() >= kPartialNameThreshold) {
            bytes += partial.size();
            if (bytes > maxBytes) return false;
            out.push_back(partial);
            // Up to the deepest position whose letter can still advance.
            for (;;) {
                if (partial.empty()) return true;
                const size_t last = partial.size() - 1;
                const auto c = static_cast<unsigned char>(partial.back());
                if (c < static_cast<unsigned char>(to[last])) {
                    partial.back() = static_cast<char>(c + 1);
                    break;
                }
                partial.pop_back();
            }
            continue;
        }
        partial.push_back(from[position]);
    }
}

}  // namespace

struct BTLRangeParser::Level {
    TokenClass tokenClass;
    // Digits: the values from..to, written at `width` digits at least.
    int32_t from = 0;
    int32_t to = 0;
    int width = 0;
    // Letters: every string of the range; other: the one text.
    std::vector<std::string> texts;
};

BTLRangeParser::BTLRangeParser(const char* rangeText, const char* prefix, const char* suffix)
    : m_rangeText(rangeText ? rangeText : ""),
      m_prefix(prefix ? prefix : ""),
      m_suffix(suffix ? suffix : "") {}

bool BTLRangeParser::Generate() {
    m_generatedThisCall = 0;
    m_generatedBytesThisCall = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = m_rangeText.find(',', start);
        const std::string item = m_rangeText.substr(start, comma - start);
        if (!ExpandItem(item)) {
            return false;
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

bool BTLRangeParser::ExpandItem(const std::string& item) {
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
        return AddName(item);
    }
    if (item.find('-', dash + 1) != std::string::npos) {
        return false;
    }
    return ExpandRange(item.substr(0, dash), item.substr(dash + 1));
}

void BTLRangeParser::Tokenize(const std::string& text, std::vector<RangeToken>& tokens) {
    tokens.clear();
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const TokenClass tokenClass = IsAsciiDigit(c)    ? TokenDigits
                                      : IsAsciiLetter(c) ? TokenLetters
                                                         : TokenOther;
        if (tokens.empty() || tokens.back().tokenClass != tokenClass) {
            tokens.push_back(RangeToken{std::string(), tokenClass});
        }
        tokens.back().text += ch;
    }
}

bool BTLRangeParser::ExpandLetters(const std::string& from, const std::string& to,
                                   std::vector<std::string>& out) {
    out.clear();
    // A position whose end letter lies below its start letter contributes nothing, so no
    // string can be completed; stopping here also spares walking every other position.
    for (size_t i = 0; i < from.size(); ++i) {
        if (static_cast<unsigned char>(to[i]) < static_cast<unsigned char>(from[i])) {
            return true;
        }
    }
    return ExpandLetterPositions(from, to, kMaxGeneratedBytes, out);
}

bool BTLRangeParser::ExpandRange(const std::string& from, const std::string& to) {
    Tokenize(from, m_fromTokens);
    Tokenize(to, m_toTokens);
    if (m_toTokens.size() > m_fromTokens.size()) {
        return false;
    }
    const size_t fixedCount = m_fromTokens.size() - m_toTokens.size();
    std::string fixed;
    for (size_t i = 0; i < fixedCount; ++i) {
        fixed += m_fromTokens[i].text;
    }

    std::vector<Level> levels(m_toTokens.size());
    bool anyEmpty = false;
    for (size_t i = 0; i < m_toTokens.size(); ++i) {
        const RangeToken& f = m_fromTokens[fixedCount + i];
        const RangeToken& t = m_toTokens[i];
        if (f.tokenClass != t.tokenClass) {
            return false;
        }
        Level& level = levels[i];
        level.tokenClass = f.tokenClass;
        switch (f.tokenClass) {
            case TokenDigits: {
                if (!ReadTokenValue(f.text, level.from) || !ReadTokenValue(t.text, level.to) ||
                    level.to < level.from) {
                    return false;
                }
                const auto count = static_cast<uint64_t>(int64_t{level.to} - level.from) + 1;
                if (count > kMaxGeneratedNames) {
                    return false;
                }
                level.width = static_cast<int>(f.text.size());
                break;
            }
            case TokenLetters:
                if (f.text.size() != t.text.size()) {
                    return false;
                }
                if (!ExpandLetters(f.text, t.text, level.texts)) {
                    return false;
                }
                anyEmpty = anyEmpty || level.texts.empty();
                break;
            case TokenOther:
                if (f.text != t.text) {
                    return false;
                }
                level.texts.push_back(f.text);
                break;
        }
    }
    // A letter pair that runs backwards ("AB-BA") completes no combination; below the partial
    // threshold nothing at all is added, and walking the other levels would only waste time.
    if (anyEmpty && m_names.size() < kPartialNameThreshold) {
        return true;
    }
    return ExpandLevels(levels, fixed);
}

uint64_t BTLRangeParser::ValueCount(const Level& level) {
    if (level.tokenClass == TokenDigits) {
        return static_cast<uint64_t>(int64_t{level.to} - level.from) + 1;
    }
    return level.texts.size();
}

void BTLRangeParser::AppendValue(const Level& level, uint64_t index, std::string& combination) {
    if (level.tokenClass == TokenDigits) {
        std::string value;
        FormatString(value, "%.*d", level.width,
                     static_cast<int>(level.from + static_cast<int64_t>(index)));
        combination += value;
        return;
    }
    combination += level.texts[index];
}

bool BTLRangeParser::ExpandLevels(const std::vector<Level>& levels, const std::string& fixed) {
    // Depth first over the levels, without recursion: one level per token, and a token can be
    // one character. `chosen[i]` is the value taken at level i, which starts in `combination`
    // at `starts[i]`.
    std::string combination = fixed;
    std::vector<uint64_t> chosen;
    std::vector<size_t> starts;
    // Moves to the next value of the deepest level that has one left; false when none has.
    const auto advance = [&] {
        while (!chosen.empty()) {
            const size_t last = chosen.size() - 1;
            combination.resize(starts[last]);
            if (chosen[last] + 1 < ValueCount(levels[last])) {
                AppendValue(levels[last], ++chosen[last], combination);
                return true;
            }
            chosen.pop_back();
            starts.pop_back();
        }
        return false;
    };
    for (;;) {
        const size_t index = chosen.size();
        if (index == levels.size() || m_names.size() >= kPartialNameThreshold) {
            if (!AddName(combination)) {
                return false;
            }
            if (!advance()) {
                return true;
            }
            continue;
        }
        if (ValueCount(levels[index]) == 0) {
            // A level without values completes no name.
            if (!advance()) {
                return true;
            }
            continue;
        }
        chosen.push_back(0);
        starts.push_back(combination.size());
        AppendValue(levels[index], 0, combination);
    }
}

bool BTLRangeParser::AddName(const std::string& combination) {
    if (m_generatedThisCall >= kMaxGeneratedNames) {
        return false;
    }
    const size_t bytes = m_prefix.size() + combination.size() + m_suffix.size();
    if (bytes > kMaxGeneratedBytes - m_generatedBytesThisCall) {
        return false;
    }
    ++m_generatedThisCall;
    m_generatedBytesThisCall += bytes;
    m_names.push_back(m_prefix + combination + m_suffix);
    return true;
}

}  // namespace btl
