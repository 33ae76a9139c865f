#pragma once

// Conversion between QUTEX text and UCS-2.
//
// QUTEX is the system's multilingual text encoding: an 8-bit, stateful ISO 2022 form over
// ASCII, the system's Latin set, JIS X 0201 (Roman and Katakana), JIS X 0208 and CNS 11643
// planes 1 and 2; a text that begins with ESC % 0 is UTF-8 instead. UCS-2 text is held in
// std::u16string, one char16_t per code unit.
//
// The functions keep no state between calls and may be called from any thread at once.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qutexlib {

// The unit written for what cannot be decoded, unless the caller gives another.
inline constexpr char16_t c_DefaultReplacementWideChar = 0xFFFD;
// The byte written for what cannot be encoded.
inline constexpr char c_DefaultReplacementChar = 0x7F;

// Language hints that decoding reports (Windows language identifiers).
inline constexpr uint16_t c_LanguageHintNone = 0;
inline constexpr uint16_t c_LanguageHintJapanese = 17;
inline constexpr uint16_t c_LanguageHintTraditionalChinese = 1028;

// The kind of QUTEX text that encoding produces.
enum EQUTEXType : int {
    eASCII = 0,     // 7-bit ASCII only, one byte per character
    eLatin = 1,     // ASCII, controls and the Latin set, one byte each, no escape sequences
    eJapanese = 2,  // ISO 2022 form with the Japanese sets
    eChinese = 3,   // ISO 2022 form with the Traditional Chinese sets
    eUTF8 = 4,      // UTF-8, without the ESC % 0 prefix
};

// Carries an output limit into an encoding and its results out of it.
class QutexConversionProperties {
public:
    QutexConversionProperties() = default;

    // Input characters were dropped to keep the output within the maximum length.
    bool isTruncated() const { return m_truncated; }
    // Bytes of the produced QUTEX text.
    size_t getOutputLengthBytes() const { return m_outputLengthBytes; }
    // Input characters (UCS-2 units) that the produced text holds.
    size_t getOutputLengthColumns() const { return m_outputLengthColumns; }

    // 0 for no limit; otherwise the size in bytes of the output buffer, one byte of which
    // stays free for a terminator, so the text gets at most this many bytes less one.
    size_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(size_t maxLength) { m_maxLength = maxLength; }

    void ClearResults() { SetResults(false, 0, 0); }
    void SetResults(bool truncated, size_t bytes, size_t columns) {
        m_truncated = truncated;
        m_outputLengthBytes = bytes;
        m_outputLengthColumns = columns;
    }

private:
    bool m_truncated = false;
    size_t m_outputLengthBytes = 0;
    size_t m_outputLengthColumns = 0;
    size_t m_maxLength = 0;
};

// Decoding. On success `out` holds the decoded text, `replaced` tells whether anything was
// replaced by `replacement` (U+FFFD in the forms without it) and `hint` is set to the language
// of the text (c_LanguageHint...). On failure (invalid input) the result is false, `out` and
// `replaced` are unchanged and `hint` reflects what was decoded before the fault. An empty
// input gives an empty `out`, false for `replaced` and leaves `hint` alone; so does UTF-8 text
// (ESC % 0) leave `hint` alone: callers set it to 0 first.
bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out);
bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, uint16_t& hint);
bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, bool& replaced,
                        char16_t replacement);
bool ConvertQUTEXtoUCS2(const std::string& in, std::u16string& out, uint16_t& hint, bool& replaced,
                        char16_t replacement);
bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out);
bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out,
                        uint16_t& hint);
bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out, bool& replaced,
                        char16_t replacement);
bool ConvertQUTEXtoUCS2(const unsigned char* in, size_t length, std::u16string& out, uint16_t& hint,
                        bool& replaced, char16_t replacement);

// Encoding with the underscore option on and the replacement byte 0x7F. `props` (may be null)
// gives a maximum length and receives the results for eLatin, eJapanese and eChinese. False,
// with `out` unchanged, for a type outside EQUTEXType; an empty input always gives an empty
// `out` and true.
bool ConvertUCS2toQUTEX(const std::u16string& in, std::string& out, EQUTEXType type,
                        QutexConversionProperties* props);
// Encoding without a length limit, reporting replacements. With `underscoreOption` an
// underscore followed by r, w, t, p or u becomes one Latin-set byte.
bool ConvertUCS2toQUTEX(const std::u16string& in, std::string& out, EQUTEXType type, bool& replaced,
                        char replacement, bool underscoreOption);

// True when the text has at least 3 bytes and begins with ESC % 0.
bool IsQUTEXUTF8(const std::string& text);
bool IsQUTEXUTF8(const unsigned char* text, size_t length);

// Puts ESC % 0 in front of a UTF-8 text. When `props` sets a maximum length M of 3 or more
// and the text is longer than M - 3 bytes, the text is first cut to at most M - 3 bytes at a
// character boundary and `props` receives the results; otherwise `props` is unchanged.
// Always true.
bool PrefixQUTEXUTF8EsqSeq(std::string& text, QutexConversionProperties* props);

}  // namespace qutexlib
