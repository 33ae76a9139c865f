#pragma once

// Expands a short range text typed by a user, such as "PAGE01-20,PAGE30,ROW_A1-B3", into the
// names it stands for, each wrapped in a fixed prefix and suffix. Items are separated by
// commas; an item "F-T" ranges over the trailing tokens (runs of digits, of letters or of
// other characters) that F and T have in common, the leading tokens of F that T lacks staying
// fixed: "PAGE01-3" gives PAGE01, PAGE02, PAGE03; "A1-B3" gives A1, A2, A3, B1, B2, B3.
//
// Usage: construct, Generate, then iterate from GetBegin to GetEnd. A value type; not
// thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btl {

class BTLRangeParser {
public:
    using const_iterator = std::vector<std::string>::const_iterator;

    // The most names one Generate call makes. A range that would make more, or whose number
    // token spans more values (such as "A1-A999999999"), is refused: Generate returns false, as
    // for a malformed range, keeping the names made before.
    static constexpr size_t kMaxGeneratedNames = 100000;
    // The most bytes of names (prefixes and suffixes included) one Generate call makes, and
    // the most bytes the strings of one letter range may take; a range that needs more is
    // refused in the same way.
    static constexpr size_t kMaxGeneratedBytes = 16 * 1024 * 1024;

    // A null prefix or suffix is empty.
    BTLRangeParser(const char* rangeText, const char* prefix = nullptr,
                   const char* suffix = nullptr);
    BTLRangeParser(const BTLRangeParser&) = default;
    BTLRangeParser& operator=(const BTLRangeParser&) = default;
    ~BTLRangeParser() = default;

    // Appends the names of every item in order (earlier names are kept, so a second call
    // appends them again). False at the first item that cannot be expanded (more than one '-',
    // ends that do not pair, a descending or oversized number range, names beyond the byte
    // cap); the names made before it
    // stay. Once 1000 names exist, a token still to be expanded adds the name built so far
    // instead of all its values.
    bool Generate();

    const_iterator GetBegin() const { return m_names.begin(); }
    const_iterator GetEnd() const { return m_names.end(); }

private:
    enum TokenClass { TokenDigits = 0, TokenLetters = 1, TokenOther = 2 };
    struct RangeToken {
        std::string text;
        TokenClass tokenClass;
    };
    // One paired token, ready to expand: the values it runs through.
    struct Level;

    bool ExpandItem(const std::string& item);
    bool ExpandRange(const std::string& from, const std::string& to);
    bool ExpandLevels(const std::vector<Level>& levels, const std::string& fixed);
    bool AddName(const std::string& combination);

    static void Tokenize(const std::string& text, std::vector<RangeToken>& tokens);
    // False when the strings would take more than kMaxGeneratedBytes.
    static bool ExpandLetters(const std::string& from, const std::string& to,
                              std::vector<std::string>& out);
    static uint64_t ValueCount(const Level& level);
    static void AppendValue(const Level& level, uint64_t index, std::string& combination);

    std::string m_rangeText;
    std::string m_prefix;
    std::string m_suffix;
    std::vector<RangeToken> m_fromTokens;
    std::vector<RangeToken> m_toTokens;
    std::vector<std::string> m_names;
    size_t m_generatedThisCall = 0;
    size_t m_generatedBytesThisCall = 0;
};

}  // namespace btl
