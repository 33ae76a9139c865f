#pragma once

// What the system counts as a number in field values, property texts and configuration files,
// and the conversion of such a text to a double. Callers nearly always check with
// IsStringNumeric (all flags off) and then convert with ConvertStringToDouble (no fractions).
// UTF-16 forms apply the same rules to char16_t text. Nothing here throws or logs.

#include <cstdint>
#include <string>

namespace btl {

// True when the text is a decimal number: an optional sign, digits with at most one '.', and
// an optional exponent ('e' or 'E', optionally signed). "Blank" is the space character only:
// with `skipLeadingBlanks`/`skipTrailingBlanks` blanks at that end are ignored. With
// `allowFraction`, a whole number may be followed by a blank and a fraction ("1 1/2") or be a
// fraction itself ("3/4").
bool IsStringNumeric(const std::string& text, bool skipLeadingBlanks, bool skipTrailingBlanks,
                     bool allowFraction);
bool IsStringNumeric(const std::u16string& text, bool skipLeadingBlanks, bool skipTrailingBlanks,
                     bool allowFraction);

// The value of the number that the text begins with (after white space), or 0 when it does not
// begin with one; characters after the number are ignored. With `allowFraction`, a text that
// is wholly a fraction ("-1 1/2", "3/4", each part fitting in 32 bits, a non-zero
// denominator) gives the fraction's value.
double ConvertStringToDouble(const std::string& text, bool allowFraction);

// Digits with at most one '.'; the empty text and a lone '.' pass.
bool IsValidNumber(const char* data, uint64_t length);
bool IsValidNumber(const char16_t* data, uint64_t length);

// An optional '+' or '-' followed by a valid number; a lone sign does not pass.
bool IsValidSignedNumber(const char* data, uint64_t length);
bool IsValidSignedNumber(const char16_t* data, uint64_t length);

// Digits only; the empty text passes.
bool IsInteger(const char* data, uint64_t length);
bool IsInteger(const char16_t* data, uint64_t length);

}  // namespace btl
