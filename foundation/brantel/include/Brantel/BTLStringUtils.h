#pragma once

// String helpers on std::string (bytes; only the code-page conversions know about encodings).
// None keeps shared state except the string-table registry; all may be called from any thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Brantel/BTLString.h"

namespace btl {

// --- Formatting ---------------------------------------------------------------------------
// printf-style formatting into std::string. Formats use the system's printf dialect: the size
// prefixes "I64" (64-bit), "I32" (32-bit) and "I" (pointer-sized) are rewritten to the C
// library's "ll", "" and "z" before formatting, so texts come out as the system writes them.
// The whole formatted text is always delivered, never cut.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VFormatString(std::string& out, const char* format, va_list args);

// Rewrites the size prefixes of the system's printf dialect into `out` (see above). Used by
// FormatString and the logging functions; returns `format` itself when nothing needs rewriting.
const char* RewritePrintfDialect(const char* format, std::string& out);
// The same into a caller's buffer of `size` bytes, without allocating: `format` itself when
// nothing needs rewriting, `buf` when the rewritten format fits, null when it does not.
const char* RewritePrintfDialect(const char* format, char* buf, size_t size);

// --- Stripping ------------------------------------------------------------------------------
namespace String {
// Which ends StringStrip works on, as bits.
enum EStrip { StripTrailing = 1, StripLeading = 2, StripBoth = 3 };
}  // namespace String

// Removes every `c` from the leading end (bit 2), then from the trailing end (bit 1).
void StringStrip(std::string& text, String::EStrip which, char c);
// The same, removing every character that occurs in `set`.
void StringStrip(std::string& text, String::EStrip which, const std::string& set);

// --- Comparison and escapes -----------------------------------------------------------------

// Compares the whole texts without regard to ASCII case: below, equal to or above 0. A text
// that is a prefix of the other (ignoring case) sorts first, so 0 means "equal ignoring case".
int CompareNoCase(const std::string& a, const std::string& b);

// The text with '"', '&', '\'', '<' and '>' as XML entities and every byte of 0x80 and above
// as a numeric reference ("&#xe9;").
std::string EscapeXMLChars(const std::string& text);

// The text with the reserved characters ! # $ % & ' ( ) * + , / : ; = ? @ [ ] written as '%'
// and their lower-case hexadecimal code ("/" -> "%2f"); every other byte unchanged.
std::string URIEncode(const std::string& text);

// --- Code pages -----------------------------------------------------------------------------
// Code pages are named by their Windows numbers; kCodePageAcp (0) is CP1252. Conversions go
// through iconv. A code page that cannot be converted logs "Unable to convert string.  Please
// ensure code page [%d] is installed" at error level and leaves `out` as it was (ToWideString
// from a text that converts to nothing empties it). Bytes that are invalid in the source code
// page become U+FFFD; characters the target code page cannot hold become the default
// character ('?' unless given). Nothing throws except allocation.
inline constexpr unsigned int kCodePageAcp = 0;
inline constexpr unsigned int kCodePageUtf8 = 65001;

// The iconv name of a Windows code-page number ("CP1252", "UTF-8", ...); kCodePageAcp names
// the process's ANSI code page.
std::string CodePageName(unsigned int codePage);

// The code page that kCodePageAcp stands for: 1252 unless the process set another (from its
// registry settings) at start-up.
void SetAnsiCodePage(unsigned int codePage);
unsigned int GetAnsiCodePage();

void ToWideString(const std::string& text, unsigned int codePage, std::wstring& out);
void ToWideString(const std::string& text, unsigned int codePage, std::u16string& out);
void ToCodePage(const std::wstring& text, std::string& out, unsigned int codePage);
void ToCodePage(const std::u16string& text, std::string& out, unsigned int codePage);
// As above; `usedDefault` tells whether some character became `defaultChar`.
void ToCodePage(const std::wstring& text, std::string& out, unsigned int codePage, char defaultChar,
                bool& usedDefault);
void ToCodePage(const std::u16string& text, std::string& out, unsigned int codePage,
                char defaultChar, bool& usedDefault);

// --- 7-bit ASCII tests ----------------------------------------------------------------------
// "ASCII": every byte below 0x80. "Printable": every byte in 0x20..0x7F. Empty input passes.
bool IsStringASCII(const char* data, uint64_t length);
bool IsStringASCII(const std::string& text);
bool AreBytesASCII(const unsigned char* data, uint64_t length);
bool IsStringASCIIPrintable(const char* data, uint64_t length);
bool IsStringASCIIPrintable(const std::string& text);
bool AreBytesASCIIPrintable(const unsigned char* data, uint64_t length);
// Replaces every byte of 0x80 and above by `replacement`; true when at least one was replaced.
bool MakeStringASCII(std::string& text, char replacement);

// --- String tables --------------------------------------------------------------------------
// Each module (program, library, plug-in) keeps its user-visible texts in a table of id/text
// pairs compiled into it, and registers the table once at start-up, under a handle that names
// the module: any address that stays fixed while the module is loaded, usually the table
// itself. The program's own table is registered under the null handle, so that
// LoadResourceString(id) finds it. A module unregisters its table before it is unloaded.
struct BTLStringResource {
    uint32_t id;
    const char* text;
};
using BTLModuleHandle = const void*;

// Registers (or replaces) the table of `module`; the texts are referenced, not copied.
void RegisterStringTable(BTLModuleHandle module, const BTLStringResource* entries, size_t count);
void UnregisterStringTable(BTLModuleHandle module);

// The text of string `id` (taken as a 32-bit value) in the table of `module` (null: the
// program's table); empty when the module or the id is unknown.
const std::string LoadResourceString(uint64_t id, BTLModuleHandle module = nullptr);

}  // namespace btl
