#include <PlexaroCore/FormatConfig.h>

#include "format/FormatParsers.h"

namespace nvldata {

CFormatConfig::CFormatConfig(const std::string& format) : m_input(format) {
    Parse();
}

void CFormatConfig::SetInputString(const std::string& format, CFormatRule::ERuleType type) {
    m_input = format;
    m_rule = CFormatRule();
    m_success = false;
    m_rule.SetOrigFormatString(format, type);
    Parse();
}

bool CFormatConfig::CheckAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 128) return false;
    }
    return true;
}

bool CFormatConfig::Parse() {
    m_rule.SetEncoding(CheckAscii(m_input) ? CValue::orh_ASCII : CValue::orh_Unicode);
    if (m_input.compare(0, 6, "RIGHT4") == 0) {
        m_rule.SetType(CFormatRule::rt_Right4);
        m_success = true;
        return true;
    }
    if (!ParseDateTimeType()) {
        m_rule.SetType(CFormatRule::rt_Number);
        m_success = ParseNumberType();
    }
    return m_success;
}

bool CFormatConfig::ParseDateTimeType() {
    format::DateTimeKind kind = format::DateTimeKind::Date;
    m_success = format::ParseDateTimeFormat(m_input, m_rule.SetDateTimeFormat(), kind);
    if (!m_success) {
        // A number format keeps no half-built date/time pattern.
        m_rule.SetDateTimeFormat() = CFormatRule::DateTimeFormat();
        return false;
    }
    switch (kind) {
        case format::DateTimeKind::Date:
            m_rule.SetType(CFormatRule::rt_Date);
            break;
        case format::DateTimeKind::Time:
            m_rule.SetType(CFormatRule::rt_Time);
            break;
        case format::DateTimeKind::DateTime:
            m_rule.SetType(CFormatRule::rt_DateTime);
            break;
    }
    return true;
}

bool CFormatConfig::ParseNumberType() {
    return format::ParseNumberFormat(m_input, m_rule.SetNumberFormat());
}

}  // namespace nvldata
