#include <string>
#include <string_view>

#include "Brantel/BTLNumeric.h"

namespace btl {

namespace {

template <typename Char>
bool IsDecimalDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// The fraction part of a numeric text: only digits and exactly one '/', which is neither the
// first nor the last character.
template <typename Char>
bool IsFractionText(std::basic_string_view<Char> text) {
    size_t slashes = 0;
    for (const Char c : text) {
        if (c == Char('/')) {
            ++slashes;
        } else if (!IsDecimalDigit(c)) {
            return false;
        }
    }
    return slashes == 1 && text.front() != Char('/') && text.back() != Char('/');
}

template <typename Char>
bool IsNumeric(std::basic_string_view<Char> text, bool skipLeading, bool skipTrailing,
               bool allowFraction) {
    const Char blank = Char(' ');
    const size_t firstNonBlank = text.find_first_not_of(blank);
    size_t begin = 0;
    size_t end = text.size();
    if (firstNonBlank != text.npos) {
        if (skipLeading) {
            begin = firstNonBlank;
        }
        if (skipTrailing) {
            end = text.find_last_not_of(blank) + 1;
        }
    }
    if (begin >= end) {
        return false;
    }
    if (text[begin] == Char('+') || text[begin] == Char('-')) {
        ++begin;
    }
    bool seenDigit = false;
    bool seenPoint = false;
    bool seenExponent = false;
    size_t firstDigit = 0;
    for (size_t i = begin; i < end; ++i) {
        const Char c = text[i];
        if (IsDecimalDigit(c)) {
            if (!seenDigit) {
                firstDigit = i;
            }
            seenDigit = true;
        } else if (c == Char('.')) {
            if (seenPoint || seenExponent) {
                return false;
            }
            seenPoint = true;
        } else if (c == Char('e') || c == Char('E')) {
            if (seenExponent || i + 1 == end) {
                return false;
            }
            seenExponent = true;
            if (text[i + 1] == Char('+') || text[i + 1] == Char('-')) {
                ++i;
            }
        } else {
            if (!allowFraction || !seenDigit || seenPoint) {
                return false;
            }
            if (c == blank) {
                return i + 1 < end && IsFractionText(text.substr(i + 1, end - i - 1));
            }
            if (c == Char('/')) {
                return IsFractionText(text.substr(firstDigit, end - firstDigit));
            }
            return false;
        }
    }
    return seenDigit;
}

template <typename Char>
bool IsValidNumberT(const Char* data, uint64_t length) {
    bool seenPoint = false;
    for (uint64_t i = 0; i < length; ++i) {
        if (data[i] == Char('.')) {
            if (seenPoint) {
                return false;
            }
            seenPoint = true;
        } else if (!IsDecimalDigit(data[i])) {
            return false;
        }
    }
    return true;
}

template <typename Char>
bool IsValidSignedNumberT(const Char* data, uint64_t length) {
    if (length > 0 && (data[0] == Char('+') || data[0] == Char('-'))) {
        return length > 1 && IsValidNumberT(data + 1, length - 1);
    }
    return IsValidNumberT(data, length);
}

template <typename Char>
bool IsIntegerT(const Char* data, uint64_t length) {
    for (uint64_t i = 0; i < length; ++i) {
        if (!IsDecimalDigit(data[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsStringNumeric(const std::string& text, bool skipLeadingBlanks, bool skipTrailingBlanks,
                     bool allowFraction) {
    return IsNumeric(std::string_view(text), skipLeadingBlanks, skipTrailingBlanks, allowFraction);
}

bool IsStringNumeric(const std::u16string& text, bool skipLeadingBlanks, bool skipTrailingBlanks,
                     bool allowFraction) {
    return IsNumeric(std::u16string_view(text), skipLeadingBlanks, skipTrailingBlanks,
                     allowFraction);
}

bool IsValidNumber(const char* data, uint64_t length) {
    return IsValidNumberT(data, length);
}
bool IsValidNumber(const char16_t* data, uint64_t length) {
    return IsValidNumberT(data, length);
}

bool IsValidSignedNumber(const char* data, uint64_t length) {
    return IsValidSignedNumberT(data, length);
}
bool IsValidSignedNumber(const char16_t* data, uint64_t length) {
    return IsValidSignedNumberT(data, length);
}

bool IsInteger(const char* data, uint64_t length) {
    return IsIntegerT(data, length);
}
bool IsInteger(const char16_t* data, uint64_t length) {
    return IsIntegerT(data, length);
}

}  // namespace btl
