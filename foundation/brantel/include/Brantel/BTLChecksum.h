#pragma once

// The system's own 32-bit running-key checksum over bytes, its eight-character text form for
// configuration texts, and a 64-bit hash of a text. Every program computes the same values:
// the constants live in BTLChecksumConstants.h. Nothing here throws or logs.

#include <cstdint>
#include <string>

namespace btl {

// The checksum of the `length` bytes at `data`, stored in `*result`. Zero bytes give 0.
void Checksum(const void* data, uint64_t length, uint32_t* result);

// The same checksum as exactly eight upper-case hexadecimal digits ("00000000" for 0).
std::string Checksum(const char* data, uint64_t length);

// Appends the eight-character checksum of the whole text to it.
void AppendChecksum(std::string& text);

// True when the text has at least eight characters and its last eight are exactly (case
// included) the checksum text of everything before them.
bool ValidateChecksum(const std::string& text);

// `out` receives the text without its last eight characters (empty for a shorter text). Does
// not check the checksum: validate first.
void RemoveChecksum(const std::string& text, std::string& out);

// A hash of the characters: starting from 0, for each character c taken as a signed value
// widened to 64 bits, seed ^= c + 0x9e3779b9 + (seed << 6) + (seed >> 2). The empty text
// gives 0.
uint64_t Hash(const std::string& text);

}  // namespace btl
