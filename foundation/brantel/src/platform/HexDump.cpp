#include "platform/HexDump.h"

#include <cstdio>

namespace btl::platform {

namespace {
void AppendHeader(std::string& text, int bytesPerLine) {
    char buf[8];
    text += "     +";
    for (int c = 0; c < bytesPerLine; ++c) {
        std::snprintf(buf, sizeof buf, "%02x ", c & 0xFF);
        text += buf;
    }
    text += '+';
    for (int c = 0; c < bytesPerLine; ++c) {
        std::snprintf(buf, sizeof buf, "%01x", c % 16);
        text += buf;
    }
    text += "\r\n\r\n";
}
}  // namespace

void AppendHexDump(std::string& text, const unsigned char* bytes, size_t length, int bytesPerLine,
                   int linesPerBlock) {
    if (bytesPerLine <= 0) bytesPerLine = 16;
    const size_t perLine = static_cast<size_t>(bytesPerLine);
    AppendHeader(text, bytesPerLine);
    char buf[24];
    int lines = 0;
    for (size_t offset = 0; offset < length; offset += perLine) {
        std::snprintf(buf, sizeof buf, "%04zx  ", offset);
        text += buf;
        for (size_t c = 0; c < perLine; ++c) {
            if (offset + c < length) {
                std::snprintf(buf, sizeof buf, "%02x ", bytes[offset + c]);
                text += buf;
            } else {
                text += "   ";
            }
        }
        text += ' ';
        for (size_t c = 0; c < perLine && offset + c < length; ++c) {
            const unsigned char b = bytes[offset + c];
            text += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        }
        const bool more = offset + perLine < length;
        if (more) text += "\r\n";
        if (linesPerBlock != 0 && ++lines == linesPerBlock && more) {
            text += "\r\n";
            AppendHeader(text, bytesPerLine);
            lines = 0;
        }
    }
}

}  // namespace btl::platform
