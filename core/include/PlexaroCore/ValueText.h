#pragma once

// nvldata::CValueText: the text store of a value. It holds the text as a plain text (ASCII or
// UTF-8, named by the encoding) and, optionally, the same text in QUTEX; each form is derived
// from the other on demand and then kept until the text changes.
//
// Invariants: at least one form carries the text; when both are present they hold the same
// text; setting the plain text discards the QUTEX text; setting the QUTEX text empties the plain
// text and sets enc_Underived. A cleared store has an empty plain text, enc_ASCII and no QUTEX.
//
// Positions and lengths are bytes for enc_ASCII and display columns of the UTF-8 text for every
// other encoding (ambiguous-width characters one column; "_" followed by r, w, t, p or u is one
// attribute code for the QUTEX-origin encodings 2, 3 and 4). Blanks are the fill character.
//
// Not synchronised: the owner serialises every access, reads included (reads derive forms).

#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class IBTLOutStream;
class IBTLInStream;
}  // namespace btl

namespace nvldata {

class CValueText {
public:
    // The numbers are the stream form; the order matters: a partial update keeps the larger.
    enum EEncoding : std::int32_t {
        enc_Underived = 0,      // no plain text: the QUTEX text is the only form
        enc_ASCII = 1,          // ASCII
        enc_QUTEXOther = 2,     // UTF-8 of QUTEX origin, Latin set
        enc_QUTEXChinese = 3,   // UTF-8 of QUTEX origin, Traditional Chinese
        enc_QUTEXJapanese = 4,  // UTF-8 of QUTEX origin, Japanese
        enc_UTF8 = 5,           // UTF-8
    };

    CValueText() = default;
    CValueText(const CValueText& other);
    CValueText& operator=(const CValueText& other);
    CValueText(CValueText&& other) noexcept = default;
    CValueText& operator=(CValueText&& other) noexcept = default;
    ~CValueText() = default;

    // Plain text and encoding set; QUTEX text discarded.
    void SetText(const std::string& text, EEncoding encoding);
    void SetText(std::string&& text, EEncoding encoding);
    // Empties the plain text, sets the encoding, discards the QUTEX text and returns the plain
    // text for the caller to fill (its storage is reused).
    std::string& ReplaceText(EEncoding encoding);
    // QUTEX text set; plain text emptied; enc_Underived.
    void SetQUTEX(const std::string& qutex);
    // Empty plain text, enc_ASCII, no QUTEX text.
    void Clear();

    // The plain text, derived from the QUTEX text first when it is empty.
    const std::string& GetText();
    // The QUTEX text, derived from the plain text first when absent.
    const std::string& GetQUTEX();

    EEncoding GetEncoding() const { return m_encoding; }
    bool HasQUTEX() const { return m_qutex != nullptr; }
    // The forms as held, without deriving anything.
    const std::string& PeekText() const { return m_text; }
    const std::string* PeekQUTEX() const { return m_qutex.get(); }

    // After GetText: the byte length for enc_ASCII, else the display columns (negative for text
    // that is not valid UTF-8).
    std::int64_t GetColumns();
    // After GetText: pads with `fill` or cuts to that many bytes (enc_ASCII) or columns.
    void Resize(std::size_t columns, char fill);
    // After GetText: `out` becomes the bytes (enc_ASCII) or the columns from `from` up to `to`;
    // a double-width character cut by either edge becomes a blank. For enc_ASCII a start beyond
    // the end throws std::out_of_range.
    void Substr(std::size_t from, std::size_t to, std::string& out);
    // After GetQUTEX: `out` becomes its bytes from `from` up to `to`; a start beyond the end
    // throws std::out_of_range.
    void SubstrQUTEX(std::size_t from, std::size_t to, std::string& out);

    // Partial update of the plain text: writes `text` at position `at` (bytes or columns as the
    // resulting encoding requires), keeping the larger of the current encoding and `encoding`.
    // With a limit, nothing is written at or beyond it. Without one, an update that starts
    // more than 65535 positions beyond the end of the text writes nothing and logs an error.
    // The outputs (optional) receive the columns and the bytes written.
    void Update(const std::string& text, std::size_t at, EEncoding encoding,
                const std::size_t* limit = nullptr, std::uint64_t* columnsOut = nullptr,
                std::uint64_t* bytesOut = nullptr);
    // Partial update of the QUTEX text: writes `qutex` at byte `at`, padding with blanks when
    // `at` lies beyond the end (at most 65535 positions, as Update); the plain text is
    // derived again on the next request.
    void UpdateQUTEX(const std::string& qutex, std::size_t at, std::uint64_t* bytesOut = nullptr);

    // Stream form: plain text (4-byte count, bytes), encoding (4 bytes), QUTEX flag (1 byte),
    // and, when the flag is 1, the QUTEX text (4-byte count, bytes). The forms are written as
    // held, nothing is derived. Reading replaces the store; an encoding outside 0..5 throws
    // nvldata::CDataModelValueException.
    void Stream(btl::IBTLOutStream& out) const;
    void Stream(btl::IBTLInStream& in);

    // The encoding of a QUTEX text: enc_UTF8 after the UTF-8 escape (ESC % 0), enc_ASCII for
    // printable ASCII, else by the language that decoding reports. `ucs2` receives the decoded
    // text for the QUTEX-origin encodings (and is left empty otherwise).
    static EEncoding DetectEncoding(const std::string& qutex, std::u16string& ucs2);

private:
    std::string m_text;
    EEncoding m_encoding = enc_ASCII;
    std::unique_ptr<std::string> m_qutex;
};

}  // namespace nvldata
