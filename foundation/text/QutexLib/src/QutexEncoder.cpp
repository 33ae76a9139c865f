// UCS-2 to QUTEX.

#include <vector>

#include "Brantel/BTLUtf8.h"
#include "QutexLib/QutexConversion.h"
#include "QutexTables.h"

namespace qutexlib {

namespace {

// Where a graphic set goes in the ISO 2022 form, and the bytes that put it there.
struct SetPlacement {
    int slot;    // G0..G3
    bool right;  // invoked into GR (else GL)
    const char* designation;
    const char* lockingShift;
};

SetPlacement PlacementOf(CharSet set) {
    switch (set) {
        case CharSet::Ascii:
            return {0, false, "\x1B(B", "\x0F"};
        case CharSet::Latin:
            return {1, true, "\x1B)1", "\x1B~"};
        case CharSet::JisKatakana:
            return {2, true, "\x1B*2", "\x1B}"};
        case CharSet::Cns1:
            return {2, true, "\x1B$*5", "\x1B}"};
        case CharSet::JisRoman:
            return {3, false, "\x1B+3", "\x1Bo"};
        case CharSet::JisX0208:
            return {3, false, "\x1B$+4", "\x1Bo"};
        default:  // Cns2
            return {3, false, "\x1B$+6", "\x1Bo"};
    }
}

// The private-use units that the encoder drops without a trace.
bool IsDropped(char16_t unit) {
    return unit >= 0xF000 && unit <= 0xF43F;
}

// A replacement byte is written as a character of its own range.
EncodedCell ReplacementCell(unsigned char byte) {
    if (byte <= 0x1F) return {CharSet::C0, byte};
    if (byte >= 0x80 && byte <= 0x9F) return {CharSet::C1, byte};
    if (byte >= 0x21 && byte <= 0x7E) return {CharSet::Ascii, static_cast<uint16_t>(byte - 0x21)};
    if (byte >= 0xA1 && byte <= 0xFE) return {CharSet::Latin, static_cast<uint16_t>(byte - 0xA1)};
    return {CharSet::Bare, byte};
}

// Encodes eLatin, eJapanese and eChinese one unit at a time. Holds the code state and an
// underscore held back by the underscore option. Writes to `out` when it is set and always
// counts the bytes, so that a copy without output can tell what finishing would cost.
class Iso2022Encoder {
public:
    Iso2022Encoder(EQUTEXType type, unsigned char replacement, bool underscoreOption,
                   std::string* out)
        : table_(&InverseTableFor(type)),
          latinOnly_(type == eLatin),
          replacement_(replacement),
          underscoreOption_(underscoreOption),
          out_(out) {}

    void Put(char16_t unit) {
        if (underscoreOption_ && heldUnderscore_) {
            const int latin = UnderscoreByte(unit);
            if (latin != 0) {
                heldUnderscore_ = false;
                Write({CharSet::Latin, static_cast<uint16_t>(latin - 0xA1)});
                return;
            }
            // Another underscore: one is written and one stays held.
            heldUnderscore_ = unit == u'_';
            Map(u'_');
            if (heldUnderscore_) return;
        } else if (underscoreOption_ && unit == u'_') {
            heldUnderscore_ = true;
            return;
        }
        Map(unit);
    }

    void Finish() {
        if (heldUnderscore_) {
            heldUnderscore_ = false;
            Map(u'_');
        }
    }

    // The bytes written so far, and what Finish would add to them.
    size_t Count() const { return count_; }
    size_t CountAfterFinish() const {
        Iso2022Encoder copy = *this;
        copy.out_ = nullptr;
        copy.Finish();
        return copy.count_;
    }
    bool Replaced() const { return replaced_; }

private:
    static int UnderscoreByte(char16_t unit) {
        switch (unit) {
            case u'r':
                return 0xA4;
            case u'w':
                return 0xA6;
            case u't':
                return 0xB4;
            case u'p':
                return 0xD0;
            case u'u':
                return 0xF0;
            default:
                return 0;
        }
    }

    void Map(char16_t unit) {
        if (IsDropped(unit)) return;
        EncodedCell cell = table_->Find(unit);
        if (cell.set == CharSet::None) {
            cell = ReplacementCell(replacement_);
            replaced_ = true;
        }
        Write(cell);
    }

    void Write(EncodedCell cell) {
        switch (cell.set) {
            case CharSet::C0:
            case CharSet::C1:
            case CharSet::Bare:
            case CharSet::Space:
                Byte(static_cast<unsigned char>(cell.code));
                return;
            default:
                break;
        }
        const SetPlacement place = PlacementOf(cell.set);
        if (latinOnly_) {
            Byte(static_cast<unsigned char>((place.right ? 0xA1 : 0x21) + cell.code));
            return;
        }
        if (g_[place.slot] != cell.set) {
            Bytes(place.designation);
            g_[place.slot] = cell.set;
        }
        int& area = place.right ? gr_ : gl_;
        if (area != place.slot) {
            Bytes(place.lockingShift);
            area = place.slot;
        }
        // The two-byte sets of G2 are written in GR form, those of G3 in GL form.
        const unsigned char base = place.right ? 0xA1 : 0x21;
        if (IsTwoByteSet(cell.set)) {
            Byte(static_cast<unsigned char>(base + cell.code / 94));
            Byte(static_cast<unsigned char>(base + cell.code % 94));
        } else {
            Byte(static_cast<unsigned char>(base + cell.code));
        }
    }

    void Bytes(const char* text) {
        while (*text != '\0') Byte(static_cast<unsigned char>(*text++));
    }

    void Byte(unsigned char b) {
        if (out_ != nullptr) *out_ += static_cast<char>(b);
        ++count_;
    }

    const InverseTable* table_;
    bool latinOnly_;
    unsigned char replacement_;
    bool underscoreOption_;
    std::string* out_;
    size_t count_ = 0;
    bool replaced_ = false;
    bool heldUnderscore_ = false;
    CharSet g_[4] = {CharSet::Ascii, CharSet::Latin, CharSet::JisKatakana, CharSet::JisX0208};
    int gl_ = 0;
    int gr_ = 1;
};

// Encodes the first `units` units of `in` in full.
std::string EncodePrefix(const std::u16string& in, size_t units, EQUTEXType type,
                         unsigned char replacement, bool underscoreOption, bool* replaced) {
    std::string out;
    out.reserve(units);
    Iso2022Encoder encoder(type, replacement, underscoreOption, &out);
    for (size_t i = 0; i < units; ++i) encoder.Put(in[i]);
    encoder.Finish();
    if (replaced != nullptr) *replaced = encoder.Replaced();
    return out;
}

// The most input units whose whole encoding fits in `limit` bytes. Dropping the last unit
// until the rest fits is what the limit means; the length of an encoding does not always grow
// with the input (an underscore pair takes fewer bytes than a lone underscore after a shift),
// so every prefix is measured.
size_t UnitsThatFit(const std::u16string& in, size_t limit, EQUTEXType type,
                    unsigned char replacement, bool underscoreOption) {
    Iso2022Encoder counter(type, replacement, underscoreOption, nullptr);
    size_t best = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        counter.Put(in[i]);
        if (counter.CountAfterFinish() <= limit) best = i + 1;
    }
    return best;
}

bool Encode(const std::u16string& in, std::string& out, EQUTEXType type, bool* replaced,
            unsigned char replacement, bool underscoreOption, QutexConversionProperties* props) {
    if (in.empty()) {
        out.clear();
        if (replaced != nullptr) *replaced = false;
        return true;
    }
    switch (type) {
        case eASCII: {
            std::string text;
            text.reserve(in.size());
            bool any = false;
            for (char16_t unit : in) {
                const bool ascii = unit < 0x80;
                any = any || !ascii;
                text += static_cast<char>(ascii ? unit : replacement);
            }
            out.swap(text);
            if (replaced != nullptr) *replaced = any;
            return true;
        }
        case eUTF8: {
            std::string text;
            text.reserve(in.size());
            for (char16_t unit : in) btl::utf8::AppendCodePoint(text, unit);
            out.swap(text);
            if (replaced != nullptr) *replaced = false;
            return true;
        }
        case eLatin:
        case eJapanese:
        case eChinese:
            break;
        default:
            return false;
    }
    const size_t maxLength = props != nullptr ? props->GetMaxLength() : 0;
    size_t units = in.size();
    if (maxLength > 0) {
        units = UnitsThatFit(in, maxLength - 1, type, replacement, underscoreOption);
    }
    std::string text = EncodePrefix(in, units, type, replacement, underscoreOption, replaced);
    if (props != nullptr) props->SetResults(units < in.size(), text.size(), units);
    out.swap(text);
    return true;
}

// Cuts `text` to `limit` bytes and removes a character the cut leaves incomplete (a lead byte
// whose continuation bytes are missing, with those that remain).
void DropCutShortTail(std::string& text, size_t limit) {
    text.resize(limit);
    for (size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) text.resize(text.size() - back);
        return;
    }
}

}  // namespace

bool ConvertUCS2toQUTEX(const std::u16string& in, std::string& out, EQUTEXType type,
                        QutexConversionProperties* props) {
    return Encode(in, out, type, nullptr, static_cast<unsigned char>(c_DefaultReplacementChar),
                  true, props);
}

bool ConvertUCS2toQUTEX(const std::u16string& in, std::string& out, EQUTEXType type, bool& replaced,
                        char replacement, bool underscoreOption) {
    return Encode(in, out, type, &replaced, static_cast<unsigned char>(replacement),
                  underscoreOption, nullptr);
}

bool PrefixQUTEXUTF8EsqSeq(std::string& text, QutexConversionProperties* props) {
    if (props != nullptr && props->GetMaxLength() >= 3 && text.size() > props->GetMaxLength() - 3) {
        const size_t limit = props->GetMaxLength() - 3;
        btl::utf8::Utf8ByteTruncate(text, limit);
        // The cut leaves a text that ends in a cut-short character as it is; the maximum still
        // holds, and the incomplete character goes.
        if (text.size() > limit) DropCutShortTail(text, limit);
        size_t errors = 0;
        props->SetResults(true, text.size() + 3,
                          btl::utf8::CountUtf8Characters(text, errors, false));
    }
    text.insert(0, "\x1B%0");
    return true;
}

}  // namespace qutexlib
