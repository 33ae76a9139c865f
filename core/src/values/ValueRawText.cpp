// The raw text of a value, its QUTEX form, columns, partial reads and writes, and the
// conversion of a value to a string.

#include <PlexaroCore/Value.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "values/ValueCalendarText.h"
#include "values/ValuePayload.h"

namespace nvldata {

namespace {

// "%.9f", then the trailing zeros of the fraction removed, keeping one digit after the point.
// Texts that are not plain numbers (infinities, NaN) stay as the run-time library wrote them.
void AppendDoubleText(double value, std::string& out) {
    char buf[400];
    if (!std::isfinite(value)) {
        const int n = std::snprintf(buf, sizeof buf, "%.9f", value);
        out.append(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        return;
    }
    // The same digits as "%.9f" (both round the exact binary value), without the locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 9);
    const char* end = res.ptr;
    while (end[-1] == '0') --end;
    out.append(buf, static_cast<std::size_t>(end - buf));
    if (out.back() == '.') out.push_back('0');
}

void AppendBytesText(const CValue::ByteStore& bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out.push_back(' ');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
}

}  // namespace

void CValue::BuildRawText(std::string& out) const {
    switch (m_eType) {
        case type_Null:
        case type_String:  // never built: a string's text is always current
        case type_Unpopulated:
            break;
        case type_Bool:
            out.append(Payload<bool>() ? "true" : "false");
            break;
        case type_Long: {
            char buf[16];
            const int n = std::snprintf(buf, sizeof buf, "%" PRId32, Payload<std::int32_t>());
            out.append(buf, static_cast<std::size_t>(n));
            break;
        }
        case type_Decimal: {
            char buf[CDecimal::c_maxTextBytes];
            out.append(buf, Payload<CDecimal>().ToChars(buf));
            break;
        }
        case type_Double:
            AppendDoubleText(Payload<double>(), out);
            break;
        case type_DateTime:
            calendar::AppendDateTimeText(Payload<DateTime>(), out);
            break;
        case type_Date:
            calendar::AppendDateText(Payload<Date>(), out);
            break;
        case type_Time:
            calendar::AppendTimeText(Payload<Time>(), out);
            break;
        case type_Bytes:
            AppendBytesText(Payload<ByteStore>(), out);
            break;
        default:
            out.append("#INVTYPE");
            break;
    }
}

const std::string& CValue::GetRawString() const {
    if (!m_bTextCurrent && m_eType != type_String) {
        // Built straight into the store's buffer, which keeps its capacity across changes.
        BuildRawText(m_text.ReplaceText(CValueText::enc_ASCII));
        m_bTextCurrent = true;
    }
    return m_text.GetText();
}

const std::string& CValue::GetRawQUTEXString() const {
    // A string's QUTEX text, when held, is its text as it stands: no plain form is derived.
    if (m_eType != type_String || !m_text.HasQUTEX()) GetRawString();
    return m_text.GetQUTEX();
}

std::uint64_t CValue::GetRawColumns() const {
    GetRawString();
    return static_cast<std::uint64_t>(m_text.GetColumns());
}

std::string& CValue::GetPartialString(std::uint64_t first, std::uint64_t end,
                                      std::string& out) const {
    out.clear();
    GetRawString();
    m_text.Substr(first, end, out);
    return out;
}

std::string& CValue::GetPartialQUTEXString(std::uint64_t first, std::uint64_t end,
                                           std::string& out) const {
    out.clear();
    GetRawString();
    m_text.SubstrQUTEX(first, end, out);
    return out;
}

CValue& CValue::CoerceToString() {
    if (m_eType == type_String) return *this;
    GetRawString();
    ChangeKind(type_String);
    return *this;
}

CValue& CValue::SetPartial(const std::string& text, std::uint64_t offset, std::int64_t timestamp,
                           EOrigReprHint hint, const std::uint64_t* limit,
                           std::uint64_t* columnsOut, std::uint64_t* bytesOut) {
    CoerceToString();
    m_timestamp = timestamp != 0 ? timestamp : NowSeconds();
    const CValueText::EEncoding encoding = EncodingOfHint(hint);
    const std::size_t limitValue = limit != nullptr ? static_cast<std::size_t>(*limit) : 0;
    m_text.Update(text, offset, encoding, limit != nullptr ? &limitValue : nullptr, columnsOut,
                  bytesOut);
    return *this;
}

CValue& CValue::SetPartialQUTEX(const std::string& qutex, std::uint64_t offset,
                                std::int64_t timestamp, std::uint64_t* bytesOut) {
    CoerceToString();
    m_timestamp = timestamp != 0 ? timestamp : NowSeconds();
    m_text.UpdateQUTEX(qutex, offset, bytesOut);
    return *this;
}

}  // namespace nvldata
