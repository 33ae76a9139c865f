#include <cstdio>
#include <string>

#include "Brantel/BTLProcessUtils.h"

namespace btl {
namespace {

void AppendHeader(std::string& text, int bytesPerLine) {
    char cell[16];
    text += "     +";
    for (int c = 0; c < bytesPerLine; ++c) {
        std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned>(c));
        text += cell;
    }
    text += '+';
    for (int c = 0; c < bytesPerLine; ++c) {
        std::snprintf(cell, sizeof cell, "%01x", static_cast<unsigned>(c % 16));
        text += cell;
    }
    text += "\r\n\r\n";
}

}  // namespace

void FormatHexDump(std::string& text, const unsigned char* bytes, size_t length, int bytesPerLine,
                   int linesPerBlock) {
    if (bytesPerLine <= 0) bytesPerLine = 16;
    const size_t perLine = static_cast<size_t>(bytesPerLine);
    AppendHeader(text, bytesPerLine);
    char cell[32];
    int linesInBlock = 0;
    for (size_t offset = 0; offset < length; offset += perLine) {
        std::snprintf(cell, sizeof cell, "%04zx  ", offset);
        text += cell;
        for (size_t c = 0; c < perLine; ++c) {
            if (offset + c < length) {
                std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned>(bytes[offset + c]));
                text += cell;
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
        if (linesPerBlock > 0 && ++linesInBlock == linesPerBlock && more) {
            text += "\r\n";
            AppendHeader(text, bytesPerLine);
            linesInBlock = 0;
        }
    }
}

}  // namespace btl
