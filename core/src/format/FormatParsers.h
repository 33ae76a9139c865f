#pragma once

// The two parsers behind CFormatConfig: a date/time format into its expansion pattern, and a
// number format into its layout. Both work on the format string as bytes; neither throws.

#include <PlexaroCore/FormatPatterns.h>

#include <string>

namespace nvldata::format {

// Characters a number format may use as literal text without quoting, and the characters of a
// digit pattern.
inline constexpr char c_literalCharacters[] = "$+-/():!^&~{}<>= ";
inline constexpr char c_placeholderCharacters[] = "0#.,?*";

// Which calendar parts a date/time format shows.
enum class DateTimeKind { Date, Time, DateTime };

// Builds the expansion pattern of a spreadsheet-style date/time format ("DD/MM/YYYY hh:mm",
// "h:mm AM/PM", "[m]:ss", "hh:mm:ss.fff Z"). True when the format holds a day, month, year,
// hour, minute, second, fraction or elapsed-time token; `out` and `kind` are then set. False
// when it holds none or a quote has no closing partner; `out` is then left as far as the parse
// got.
bool ParseDateTimeFormat(const std::string& text, DateTimeFormat& out, DateTimeKind& kind);

// Builds the layout of a number format ("#,##0.00", "$0.00 'EUR'", "0*"). False for an
// unquoted character that is neither a placeholder nor literal, a placeholder in the suffix,
// or a quote left open in the prefix; `out` is then left as far as the parse got.
bool ParseNumberFormat(const std::string& text, NumberFormat& out);

}  // namespace nvldata::format
