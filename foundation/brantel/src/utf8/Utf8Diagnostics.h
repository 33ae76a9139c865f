#pragma once

// Log lines about invalid UTF-8. The debug lines carry a hex dump of the whole text and cost
// nothing unless the process logs at debug level.

#include <cstddef>
#include <string>

namespace btl::utf8::diag {

void LogNotStartByte(const std::string& text, size_t offset);
void LogTruncated(const std::string& text, size_t missingBytes);
void LogInvalidCharacter(const std::string& text, size_t offset);

}  // namespace btl::utf8::diag
