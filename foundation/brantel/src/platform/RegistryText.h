#pragma once

// The text form of a registry hive file (documented for administrators in
// docs/registry-store.md):
//
//   ; comment
//   [SOFTWARE\Zorvane\Plexaro\Key]
//   "Text"="a \"quoted\" value\r\n"
//   "Number"=dword:0000002a
//   "Big"=qword:000000000000002a
//   "Bytes"=hex:01,02,ff
//   "Path"=expand:"$PLEXARO_HOME/x"
//   "List"=multi:"one","two"
//   "Odd"=hex(4):01,02
//   @="the value with the empty name"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryTree.h"

namespace btl::platform {

struct RegTextIssue {
    int line = 0;      // 1-based line number
    std::string text;  // the line as it stands
};

// Reads a hive file's text. Never fails: a line it cannot read is kept as a note of the key
// it stands in (so that rewriting the file loses nothing) and reported in `issues`.
std::unique_ptr<RegKeyNode> ParseHiveText(std::string_view text, std::vector<RegTextIssue>* issues);

// Writes the text of a hive. `title` names the hive in the header comment that a new file
// gets; a file read before keeps its own leading comments instead.
std::string FormatHiveText(const RegKeyNode& root, std::string_view title);

// One value line's data form ("dword:0000002a", "\"text\"", ...), and back. Exposed for tests.
std::string FormatValueData(uint32_t type, std::string_view data);
bool ParseValueData(std::string_view form, uint32_t& type, std::string& data);

}  // namespace btl::platform
