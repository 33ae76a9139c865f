#include "utf8/Utf8Diagnostics.h"

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"

namespace btl::utf8::diag {

namespace {

bool DebugEnabled() {
    return GetLoggingLevel() >= LOG_LEVEL_DEBUG;
}

constexpr int kDumpBytesPerLine = 16;

std::string HexDump(const std::string& text) {
    std::string dump;
    FormatHexDump(dump, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                  kDumpBytesPerLine, 0);
    return dump;
}

}  // namespace

void LogNotStartByte(const std::string& text, size_t offset) {
    if (DebugEnabled()) {
        LogDbg("Error parsing UTF-8: byte %#x at offset %#zx is not a UTF-8 start byte\r\n%s",
               static_cast<unsigned char>(text[offset]), offset, HexDump(text).c_str());
    }
}

void LogTruncated(const std::string& text, size_t missingBytes) {
    if (DebugEnabled()) {
        LogDbg(
            "Error parsing UTF-8: the UTF-8 string is truncated. %d more byte(s) expected:\r\n%s",
            static_cast<int>(missingBytes), HexDump(text).c_str());
    }
}

void LogInvalidCharacter(const std::string& text, size_t offset) {
    if (DebugEnabled()) {
        LogDbg("Error parsing UTF-8: character at offset %#zx is not valid UTF-8\r\n%s", offset,
               HexDump(text).c_str());
    }
}

}  // namespace btl::utf8::diag
