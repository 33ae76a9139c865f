#pragma once

// The diagnostic hexadecimal dump of bytes used in registry traces: a column header, then
// lines of "%04x  " offset, "%02x " bytes and their printable characters.

#include <cstddef>
#include <string>

namespace btl::platform {

// Appends the dump of `length` bytes; bytesPerLine <= 0 means 16, linesPerBlock 0 means one
// header only. The last line has no line end.
void AppendHexDump(std::string& text, const unsigned char* bytes, size_t length, int bytesPerLine,
                   int linesPerBlock);

}  // namespace btl::platform
