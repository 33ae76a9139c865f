#pragma once

// Operations on the decimal digit text of a number, used around field formatting. They work
// on the text itself, never through a floating-point conversion, so values keep their exact
// decimal digits.

#include <PlexaroCore/FormatPatterns.h>

#include <cstdint>
#include <string>

namespace nvldata::format {

// Adds one at `position` of a digit text, walking left: 0 to 8 is incremented and the walk
// ends; 9 becomes 0 and the walk goes on; "," and "." are stepped over; any other character
// ends the walk unchanged. True when the walk passed the first character and "1" was put in
// front (the text gained a digit). A position at or past the end changes nothing.
bool DoRoundingHelper(std::string& text, std::uint64_t position);

// Rounds up at `position` (-2: the last character; another negative position puts "1" in
// front) when `dropped` is 5 to 9. True when the integer digits grew by one.
bool DoRounding(std::string& text, char dropped, std::int32_t position);

// Lays a plain decimal number text ("-", digits, "." and digits) out on the format. `text` is
// replaced by the result; `work` is scratch space whose capacity is reused.
void ApplyNumberLayout(const NumberFormat& format, std::string& text, std::string& work);

// Separates a number text into its mantissa (left in `text`: digits, a leading "-", the first
// ".") and its exponent digits (after "e" or "E"); blanks, "+", "," and other characters are
// dropped. With `utf8` the text is walked by UTF-8 characters.
void SplitExponent(std::string& text, std::string& exponent, bool utf8);

// Multiplies the number in the text by ten to the power of `shift` by moving its point, after
// folding in its exponent ("1.5e3" with 0 gives "1500", "5" with -2 gives "0.05"). False, with
// the text unchanged, for a shift outside -99..99 or when shift and exponent together move
// the point more than c_maxDecimalShift places. An exponent that is not a 32-bit number
// throws boost::bad_lexical_cast, with the text unchanged.
inline constexpr std::int64_t c_maxDecimalShift = 1024;
bool ShiftDecimal(std::string& text, std::int32_t shift, bool utf8);

// Rewrites plain decimal text in scientific notation within `width` characters ("123456789"
// in 6 gives "1.23e8"), rounding half up on the digits; "#" repeated `width` times when not
// even three mantissa characters (four with a "-") fit.
void ReapplyScientificNotation(std::string& text, std::uint64_t width);

}  // namespace nvldata::format
