#pragma once

// Small process-wide helpers: the installation root, the machine's name, the system's text for
// an error code, hexadecimal dumps for diagnostic texts and the heap switch.

#include <cstddef>
#include <cstdint>
#include <string>

namespace btl {

// The installation root, without a trailing '/': the value of PLEXARO_HOME when it is set
// (made absolute and normalised), otherwise the parent of the folder that holds the running
// program (a program at /opt/plexaro/bin/x gets /opt/plexaro; a program at /x gets /).
// Computed on first use and kept; a changed PLEXARO_HOME is picked up by the next call, which
// rewrites the kept text (only tests change it while the process runs). Empty when neither
// source can be read; the next call tries again.
const char* GetInstallRootPath();

// The folder of the system's programs, ending in '/': "bin/" below the installation root when
// PLEXARO_HOME names the root (tools and tests run from other folders), otherwise the folder
// that holds the running program. Empty when neither can be read.
std::string GetProgramFolderPath();

// The full file name of a shared object loaded into the process whose file name is `name`,
// "<name>.so" or "lib<name>.so" (a Windows ".dll" ending, in any letter case, is dropped
// first); empty when none is loaded. Stands in for asking for a module's file by its name.
std::string GetLoadedModulePath(const std::string& name);

// The machine's host name; empty when it cannot be read.
std::string GetComputerNameA();

// Sets `text` to the system's English text for the errno value `code` and returns it. A code
// the system does not know leaves `text` empty. The text has no line end.
std::string& GetWin32ErrorString(uint32_t code, std::string& text);

// The system's text for the calling thread's errno, in the user's language (the C library's
// locale); empty for a code the system does not know. errno is left as it was.
std::string GetLastWin32ErrorString();

// Appends a hexadecimal dump of `length` bytes to `text`: a header of column numbers, an empty
// line, then one line per `bytesPerLine` bytes (offset, bytes in hex, printable characters),
// lines separated by CR LF, the last without a line end. `bytesPerLine` <= 0 means 16.
// `linesPerBlock` > 0 repeats the header (after an empty line) every that many lines; 0 means
// one header only.
void FormatHexDump(std::string& text, const unsigned char* bytes, size_t length, int bytesPerLine,
                   int linesPerBlock);

// The C library's allocator keeps per-thread arenas and needs no switch: both report true.
bool EnableLowFragmentationHeap();
bool IsLowFragmentationHeapEnabled();

}  // namespace btl
