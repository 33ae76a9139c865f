// CValueText: the plain and QUTEX forms of a value's text, derivation, columns and partial
// updates.

#include <PlexaroCore/ValueText.h>

#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPersist.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLUtf8.h>
#include <QutexLib/QutexConversion.h>

#include <cstring>
#include <stdexcept>

namespace nvldata {

namespace {

constexpr char c_fill = ' ';
constexpr unsigned int c_codePageUtf8 = 65001;
// ESC % 0 opens UTF-8 text inside QUTEX; ESC [ N may close a QUTEX text.
constexpr char c_utf8Escape[] = {27, '%', '0'};
constexpr char c_qutexTrailer[] = {27, '[', 'N'};
// How far beyond the end of a text a partial update without a length limit may start: the gap
// is filled with blanks, so an offset from a peer must not decide alone how much is allocated.
// Update trackers keep partial positions in 16 bits, so no valid update reaches further.
constexpr std::size_t c_maxPadding = 0xFFFF;

// A partial update at `at` into a text of `size` bytes would pad further than allowed: logged,
// and the update writes nothing.
bool RefusePadding(std::size_t at, std::size_t size) {
    if (at <= size + c_maxPadding) return false;
    btl::LogErr(
        "Partial update at offset [%zu] ignored: the text holds %zu bytes and a partial update "
        "may start at most %zu positions beyond its end",
        at, size, c_maxPadding);
    return true;
}

// "_" followed by r, w, t, p or u is one attribute code in text of QUTEX origin.
bool UsesAttributeCodes(CValueText::EEncoding encoding) {
    return encoding == CValueText::enc_QUTEXOther || encoding == CValueText::enc_QUTEXChinese ||
           encoding == CValueText::enc_QUTEXJapanese;
}

qutexlib::EQUTEXType QutexTypeOf(CValueText::EEncoding encoding) {
    switch (encoding) {
        case CValueText::enc_QUTEXChinese:
            return qutexlib::eChinese;
        case CValueText::enc_QUTEXJapanese:
            return qutexlib::eJapanese;
        default:
            return qutexlib::eLatin;
    }
}

std::size_t SpanOf(std::size_t from, std::size_t to) {
    return to > from ? to - from : 0;
}

}  // namespace

CValueText::CValueText(const CValueText& other)
    : m_text(other.m_text),
      m_encoding(other.m_encoding),
      m_qutex(other.m_qutex ? std::make_unique<std::string>(*other.m_qutex) : nullptr) {}

CValueText& CValueText::operator=(const CValueText& other) {
    if (this == &other) return *this;
    m_text = other.m_text;
    m_encoding = other.m_encoding;
    if (!other.m_qutex) {
        m_qutex.reset();
    } else if (m_qutex) {
        *m_qutex = *other.m_qutex;
    } else {
        m_qutex = std::make_unique<std::string>(*other.m_qutex);
    }
    return *this;
}

void CValueText::SetText(const std::string& text, EEncoding encoding) {
    m_text = text;
    m_encoding = encoding;
    m_qutex.reset();
}

void CValueText::SetText(std::string&& text, EEncoding encoding) {
    m_text = std::move(text);
    m_encoding = encoding;
    m_qutex.reset();
}

std::string& CValueText::ReplaceText(EEncoding encoding) {
    m_text.clear();
    m_encoding = encoding;
    m_qutex.reset();
    return m_text;
}

void CValueText::SetQUTEX(const std::string& qutex) {
    if (m_qutex) {
        *m_qutex = qutex;
    } else {
        m_qutex = std::make_unique<std::string>(qutex);
    }
    m_text.clear();
    m_encoding = enc_Underived;
}

void CValueText::Clear() {
    m_text.clear();
    m_encoding = enc_ASCII;
    m_qutex.reset();
}

CValueText::EEncoding CValueText::DetectEncoding(const std::string& qutex, std::u16string& ucs2) {
    ucs2.clear();
    if (qutexlib::IsQUTEXUTF8(qutex)) return enc_UTF8;
    if (btl::IsStringASCIIPrintable(qutex)) return enc_ASCII;
    std::uint16_t hint = qutexlib::c_LanguageHintNone;
    if (!qutexlib::ConvertQUTEXtoUCS2(qutex, ucs2, hint)) {
        // Text that does not decode is taken by its bytes alone.
        ucs2.clear();
        hint = qutexlib::c_LanguageHintNone;
    }
    switch (hint) {
        case qutexlib::c_LanguageHintJapanese:
            return enc_QUTEXJapanese;
        case qutexlib::c_LanguageHintTraditionalChinese:
            return enc_QUTEXChinese;
        default:
            return btl::IsStringASCII(qutex) ? enc_ASCII : enc_QUTEXOther;
    }
}

const std::string& CValueText::GetText() {
    if (!m_text.empty()) return m_text;
    if (!m_qutex || m_qutex->empty()) {
        m_qutex.reset();
        m_encoding = enc_ASCII;
        return m_text;
    }
    const std::string& qutex = *m_qutex;
    std::u16string ucs2;
    m_encoding = DetectEncoding(qutex, ucs2);
    std::size_t length = qutex.size();
    if (length >= 3 && qutex.compare(length - 3, 3, c_qutexTrailer, 3) == 0) length -= 3;
    switch (m_encoding) {
        case enc_ASCII:
            m_text.assign(qutex, 0, length);
            break;
        case enc_UTF8:
            m_text.assign(qutex, sizeof c_utf8Escape,
                          length > sizeof c_utf8Escape ? length - sizeof c_utf8Escape : 0);
            break;
        default:
            qutexlib::ConvertUCS2toQUTEX(ucs2, m_text, qutexlib::eUTF8, nullptr);
            break;
    }
    return m_text;
}

const std::string& CValueText::GetQUTEX() {
    if (m_qutex) return *m_qutex;
    m_qutex = std::make_unique<std::string>();
    if (m_text.empty()) return *m_qutex;
    switch (m_encoding) {
        case enc_QUTEXOther:
        case enc_QUTEXChinese:
        case enc_QUTEXJapanese: {
            std::u16string ucs2;
            btl::ToWideString(m_text, c_codePageUtf8, ucs2);
            qutexlib::ConvertUCS2toQUTEX(ucs2, *m_qutex, QutexTypeOf(m_encoding), nullptr);
            break;
        }
        case enc_UTF8:
            m_qutex->assign(c_utf8Escape, sizeof c_utf8Escape);
            m_qutex->append(m_text);
            break;
        default:
            *m_qutex = m_text;
            break;
    }
    return *m_qutex;
}

std::int64_t CValueText::GetColumns() {
    GetText();
    if (m_encoding == enc_ASCII) return static_cast<std::int64_t>(m_text.size());
    return btl::utf8::CountUtf8Columns(m_text, false, UsesAttributeCodes(m_encoding));
}

void CValueText::Resize(std::size_t columns, char fill) {
    GetText();
    m_qutex.reset();
    if (m_encoding == enc_ASCII) {
        m_text.resize(columns, fill);
    } else {
        btl::utf8::Utf8ResizeColumns(m_text, columns, false, UsesAttributeCodes(m_encoding), fill);
    }
}

void CValueText::Substr(std::size_t from, std::size_t to, std::string& out) {
    GetText();
    if (m_encoding == enc_ASCII) {
        out = m_text.substr(from, SpanOf(from, to));
    } else {
        out.clear();
        btl::utf8::Utf8SubstrColumns(out, m_text, from, SpanOf(from, to), false,
                                     UsesAttributeCodes(m_encoding), c_fill);
    }
}

void CValueText::SubstrQUTEX(std::size_t from, std::size_t to, std::string& out) {
    out = GetQUTEX().substr(from, SpanOf(from, to));
}

void CValueText::Update(const std::string& text, std::size_t at, EEncoding encoding,
                        const std::size_t* limit, std::uint64_t* columnsOut,
                        std::uint64_t* bytesOut) {
    std::uint64_t columns = 0;
    std::uint64_t bytes = 0;
    if (limit == nullptr || at < *limit) GetText();
    if ((limit == nullptr && !RefusePadding(at, m_text.size())) ||
        (limit != nullptr && at < *limit)) {
        m_qutex.reset();
        if (encoding > m_encoding) m_encoding = encoding;
        if (m_encoding == enc_ASCII) {
            if (limit != nullptr && at + text.size() > *limit) {
                m_text.resize(*limit, c_fill);
                const std::size_t n = *limit - at;
                m_text.replace(at, n, text, 0, n);
                columns = bytes = n;
            } else {
                if (at >= m_text.size()) m_text.resize(at + text.size(), c_fill);
                m_text.replace(at, text.size(), text);
                columns = bytes = text.size();
            }
        } else {
            const bool attributeCodes = UsesAttributeCodes(m_encoding);
            const int count = btl::utf8::CountUtf8Columns(text, false, attributeCodes);
            if (count >= 0) {
                const std::size_t c = static_cast<std::size_t>(count);
                if (limit != nullptr && at + c > *limit) {
                    std::string cut = text;
                    btl::utf8::Utf8ResizeColumns(cut, *limit - at, false, attributeCodes, c_fill);
                    bytes = cut.size();
                    btl::utf8::Utf8UpdateColumns(m_text, at, c, std::move(cut), false,
                                                 attributeCodes, c_fill);
                    if (at == 0) m_encoding = encoding;
                    columns = *limit - at;
                } else {
                    btl::utf8::Utf8UpdateColumns(m_text, at, c, text, false, attributeCodes,
                                                 c_fill);
                    if (m_text == text) m_encoding = encoding;
                    columns = c;
                    bytes = text.size();
                }
            }
        }
    }
    if (columnsOut != nullptr) *columnsOut = columns;
    if (bytesOut != nullptr) *bytesOut = bytes;
}

void CValueText::UpdateQUTEX(const std::string& qutex, std::size_t at, std::uint64_t* bytesOut) {
    GetQUTEX();
    std::string& target = *m_qutex;
    if (RefusePadding(at, target.size())) {
        if (bytesOut != nullptr) *bytesOut = 0;
        return;
    }
    if (at >= target.size()) target.resize(at + qutex.size(), c_fill);
    target.replace(at, qutex.size(), qutex);
    if (bytesOut != nullptr) *bytesOut = qutex.size();
    m_text.clear();
    m_encoding = enc_Underived;
}

void CValueText::Stream(btl::IBTLOutStream& out) const {
    out << m_text;
    // The encoding and the Qutex flag follow the text in one write.
    unsigned char tail[4 + 1];
    const auto encoding = static_cast<std::int32_t>(m_encoding);
    std::memcpy(tail, &encoding, sizeof encoding);
    tail[4] = m_qutex != nullptr ? 1 : 0;
    out.PutBytes(tail, sizeof tail);
    if (m_qutex) out << *m_qutex;
}

void CValueText::Stream(btl::IBTLInStream& in) {
    in >> m_text;
    unsigned char tail[4 + 1];
    in.GetBytes(tail, sizeof tail);
    std::int32_t encoding = 0;
    std::memcpy(&encoding, tail, sizeof encoding);
    if (encoding < enc_Underived || encoding > enc_UTF8) throw CDataModelValueException();
    m_encoding = static_cast<EEncoding>(encoding);
    const bool hasQutex = tail[4] != 0;
    if (hasQutex) {
        if (!m_qutex) m_qutex = std::make_unique<std::string>();
        in >> *m_qutex;
    } else {
        m_qutex.reset();
    }
}

}  // namespace nvldata
