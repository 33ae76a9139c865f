#pragma once

// Conversion of the XML library's 16-bit text into the system's 8-bit text.

#include <xercesc/util/XercesDefs.hpp>

#include <string>

// Characters below 0x80 are copied, characters from 0x80 to 0xFF become the single byte of
// that value (the Latin-1 reading, which the configuration writer turns back into character
// references), and characters above 0xFF go through the process's ANSI code page, so each one
// comes back as the same byte on every later read. A null pointer gives the empty string.
std::string XMLChToString(const XMLCh* text);
// The same, for a text of known length.
std::string XMLChToString(const XMLCh* text, XMLSize_t length);
