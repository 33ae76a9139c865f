// The field text of a value: its raw text fitted to a field definition. Defined here, beside
// the field definitions whose length and padding it applies.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/LogRepeatLimiter.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/ValueCalendar.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>

#include <cmath>
#include <cstring>

namespace nvldata {

namespace {

bool SamePostUsers(const CValue& a, const CValue& b) {
    if (a.IsPostUserTracked() != b.IsPostUserTracked()) return false;
    return !a.IsPostUserTracked() || a.GetPostUser() == b.GetPostUser();
}

}  // namespace

const std::string& CValue::GetString(const CFieldDef& fieldDef) const {
    const std::string& raw = GetRawString();
    const CFieldDef::PropertySet& props = fieldDef.Properties();
    if (m_eType == type_Bytes || props.IsPropertyNull(CFieldDef::prop_Length)) return raw;
    const std::int32_t length = props.GetPropertyLong(CFieldDef::prop_Length);
    // A negative length is taken as no length at all.
    if (length < 0) return raw;
    const std::int64_t columns = m_text.GetColumns();
    if (columns > length) {
        const std::string before = raw;
        m_text.Resize(static_cast<std::size_t>(length), ' ');
        if (OverlengthDataLimiter().ShouldLog()) {
            const std::string& cut = m_text.GetText();
            btl::LogWarn(
                "Value [%s] Length [%d] in Field [%s] of RecordSet [%s] is overlength - "
                "truncated to [%s] Length [%d]",
                before.c_str(), static_cast<int>(columns), fieldDef.GetName().c_str(),
                fieldDef.GetParent().GetName().c_str(), cut.c_str(), length);
        }
    } else if (columns < length && !props.IsPropertyNull(CFieldDef::prop_PadToLength) &&
               props.GetPropertyBool(CFieldDef::prop_PadToLength)) {
        m_text.Resize(static_cast<std::size_t>(length), ' ');
    }
    return m_text.GetText();
}

const std::string& CValue::GetFlattenedString(const CFieldDef& fieldDef, std::string& out) const {
    const std::string& text = GetString(fieldDef);
    if (m_eType != type_String) return text;
    bool attributeCodes = false;
    switch (m_text.GetEncoding()) {
        case CValueText::enc_ASCII:
            return text;
        case CValueText::enc_QUTEXOther:
        case CValueText::enc_QUTEXChinese:
        case CValueText::enc_QUTEXJapanese:
            attributeCodes = true;
            break;
        case CValueText::enc_Underived:
            // GetString has derived the plain text; the hint decides.
            switch (GetOrigReprHint()) {
                case orh_ASCII:
                    return text;
                case orh_TraditionalChinese:
                case orh_Japanese:
                    attributeCodes = true;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return btl::utf8::Utf8FlattenColumns(text, out, false, attributeCodes, '?') ? out : text;
}

bool CValue::QuickCompareEqual(const CValue& other, const CFieldDef* mine,
                               const CFieldDef* others) const {
    if (m_eType != other.m_eType) return false;
    bool equal = false;
    switch (m_eType) {
        case type_Null:
        case type_Unpopulated:
            equal = true;
            break;
        case type_String: {
            const std::string& a = mine != nullptr ? GetString(*mine) : GetRawString();
            const std::string& b =
                others != nullptr ? other.GetString(*others) : other.GetRawString();
            equal = a == b;
            break;
        }
        case type_Bool:
            equal = GetBool() == other.GetBool();
            break;
        case type_Long:
            equal = GetLong() == other.GetLong();
            break;
        case type_Decimal:
            equal = GetDecimal() == other.GetDecimal();
            break;
        case type_Double: {
            const double a = GetDouble();
            const double b = other.GetDouble();
            equal = !std::isnan(a) && !std::isnan(b) && a == b;
            break;
        }
        case type_DateTime:
            equal = GetDateTime().utc_time() == other.GetDateTime().utc_time();
            break;
        case type_Date:
            equal = GetDate() == other.GetDate();
            break;
        case type_Time:
            equal = GetTime() == other.GetTime();
            break;
        case type_Bytes:
            equal = GetBytesLength() == other.GetBytesLength() &&
                    (GetBytesLength() == 0 ||
                     std::memcmp(GetBytes(), other.GetBytes(), GetBytesLength()) == 0);
            break;
    }
    return equal && SamePostUsers(*this, other);
}

}  // namespace nvldata
