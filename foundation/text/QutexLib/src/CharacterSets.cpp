#include "QutexTables.h"

namespace qutexlib {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The Latin set maps position p (byte 0xA1 + p in GR) to U+00A1 + p, except for these bytes.
// The underscore bytes stand for two characters: "_" and the letter.
struct LatinException {
    uint8_t byte;
    char16_t first;
    char16_t second;  // 0: one character
};
constexpr LatinException kLatinExceptions[] = {
    {0xA4, u'_', u'r'}, {0xA6, u'_', u'w'}, {0xA8, 0x00A4, 0}, {0xAC, 0x215B, 0},
    {0xAD, 0x215C, 0},  {0xAE, 0x215D, 0},  {0xAF, 0x215E, 0}, {0xB4, u'_', u't'},
    {0xB8, 0x2407, 0},  {0xD0, u'_', u'p'}, {0xD7, 0x0152, 0}, {0xDD, 0x0178, 0},
    {0xDE, 0x21E7, 0},  {0xF0, u'_', u'u'}, {0xF7, 0x0153, 0}, {0xFD, 0x00FF, 0},
    {0xFE, 0x21E9, 0},
};

int DecodeLatin(unsigned position, char16_t units[2]) {
    const unsigned byte = 0xA1 + position;
    for (const LatinException& e : kLatinExceptions) {
        if (e.byte == byte) {
            units[0] = e.first;
            units[1] = e.second;
            return e.second == 0 ? 1 : 2;
        }
    }
    units[0] = static_cast<char16_t>(0x00A1 + position);
    return 1;
}

// Only these ranges of the two-byte sets are looked up; every other cell has no character.
bool PositionInUse(CharSet set, unsigned position) {
    switch (set) {
        case CharSet::JisX0208:
            return position < 690 || (position >= 1410 && position <= 7807);
        case CharSet::Cns1:
            return position < 500 || (position >= 3102 && position <= 8690);
        case CharSet::Cns2:
            return position < 7650;
        default:
            return false;
    }
}

char16_t TwoByteCell(CharSet set, unsigned position) {
    if (position >= 94 * 94 || !PositionInUse(set, position)) return kNoCharacter;
    const char16_t* const* rows = set == CharSet::JisX0208 ? tables::kJisX0208Rows
                                  : set == CharSet::Cns1   ? tables::kCns11643Plane1Rows
                                                           : tables::kCns11643Plane2Rows;
    const char16_t* row = rows[position / 94];
    return row == nullptr ? kNoCharacter : row[position % 94];
}

}  // namespace

Language LanguageOf(CharSet set) {
    switch (set) {
        case CharSet::JisX0208:
        case CharSet::JisRoman:
        case CharSet::JisKatakana:
            return Language::Japanese;
        case CharSet::Cns1:
        case CharSet::Cns2:
            return Language::TraditionalChinese;
        default:
            return Language::None;
    }
}

int DecodePosition(CharSet set, unsigned position, char16_t units[2]) {
    units[0] = kReplacement;
    units[1] = 0;
    switch (set) {
        case CharSet::Ascii:
            if (position < 94) units[0] = static_cast<char16_t>(0x21 + position);
            return 1;
        case CharSet::Latin:
            return position < 94 ? DecodeLatin(position, units) : 1;
        case CharSet::JisRoman:
            if (position < 94) {
                const unsigned byte = 0x21 + position;
                units[0] = byte == 0x5C   ? char16_t{0x00A5}
                           : byte == 0x7E ? char16_t{0x203E}
                                          : static_cast<char16_t>(byte);
            }
            return 1;
        case CharSet::JisKatakana:
            if (position < 63) units[0] = static_cast<char16_t>(0xFF61 + position);
            return 1;
        case CharSet::JisX0208:
        case CharSet::Cns1:
        case CharSet::Cns2: {
            const char16_t cell = TwoByteCell(set, position);
            if (cell != kNoCharacter) units[0] = cell;
            return 1;
        }
        default:
            return 1;
    }
}

void InverseTable::AddIfAbsent(char16_t unit, EncodedCell cell) {
    std::unique_ptr<Page>& page = pages_[unit >> 8];
    if (!page) page = std::make_unique<Page>();
    EncodedCell& slot = (*page)[unit & 0xFF];
    if (slot.set == CharSet::None) slot = cell;
}

namespace {

void AddGraphicSet(InverseTable& table, CharSet set, unsigned positions) {
    for (unsigned p = 0; p < positions; ++p) {
        char16_t units[2];
        // Two-character cells (the underscore bytes) are reached only through the underscore
        // option, never by table lookup.
        if (DecodePosition(set, p, units) != 1 || units[0] == kReplacement) continue;
        table.AddIfAbsent(units[0], {set, static_cast<uint16_t>(p)});
    }
}

// Sets are added in order of preference: controls, ASCII, the Latin set, JIS X 0201 Roman,
// JIS X 0201 Katakana, then the two-byte sets.
std::unique_ptr<InverseTable> BuildInverseTable(EQUTEXType type) {
    auto table = std::make_unique<InverseTable>();
    for (unsigned b = 0x00; b <= 0x1F; ++b) {
        table->AddIfAbsent(static_cast<char16_t>(b), {CharSet::C0, static_cast<uint16_t>(b)});
    }
    for (unsigned b = 0x80; b <= 0x9F; ++b) {
        table->AddIfAbsent(static_cast<char16_t>(b), {CharSet::C1, static_cast<uint16_t>(b)});
    }
    table->AddIfAbsent(u' ', {CharSet::Space, 0x20});
    AddGraphicSet(*table, CharSet::Ascii, 94);
    AddGraphicSet(*table, CharSet::Latin, 94);
    if (type == eJapanese) {
        AddGraphicSet(*table, CharSet::JisRoman, 94);
        AddGraphicSet(*table, CharSet::JisKatakana, 94);
        AddGraphicSet(*table, CharSet::JisX0208, 94 * 94);
    } else if (type == eChinese) {
        AddGraphicSet(*table, CharSet::Cns1, 94 * 94);
        AddGraphicSet(*table, CharSet::Cns2, 94 * 94);
    }
    return table;
}

}  // namespace

const InverseTable& InverseTableFor(EQUTEXType type) {
    // Built once each on first use; static initialisation of locals is thread-safe.
    static const std::unique_ptr<InverseTable> latin = BuildInverseTable(eLatin);
    if (type == eJapanese) {
        static const std::unique_ptr<InverseTable> japanese = BuildInverseTable(eJapanese);
        return *japanese;
    }
    if (type == eChinese) {
        static const std::unique_ptr<InverseTable> chinese = BuildInverseTable(eChinese);
        return *chinese;
    }
    return *latin;
}

}  // namespace qutexlib
