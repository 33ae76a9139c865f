#pragma once

// printf-style formatting into std::string. Formats use the system's printf dialect: the size
// prefixes "I64" (64-bit), "I32" (32-bit) and "I" (pointer-sized) are rewritten to the C
// library's "ll", "" and "z" before formatting, so texts come out as the system writes them.
// The whole formatted text is always delivered, never cut.

#include <cstdarg>
#include <string>

namespace btl {

void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VFormatString(std::string& out, const char* format, va_list args);

// Rewrites the size prefixes of the system's printf dialect into `out` (see above). Used by
// FormatString and the logging functions; returns `format` itself when nothing needs rewriting.
const char* RewritePrintfDialect(const char* format, std::string& out);

}  // namespace btl
