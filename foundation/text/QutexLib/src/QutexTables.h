#pragma once

// The character sets of QUTEX: their numbers, their cells, and the inverse tables that
// encoding looks characters up in.

#include <array>
#include <cstdint>
#include <memory>

#include "QutexLib/QutexConversion.h"

namespace qutexlib {

// The set numbers of the QUTEX character sets. Bare and Space are the encoder's own: a byte
// written as it is, without a change of state.
enum class CharSet : uint8_t {
    None = 0,
    JisX0208 = 1,
    JisRoman = 2,
    JisKatakana = 3,
    Cns1 = 4,
    Cns2 = 5,
    C0 = 6,
    C1 = 7,
    Ascii = 8,
    Latin = 9,
    Bare = 10,
    Space = 11,
};

inline bool IsTwoByteSet(CharSet set) {
    return set == CharSet::JisX0208 || set == CharSet::Cns1 || set == CharSet::Cns2;
}

enum class Language : uint8_t { None, Japanese, TraditionalChinese, Mixed };

Language LanguageOf(CharSet set);

// Marks a cell without a character in the generated tables.
inline constexpr char16_t kNoCharacter = 0xFFFF;

// The characters of one graphic set at one position (0..93, or row * 94 + cell for the
// two-byte sets); `units` receives one or two UCS-2 units (two for the five underscore bytes
// of the Latin set). A position without a character gives U+FFFD. Returns the unit count.
int DecodePosition(CharSet set, unsigned position, char16_t units[2]);

// Where one UCS-2 unit goes when encoded: a set and a code (the position within a graphic set,
// the byte value for controls). CharSet::None: not encodable.
struct EncodedCell {
    CharSet set = CharSet::None;
    uint16_t code = 0;
};

// The inverse of decoding for the sets that one QUTEX type may write, in two levels of 256.
class InverseTable {
public:
    EncodedCell Find(char16_t unit) const {
        const Page* page = pages_[unit >> 8].get();
        return page == nullptr ? EncodedCell{} : (*page)[unit & 0xFF];
    }
    // Keeps the first cell given for a unit, so callers add sets in order of preference.
    void AddIfAbsent(char16_t unit, EncodedCell cell);

private:
    using Page = std::array<EncodedCell, 256>;
    std::array<std::unique_ptr<Page>, 256> pages_;
};

// The inverse table of eLatin, eJapanese or eChinese, built on first use.
const InverseTable& InverseTableFor(EQUTEXType type);

namespace tables {
// Generated (QutexTables.cpp): 94 rows of 94 cells each, null for an empty row.
extern const char16_t* const kJisX0208Rows[94];
extern const char16_t* const kCns11643Plane1Rows[94];
extern const char16_t* const kCns11643Plane2Rows[94];
}  // namespace tables

}  // namespace qutexlib
