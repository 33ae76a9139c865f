// The UTF-8 and display-column helpers on any bytes, with positions and counts from the input.

#include <stdexcept>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLUtf8.h"
#include "FuzzTarget.h"

PLEXARO_FUZZ_TARGET(utf8) {
    using namespace btl::utf8;
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const size_t start = input.Byte();
    const size_t count = input.Byte();
    const uint8_t flags = input.Byte();
    const bool wide = (flags & 1) != 0;
    const bool codes = (flags & 2) != 0;
    const std::string other(input.TakePart());
    const std::string text(input.Rest());

    size_t errors = 0;
    CountUtf8Characters(text, errors, (flags & 4) != 0);
    CountUtf8Columns(text, wide, codes);
    std::string copy = text;
    CountValidUtf8Columns(copy, wide, codes);
    std::string out;
    try {
        Utf8Substr(out, text, start, count);
    } catch (const std::out_of_range&) {
    }
    copy = text;
    try {
        Utf8Replace(copy, start, count, other);
    } catch (const std::out_of_range&) {
    }
    copy = text;
    Utf8Resize(copy, count, ' ');
    copy = text;
    Utf8ByteTruncate(copy, count);
    Utf8SubstrColumns(out, text, start, count, wide, codes, ' ');
    copy = text;
    Utf8UpdateColumns(copy, start, count, other, wide, codes, ' ');
    copy = text;
    Utf8ResizeColumns(copy, count, wide, codes, ' ');
    Utf8OverlayStaticColumns(other, text, out, wide, codes);
    Utf8FlattenColumns(text, out, wide, codes, ' ');
    size_t position = 0;
    size_t columns = 0;
    try {
        while (GetNextCodePoint(text, position, columns, wide, codes) >= 0) {
        }
    } catch (const btl::BTLException&) {
    }
    return 0;
}
