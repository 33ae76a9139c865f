// QUTEX to UCS-2.

#include <cstring>

#include "QutexLib/QutexConversion.h"
#include "QutexTables.h"

namespace qutexlib {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char SO = 0x0E;
constexpr unsigned char SI = 0x0F;
constexpr unsigned char SS2 = 0x8E;
constexpr unsigned char SS3 = 0x8F;

// The ESC sequences that change the state; the bytes after ESC.
enum class Action { InvokeGL, InvokeGR, Designate, None };
struct EscSequence {
    const char* bytes;
    Action action;
    int slot;  // the slot invoked or designated (0..3 = G0..G3)
    CharSet set;
};
constexpr EscSequence kEscSequences[] = {
    {"n", Action::InvokeGL, 2, CharSet::None},
    {"o", Action::InvokeGL, 3, CharSet::None},
    {"~", Action::InvokeGR, 1, CharSet::None},
    {"}", Action::InvokeGR, 2, CharSet::None},
    {"|", Action::InvokeGR, 3, CharSet::None},
    // The control slots hold nothing else, so designating them changes nothing.
    {"\"0", Action::None, 0, CharSet::C0},
    {"!@", Action::None, 0, CharSet::C1},
    {"(B", Action::Designate, 0, CharSet::Ascii},
    {")1", Action::Designate, 1, CharSet::Latin},
    {"*2", Action::Designate, 2, CharSet::JisKatakana},
    {"$*5", Action::Designate, 2, CharSet::Cns1},
    {"+3", Action::Designate, 3, CharSet::JisRoman},
    {"$+4", Action::Designate, 3, CharSet::JisX0208},
    {"$+6", Action::Designate, 3, CharSet::Cns2},
};

class Decoder {
public:
    Decoder(const unsigned char* in, size_t length, char16_t replacement)
        : in_(in), length_(length), replacement_(replacement) {
        out_.reserve(length);
    }

    // False on input that is not QUTEX.
    bool Run() { return IsQUTEXUTF8(in_, length_) ? RunUtf8() : RunIso2022(); }

    std::u16string& Output() { return out_; }
    bool Replaced() const { return replaced_; }

    uint16_t Hint() const {
        Language language = language_;
        if (language == Language::None && lastShiftSlot_ >= 0) {
            language = LanguageOf(g_[lastShiftSlot_]);
        }
        switch (language) {
            case Language::Japanese:
                return c_LanguageHintJapanese;
            case Language::TraditionalChinese:
                return c_LanguageHintTraditionalChinese;
            default:
                return c_LanguageHintNone;
        }
    }

private:
    bool RunUtf8() {
        for (size_t i = 3; i < length_;) {
            const unsigned char b = in_[i];
            if (b < 0x80) {
                out_ += static_cast<char16_t>(b);
                ++i;
                continue;
            }
            size_t more;
            unsigned value;
            if ((b & 0xE0) == 0xC0) {
                more = 1;
                value = b & 0x1F;
            } else if ((b & 0xF0) == 0xE0) {
                more = 2;
                value = b & 0x0F;
            } else {
                return false;  // a continuation byte, or a lead byte of four bytes or more
            }
            if (length_ - i - 1 < more) return false;
            for (size_t k = 1; k <= more; ++k) {
                const unsigned char c = in_[i + k];
                if ((c & 0xC0) != 0x80) return false;
                value = (value << 6) | (c & 0x3F);
            }
            // Overlong forms and surrogates are taken as they are.
            out_ += static_cast<char16_t>(value);
            i += 1 + more;
        }
        return true;
    }

    bool RunIso2022() {
        for (size_t i = 0; i < length_;) {
            const unsigned char b = in_[i];
            if (b == SO || b == SI) {
                gl_ = b == SO ? 1 : 0;
                ++i;
            } else if (b == SS2 || b == SS3) {
                // A single shift that ends the input, or that a zero byte follows, is ignored.
                if (i + 1 >= length_ || in_[i + 1] == 0) {
                    ++i;
                    continue;
                }
                const CharSet set = g_[b == SS2 ? 2 : 3];
                const size_t width = IsTwoByteSet(set) ? 2 : 1;
                if (length_ - i - 1 < width) return false;
                for (size_t k = 1; k <= width; ++k) {
                    if (in_[i + k] < 0x21 || in_[i + k] > 0x7E) return false;
                }
                EmitGraphic(set, in_ + i + 1, 0x21);
                i += 1 + width;
            } else if (b == ESC) {
                const size_t matched = ApplyEscSequence(i + 1);
                if (matched > 0) {
                    i += 1 + matched;
                } else if (i + 1 < length_ && in_[i + 1] >= 0x20 && in_[i + 1] <= 0x2F) {
                    return false;  // an unknown or cut-short sequence
                } else {
                    Emit(ESC);  // an ordinary C0 byte
                    ++i;
                }
            } else if (b < 0x20 || (b >= 0x80 && b <= 0x9F)) {
                Emit(b);  // C0 and C1 controls stand for themselves
                ++i;
            } else if (b == 0x20) {
                Emit(u' ');
                ++i;
            } else if (b == 0x7F) {
                Emit(0xFFFD);
                ++i;
            } else if (b == 0xA0 || b == 0xFF) {
                return false;
            } else {
                const bool left = b < 0x80;
                const CharSet set = g_[left ? gl_ : gr_];
                const unsigned char low = left ? 0x21 : 0xA1;
                if (IsTwoByteSet(set)) {
                    if (i + 1 >= length_ || in_[i + 1] < low || in_[i + 1] > low + 93) {
                        return false;
                    }
                    EmitGraphic(set, in_ + i, low);
                    i += 2;
                } else {
                    EmitGraphic(set, in_ + i, low);
                    ++i;
                }
            }
        }
        return true;
    }

    // The length of the sequence after ESC at `at` that matches, 0 when none does; applies it.
    size_t ApplyEscSequence(size_t at) {
        for (const EscSequence& seq : kEscSequences) {
            const size_t n = std::strlen(seq.bytes);
            if (length_ - at < n || std::memcmp(in_ + at, seq.bytes, n) != 0) continue;
            switch (seq.action) {
                case Action::InvokeGL:
                    gl_ = seq.slot;
                    break;
                case Action::InvokeGR:
                    gr_ = seq.slot;
                    break;
                case Action::Designate:
                    g_[seq.slot] = seq.set;
                    break;
                case Action::None:
                    break;
            }
            if (seq.bytes[0] == 'o' || seq.bytes[0] == '}') lastShiftSlot_ = seq.slot;
            return n;
        }
        return 0;
    }

    void EmitGraphic(CharSet set, const unsigned char* bytes, unsigned char low) {
        const unsigned position =
            IsTwoByteSet(set) ? (bytes[0] - low) * 94u + (bytes[1] - low) : bytes[0] - low;
        char16_t units[2];
        const int count = DecodePosition(set, position, units);
        for (int k = 0; k < count; ++k) Emit(units[k]);
        const Language language = LanguageOf(set);
        if (language == Language::None) return;
        if (language_ == Language::None) {
            language_ = language;
        } else if (language_ != language) {
            language_ = Language::Mixed;
        }
    }

    void Emit(char16_t unit) {
        if (unit == 0xFFFD) {
            unit = replacement_;
            replaced_ = true;
        }
        out_ += unit;
    }

    const unsigned char* in_;
    size_t length_;
    char16_t replacement_;
    std::u16string out_;
    bool replaced_ = false;
    // G0..G3 and the slots that GL and GR invoke, from the initial state.
    CharSet g_[4] = {CharSet::Ascii, CharSet::Latin, CharSet::JisKatakana, CharSet::JisX0208};
    int gl_ = 0;
    int gr_ = 1;
    Language language_ = Language::None;
    int lastShiftSlot_ = -1;  // the slot that the last ESC } or ESC o invoked
};

bool Decode(const unsigned char* in, size_t length, std::u16string& out, uint16_t* hint,
            bool* replaced, char16_t replacement) {
    if (in == nullptr || length == 0) {
        out.clear();
        if (replaced != nullptr) *replaced = false;
        return true;
    }
    Decoder decoder(in, length, replacement);
    const bool ok = decoder.Run();
    // UTF-8 text says nothing about its language.
    if (hint != nullptr && !IsQUTEXUTF8(in, length)) *hint = decoder.Hint();
    if (!ok) return false;
    out.swap(decoder.Output());
    if (replaced != nullptr) *replaced = decoder.Replaced();
    return true;
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

bool IsQUTEXUTF8(const unsigned char* text, size_t length) {
    return text != nullptr && length >= 3 && text[0] == ESC && text[1] == '%' && text[2] == '0';
}

bool IsQUTEXUTF8(const std::string& text) {
    return IsQUTEXUTF8(Bytes(text), text.size());
}

bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out, uint16_t& hint,
                        bool& replaced, char16_t replacement) {
    return Decode(in, length, out, &hint, &replaced, replacement);
}

bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out, bool& replaced,
                        char16_t replacement) {
    return Decode(in, length, out, nullptr, &replaced, replacement);
}

bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out,
                        uint16_t& hint) {
    return Decode(in, length, out, &hint, nullptr, c_DefaultReplacementWideChar);
}

bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out) {
    return Decode(in, length, out, nullptr, nullptr, c_DefaultReplacementWideChar);
}

bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, uint16_t& hint, bool& replaced,
                        char16_t replacement) {
    return Decode(Bytes(in), in.size(), out, &hint, &replaced, replacement);
}

bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, bool& replaced,
                        char16_t replacement) {
    return Decode(Bytes(in), in.size(), out, nullptr, &replaced, replacement);
}

bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, uint16_t& hint) {
    return Decode(Bytes(in), in.size(), out, &hint, nullptr, c_DefaultReplacementWideChar);
}

bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out) {
    return Decode(Bytes(in), in.size(), out, nullptr, nullptr, c_DefaultReplacementWideChar);
}

}  // namespace qutexlib
