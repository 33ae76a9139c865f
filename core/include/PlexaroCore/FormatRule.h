#pragma once

// nvldata::CFormatRule: one parsed spreadsheet-style field format ("#,##0.00", "DD/MM/YYYY",
// "h:mm AM/PM", "RIGHT4"). Made by CFormatConfig (FormatConfig.h), applied by CFormatEngine
// (FormatEngine.h). A plain value: copies share nothing.

#include <PlexaroCore/FormatPatterns.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>

namespace nvldata {

class CFormatRule {
public:
    enum ERuleType : std::int32_t {
        rt_Unspecified = 0,  // passed by callers of CFormatConfig::SetInputString
        rt_Unparsed = 1,     // not parsed (a new rule)
        rt_Number = 2,
        rt_Date = 3,      // date or zone tokens, no time token
        rt_Time = 4,      // time tokens, no date or zone token
        rt_DateTime = 5,  // date and time tokens, or time tokens and a zone token
        rt_Right4 = 6,    // the last four characters of the value's text
    };

    using NumberFormat = format::NumberFormat;
    using DateTimeFormat = format::DateTimeFormat;

    explicit CFormatRule(const std::string& format = std::string(), ERuleType type = rt_Unparsed)
        : m_origFormat(format), m_type(type) {}

    // Resets the parsed parts, then records the format text and the type.
    void SetOrigFormatString(const std::string& format, ERuleType type);
    const std::string& GetOrigFormatString() const { return m_origFormat; }

    void SetType(ERuleType type) { m_type = type; }
    ERuleType GetRuleType() const { return m_type; }

    // The hint of the texts this rule makes: orh_ASCII for an ASCII format string, else
    // orh_Unicode.
    void SetEncoding(CValue::EOrigReprHint hint) { m_encoding = hint; }
    // The hint of a result made from a value with `valueHint`: QUTEX Chinese and Japanese
    // hints are kept, as is every hint for a rule that is not a number, date or time rule;
    // otherwise the rule's own encoding.
    CValue::EOrigReprHint GetResultEncoding(CValue::EOrigReprHint valueHint) const;

    const NumberFormat& GetNumberFormat() const { return m_number; }
    NumberFormat& SetNumberFormat() { return m_number; }
    const DateTimeFormat& GetDateTimeFormat() const { return m_dateTime; }
    DateTimeFormat& SetDateTimeFormat() { return m_dateTime; }

private:
    // Result encoding orh_ASCII, both formats empty; text and type untouched.
    void init();

    std::string m_origFormat;
    ERuleType m_type;
    NumberFormat m_number;
    DateTimeFormat m_dateTime;
    CValue::EOrigReprHint m_encoding = CValue::orh_ASCII;
};

}  // namespace nvldata
