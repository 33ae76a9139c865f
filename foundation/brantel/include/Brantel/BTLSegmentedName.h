#pragma once

// Natural order of names that hold numbers (PAGE2 before PAGE10): a name is cut into runs of
// digits and runs of other bytes, and digit runs compare by value. Used for sorted lists and
// containers of handler, record set, record, page and file names.

#include <string>

namespace btl {

enum ENameSegmentType { SegmentText = 0, SegmentNumber = 1 };

// One segment of a name; points into the name and does not own its characters.
class CNameSegment {
public:
    CNameSegment() = default;
    CNameSegment(const char* text, int length, ENameSegmentType type)
        : text(text), length(length), type(type) {}
    CNameSegment(const CNameSegment&) = default;
    CNameSegment& operator=(const CNameSegment&) = default;

    bool IsEmpty() const { return length == 0; }

    const char* text = nullptr;
    int length = 0;
    ENameSegmentType type = SegmentText;
};

// '0' to '9' only; every other byte belongs to text segments.
inline bool IsDigit(const char& c) {
    return c >= '0' && c <= '9';
}

// The segment that starts at `position` (a maximal run of digits or of non-digits); the
// position is moved past it. At the end of the text: an empty text segment, position unmoved.
CNameSegment GetNextSegment(const char*& position);

// Negative, 0 or positive. A number segment sorts before a text segment; numbers compare by
// value (as atoi reads them), texts byte by byte; then the shorter segment first (so the end
// of a name sorts first, and of two equal numbers the one with fewer leading zeros).
int CompareNameSegments(const CNameSegment& a, const CNameSegment& b);

// Negative when a sorts first, 0 when the names are equal, positive when b sorts first. Only
// the sign is meaningful.
int CompareSegmentedStrings(const char* a, const char* b);

// Stateless ordering for sorted containers keyed by name.
struct compareSegmentedStrings {
    using first_argument_type = std::string;
    using second_argument_type = std::string;
    using result_type = bool;

    bool operator()(const std::string& a, const std::string& b) const {
        return CompareSegmentedStrings(a.c_str(), b.c_str()) < 0;
    }
};

// True when the text, each byte upper-cased with toupper, contains the pattern. The pattern is
// not converted: pass it in upper case.
bool ContainsUpperCasePattern(const char* text, std::string pattern);

}  // namespace btl
