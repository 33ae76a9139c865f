#include <PlexaroCore/FormatRule.h>

namespace nvldata {

void CFormatRule::init() {
    m_encoding = CValue::orh_ASCII;
    m_number = NumberFormat();
    m_dateTime = DateTimeFormat();
}

void CFormatRule::SetOrigFormatString(const std::string& format, ERuleType type) {
    init();
    m_origFormat = format;
    m_type = type;
}

CValue::EOrigReprHint CFormatRule::GetResultEncoding(CValue::EOrigReprHint valueHint) const {
    // QUTEX Chinese and Japanese text keeps its own representation.
    if (valueHint == CValue::orh_TraditionalChinese || valueHint == CValue::orh_Japanese) {
        return valueHint;
    }
    switch (m_type) {
        case rt_Number:
        case rt_Date:
        case rt_Time:
        case rt_DateTime:
            return m_encoding;
        default:
            return valueHint;
    }
}

}  // namespace nvldata
