#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Brantel/BTLSegmentedName.h"

namespace btl {

namespace {

// The value of a digit run as atoi reads it: strtol's result, clamped on overflow, cut to
// int. Written out because atoi itself has no defined result for such runs.
int SegmentValue(const CNameSegment& segment) {
    return static_cast<int>(std::strtol(segment.text, nullptr, 10));
}

int Sign(long long value) {
    return (value > 0) - (value < 0);
}

}  // namespace

CNameSegment GetNextSegment(const char*& position) {
    if (*position == '\0') {
        return CNameSegment();
    }
    const bool digits = IsDigit(*position);
    const char* start = position;
    while (*position != '\0' && IsDigit(*position) == digits) {
        ++position;
    }
    return CNameSegment(start, static_cast<int>(position - start),
                        digits ? SegmentNumber : SegmentText);
}

int CompareNameSegments(const CNameSegment& a, const CNameSegment& b) {
    if (!a.IsEmpty() && !b.IsEmpty()) {
        if (a.type != b.type) {
            return a.type == SegmentNumber ? -1 : 1;
        }
        int result;
        if (a.type == SegmentNumber) {
            // In 64 bits so that the difference of two large values cannot overflow.
            result = Sign(static_cast<long long>(SegmentValue(a)) - SegmentValue(b));
        } else {
            result =
                std::strncmp(a.text, b.text, static_cast<size_t>(std::min(a.length, b.length)));
        }
        if (result != 0 || a.length == b.length) {
            return result;
        }
    }
    return a.length - b.length;
}

int CompareSegmentedStrings(const char* a, const char* b) {
    const int whole = std::strcmp(a, b);
    if (whole == 0) {
        return 0;
    }
    const char* posA = a;
    const char* posB = b;
    for (;;) {
        const CNameSegment segA = GetNextSegment(posA);
        const CNameSegment segB = GetNextSegment(posB);
        int result;
        if (segA.IsEmpty() && segB.IsEmpty()) {
            result = whole;
        } else {
            result = CompareNameSegments(segA, segB);
        }
        if (result != 0) {
            return result;
        }
    }
}

bool ContainsUpperCasePattern(const char* text, std::string pattern) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper.find(pattern) != std::string::npos;
}

}  // namespace btl
