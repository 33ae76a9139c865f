#include "utf8/Utf8Diagnostics.h"

#include <cstdio>

#include "Brantel/BTLLogging.h"

namespace btl::utf8::diag {

namespace {

constexpr int kDumpBytesPerLine = 16;

bool DebugEnabled() {
    return GetLoggingLevel() >= LOG_LEVEL_DEBUG;
}

void AppendFormat(std::string& out, const char* format, unsigned value) {
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<size_t>(n));
}

}  // namespace

// A column header, then per line the offset, the bytes in hex and the printable characters.
std::string HexDump(const std::string& text) {
    std::string out = "     +";
    for (int c = 0; c < kDumpBytesPerLine; ++c) {
        AppendFormat(out, "%02x ", static_cast<unsigned>(c));
    }
    out += '+';
    for (int c = 0; c < kDumpBytesPerLine; ++c) {
        AppendFormat(out, "%01x", static_cast<unsigned>(c % 16));
    }
    out += "\r\n\r\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t offset = 0; offset < text.size(); offset += kDumpBytesPerLine) {
        AppendFormat(out, "%04x  ", static_cast<unsigned>(offset));
        for (size_t c = 0; c < kDumpBytesPerLine; ++c) {
            if (offset + c < text.size()) {
                AppendFormat(out, "%02x ", bytes[offset + c]);
            } else {
                out += "   ";
            }
        }
        out += ' ';
        for (size_t c = 0; c < kDumpBytesPerLine && offset + c < text.size(); ++c) {
            const unsigned char b = bytes[offset + c];
            out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        }
        if (offset + kDumpBytesPerLine < text.size()) {
            out += "\r\n";
        }
    }
    return out;
}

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
