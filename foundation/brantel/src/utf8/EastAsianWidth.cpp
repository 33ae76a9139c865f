#include <array>
#include <cstdint>

#include "Brantel/BTLUtf8.h"

// The East Asian Width classes of the Basic Multilingual Plane as Unicode 5.1.0 gives them
// (EastAsianWidth.txt of that version): code points the file does not list are Neutral. Pages
// laid out by earlier releases keep their layout, so the table does not follow later Unicode
// versions (later characters stay Neutral, and the emoji made Wide in 9.0 keep their 5.1.0
// class).

namespace btl {

namespace {

struct WidthRange {
    uint32_t first;
    uint32_t last;
    EEastAsianWidth width;
};

// Every range that is not Neutral, in order.
constexpr WidthRange kWidthRanges[] = {
    {0x0020, 0x007E, EastAsianNarrow},    {0x00A1, 0x00A1, EastAsianAmbiguous},
    {0x00A2, 0x00A3, EastAsianNarrow},    {0x00A4, 0x00A4, EastAsianAmbiguous},
    {0x00A5, 0x00A6, EastAsianNarrow},    {0x00A7, 0x00A8, EastAsianAmbiguous},
    {0x00AA, 0x00AA, EastAsianAmbiguous}, {0x00AC, 0x00AC, EastAsianNarrow},
    {0x00AD, 0x00AE, EastAsianAmbiguous}, {0x00AF, 0x00AF, EastAsianNarrow},
    {0x00B0, 0x00B4, EastAsianAmbiguous}, {0x00B6, 0x00BA, EastAsianAmbiguous},
    {0x00BC, 0x00BF, EastAsianAmbiguous}, {0x00C6, 0x00C6, EastAsianAmbiguous},
    {0x00D0, 0x00D0, EastAsianAmbiguous}, {0x00D7, 0x00D8, EastAsianAmbiguous},
    {0x00DE, 0x00E1, EastAsianAmbiguous}, {0x00E6, 0x00E6, EastAsianAmbiguous},
    {0x00E8, 0x00EA, EastAsianAmbiguous}, {0x00EC, 0x00ED, EastAsianAmbiguous},
    {0x00F0, 0x00F0, EastAsianAmbiguous}, {0x00F2, 0x00F3, EastAsianAmbiguous},
    {0x00F7, 0x00FA, EastAsianAmbiguous}, {0x00FC, 0x00FC, EastAsianAmbiguous},
    {0x00FE, 0x00FE, EastAsianAmbiguous}, {0x0101, 0x0101, EastAsianAmbiguous},
    {0x0111, 0x0111, EastAsianAmbiguous}, {0x0113, 0x0113, EastAsianAmbiguous},
    {0x011B, 0x011B, EastAsianAmbiguous}, {0x0126, 0x0127, EastAsianAmbiguous},
    {0x012B, 0x012B, EastAsianAmbiguous}, {0x0131, 0x0133, EastAsianAmbiguous},
    {0x0138, 0x0138, EastAsianAmbiguous}, {0x013F, 0x0142, EastAsianAmbiguous},
    {0x0144, 0x0144, EastAsianAmbiguous}, {0x0148, 0x014B, EastAsianAmbiguous},
    {0x014D, 0x014D, EastAsianAmbiguous}, {0x0152, 0x0153, EastAsianAmbiguous},
    {0x0166, 0x0167, EastAsianAmbiguous}, {0x016B, 0x016B, EastAsianAmbiguous},
    {0x01CE, 0x01CE, EastAsianAmbiguous}, {0x01D0, 0x01D0, EastAsianAmbiguous},
    {0x01D2, 0x01D2, EastAsianAmbiguous}, {0x01D4, 0x01D4, EastAsianAmbiguous},
    {0x01D6, 0x01D6, EastAsianAmbiguous}, {0x01D8, 0x01D8, EastAsianAmbiguous},
    {0x01DA, 0x01DA, EastAsianAmbiguous}, {0x01DC, 0x01DC, EastAsianAmbiguous},
    {0x0251, 0x0251, EastAsianAmbiguous}, {0x0261, 0x0261, EastAsianAmbiguous},
    {0x02C4, 0x02C4, EastAsianAmbiguous}, {0x02C7, 0x02C7, EastAsianAmbiguous},
    {0x02C9, 0x02CB, EastAsianAmbiguous}, {0x02CD, 0x02CD, EastAsianAmbiguous},
    {0x02D0, 0x02D0, EastAsianAmbiguous}, {0x02D8, 0x02DB, EastAsianAmbiguous},
    {0x02DD, 0x02DD, EastAsianAmbiguous}, {0x02DF, 0x02DF, EastAsianAmbiguous},
    {0x0300, 0x036F, EastAsianAmbiguous}, {0x0391, 0x03A1, EastAsianAmbiguous},
    {0x03A3, 0x03A9, EastAsianAmbiguous}, {0x03B1, 0x03C1, EastAsianAmbiguous},
    {0x03C3, 0x03C9, EastAsianAmbiguous}, {0x0401, 0x0401, EastAsianAmbiguous},
    {0x0410, 0x044F, EastAsianAmbiguous}, {0x0451, 0x0451, EastAsianAmbiguous},
    {0x1100, 0x1159, EastAsianWide},      {0x115F, 0x115F, EastAsianWide},
    {0x2010, 0x2010, EastAsianAmbiguous}, {0x2013, 0x2016, EastAsianAmbiguous},
    {0x2018, 0x2019, EastAsianAmbiguous}, {0x201C, 0x201D, EastAsianAmbiguous},
    {0x2020, 0x2022, EastAsianAmbiguous}, {0x2024, 0x2027, EastAsianAmbiguous},
    {0x2030, 0x2030, EastAsianAmbiguous}, {0x2032, 0x2033, EastAsianAmbiguous},
    {0x2035, 0x2035, EastAsianAmbiguous}, {0x203B, 0x203B, EastAsianAmbiguous},
    {0x203E, 0x203E, EastAsianAmbiguous}, {0x2074, 0x2074, EastAsianAmbiguous},
    {0x207F, 0x207F, EastAsianAmbiguous}, {0x2081, 0x2084, EastAsianAmbiguous},
    {0x20A9, 0x20A9, EastAsianHalfwidth}, {0x20AC, 0x20AC, EastAsianAmbiguous},
    {0x2103, 0x2103, EastAsianAmbiguous}, {0x2105, 0x2105, EastAsianAmbiguous},
    {0x2109, 0x2109, EastAsianAmbiguous}, {0x2113, 0x2113, EastAsianAmbiguous},
    {0x2116, 0x2116, EastAsianAmbiguous}, {0x2121, 0x2122, EastAsianAmbiguous},
    {0x2126, 0x2126, EastAsianAmbiguous}, {0x212B, 0x212B, EastAsianAmbiguous},
    {0x2153, 0x2154, EastAsianAmbiguous}, {0x215B, 0x215E, EastAsianAmbiguous},
    {0x2160, 0x216B, EastAsianAmbiguous}, {0x2170, 0x2179, EastAsianAmbiguous},
    {0x2190, 0x2199, EastAsianAmbiguous}, {0x21B8, 0x21B9, EastAsianAmbiguous},
    {0x21D2, 0x21D2, EastAsianAmbiguous}, {0x21D4, 0x21D4, EastAsianAmbiguous},
    {0x21E7, 0x21E7, EastAsianAmbiguous}, {0x2200, 0x2200, EastAsianAmbiguous},
    {0x2202, 0x2203, EastAsianAmbiguous}, {0x2207, 0x2208, EastAsianAmbiguous},
    {0x220B, 0x220B, EastAsianAmbiguous}, {0x220F, 0x220F, EastAsianAmbiguous},
    {0x2211, 0x2211, EastAsianAmbiguous}, {0x2215, 0x2215, EastAsianAmbiguous},
    {0x221A, 0x221A, EastAsianAmbiguous}, {0x221D, 0x2220, EastAsianAmbiguous},
    {0x2223, 0x2223, EastAsianAmbiguous}, {0x2225, 0x2225, EastAsianAmbiguous},
    {0x2227, 0x222C, EastAsianAmbiguous}, {0x222E, 0x222E, EastAsianAmbiguous},
    {0x2234, 0x2237, EastAsianAmbiguous}, {0x223C, 0x223D, EastAsianAmbiguous},
    {0x2248, 0x2248, EastAsianAmbiguous}, {0x224C, 0x224C, EastAsianAmbiguous},
    {0x2252, 0x2252, EastAsianAmbiguous}, {0x2260, 0x2261, EastAsianAmbiguous},
    {0x2264, 0x2267, EastAsianAmbiguous}, {0x226A, 0x226B, EastAsianAmbiguous},
    {0x226E, 0x226F, EastAsianAmbiguous}, {0x2282, 0x2283, EastAsianAmbiguous},
    {0x2286, 0x2287, EastAsianAmbiguous}, {0x2295, 0x2295, EastAsianAmbiguous},
    {0x2299, 0x2299, EastAsianAmbiguous}, {0x22A5, 0x22A5, EastAsianAmbiguous},
    {0x22BF, 0x22BF, EastAsianAmbiguous}, {0x2312, 0x2312, EastAsianAmbiguous},
    {0x2329, 0x232A, EastAsianWide},      {0x2460, 0x24E9, EastAsianAmbiguous},
    {0x24EB, 0x254B, EastAsianAmbiguous}, {0x2550, 0x2573, EastAsianAmbiguous},
    {0x2580, 0x258F, EastAsianAmbiguous}, {0x2592, 0x2595, EastAsianAmbiguous},
    {0x25A0, 0x25A1, EastAsianAmbiguous}, {0x25A3, 0x25A9, EastAsianAmbiguous},
    {0x25B2, 0x25B3, EastAsianAmbiguous}, {0x25B6, 0x25B7, EastAsianAmbiguous},
    {0x25BC, 0x25BD, EastAsianAmbiguous}, {0x25C0, 0x25C1, EastAsianAmbiguous},
    {0x25C6, 0x25C8, EastAsianAmbiguous}, {0x25CB, 0x25CB, EastAsianAmbiguous},
    {0x25CE, 0x25D1, EastAsianAmbiguous}, {0x25E2, 0x25E5, EastAsianAmbiguous},
    {0x25EF, 0x25EF, EastAsianAmbiguous}, {0x2605, 0x2606, EastAsianAmbiguous},
    {0x2609, 0x2609, EastAsianAmbiguous}, {0x260E, 0x260F, EastAsianAmbiguous},
    {0x2614, 0x2615, EastAsianAmbiguous}, {0x261C, 0x261C, EastAsianAmbiguous},
    {0x261E, 0x261E, EastAsianAmbiguous}, {0x2640, 0x2640, EastAsianAmbiguous},
    {0x2642, 0x2642, EastAsianAmbiguous}, {0x2660, 0x2661, EastAsianAmbiguous},
    {0x2663, 0x2665, EastAsianAmbiguous}, {0x2667, 0x266A, EastAsianAmbiguous},
    {0x266C, 0x266D, EastAsianAmbiguous}, {0x266F, 0x266F, EastAsianAmbiguous},
    {0x273D, 0x273D, EastAsianAmbiguous}, {0x2776, 0x277F, EastAsianAmbiguous},
    {0x27E6, 0x27ED, EastAsianNarrow},    {0x2985, 0x2986, EastAsianNarrow},
    {0x2E80, 0x2E99, EastAsianWide},      {0x2E9B, 0x2EF3, EastAsianWide},
    {0x2F00, 0x2FD5, EastAsianWide},      {0x2FF0, 0x2FFB, EastAsianWide},
    {0x3000, 0x3000, EastAsianFullwidth}, {0x3001, 0x303E, EastAsianWide},
    {0x3041, 0x3096, EastAsianWide},      {0x3099, 0x30FF, EastAsianWide},
    {0x3105, 0x312D, EastAsianWide},      {0x3131, 0x318E, EastAsianWide},
    {0x3190, 0x31B7, EastAsianWide},      {0x31C0, 0x31E3, EastAsianWide},
    {0x31F0, 0x321E, EastAsianWide},      {0x3220, 0x3243, EastAsianWide},
    {0x3250, 0x32FE, EastAsianWide},      {0x3300, 0x4DB5, EastAsianWide},
    {0x4E00, 0x9FC3, EastAsianWide},      {0xA000, 0xA48C, EastAsianWide},
    {0xA490, 0xA4C6, EastAsianWide},      {0xAC00, 0xD7A3, EastAsianWide},
    {0xE000, 0xF8FF, EastAsianAmbiguous}, {0xF900, 0xFA2D, EastAsianWide},
    {0xFA30, 0xFA6A, EastAsianWide},      {0xFA70, 0xFAD9, EastAsianWide},
    {0xFE00, 0xFE0F, EastAsianAmbiguous}, {0xFE10, 0xFE19, EastAsianWide},
    {0xFE30, 0xFE52, EastAsianWide},      {0xFE54, 0xFE66, EastAsianWide},
    {0xFE68, 0xFE6B, EastAsianWide},      {0xFF01, 0xFF60, EastAsianFullwidth},
    {0xFF61, 0xFFBE, EastAsianHalfwidth}, {0xFFC2, 0xFFC7, EastAsianHalfwidth},
    {0xFFCA, 0xFFCF, EastAsianHalfwidth}, {0xFFD2, 0xFFD7, EastAsianHalfwidth},
    {0xFFDA, 0xFFDC, EastAsianHalfwidth}, {0xFFE0, 0xFFE6, EastAsianFullwidth},
    {0xFFE8, 0xFFEE, EastAsianHalfwidth}, {0xFFFD, 0xFFFD, EastAsianAmbiguous},
};

constexpr std::array<uint8_t, 0x10000> BuildWidthTable() {
    std::array<uint8_t, 0x10000> table{};
    for (auto& entry : table) {
        entry = EastAsianNeutral;
    }
    for (const WidthRange& range : kWidthRanges) {
        for (uint32_t c = range.first; c <= range.last; ++c) {
            table[c] = static_cast<uint8_t>(range.width);
        }
    }
    return table;
}

// Built by the compiler: read-only data, no work at start-up.
constexpr std::array<uint8_t, 0x10000> kWidthTable = BuildWidthTable();

}  // namespace

EEastAsianWidth GetCodePointWidth(int codePoint) {
    if (codePoint < 0) {
        return EastAsianInvalid;
    }
    if (codePoint <= 0xFFFF) {
        return static_cast<EEastAsianWidth>(kWidthTable[static_cast<uint32_t>(codePoint)]);
    }
    if (codePoint >= 0x20000 && codePoint <= 0x2FFFD) {
        return EastAsianWide;
    }
    if (codePoint >= 0x30000 && codePoint <= 0x3FFFD) {
        return EastAsianWide;
    }
    if (codePoint >= 0xE0100 && codePoint <= 0xE01EF) {
        return EastAsianAmbiguous;
    }
    if (codePoint >= 0xF0000 && codePoint <= 0xFFFFD) {
        return EastAsianAmbiguous;
    }
    if (codePoint >= 0x100000 && codePoint <= 0x10FFFD) {
        return EastAsianAmbiguous;
    }
    return EastAsianNeutral;
}

size_t GetCodePointColumns(int codePoint, bool ambiguousWide) {
    switch (GetCodePointWidth(codePoint)) {
        case EastAsianFullwidth:
        case EastAsianWide:
            return 2;
        case EastAsianAmbiguous:
            return ambiguousWide ? 2 : 1;
        case EastAsianInvalid:
            return 0;
        default:
            return 1;
    }
}

bool IsFullWidth(int codePoint, bool ambiguousWide) {
    return GetCodePointColumns(codePoint, ambiguousWide) == 2;
}

}  // namespace btl
