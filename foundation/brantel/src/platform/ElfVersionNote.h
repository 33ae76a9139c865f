#pragma once

// Reading the version note that the build compiles into every file of the system (see
// cmake/VersionNote.cpp.in): an ELF note of owner "Plexaro" and type 1 whose descriptor is the
// file version, product version, description and company, separated by NULs.

#include <string>

namespace btl::platform {

// The note's descriptor bytes. False when the file cannot be read, is not a 64-bit
// little-endian ELF file or has no such note. Every offset and size read from the file is
// checked against the file before it is used.
bool ReadVersionNote(const std::string& path, std::string& descriptor);

// The index-th NUL-separated text of a descriptor; false when it has fewer texts.
bool VersionNoteText(const std::string& descriptor, int index, std::string& text);

}  // namespace btl::platform
