#pragma once

// nvldata::CFormatConfig: reads a spreadsheet-style format string into a CFormatRule.
//
// "RIGHT4" (and anything that begins with it) keeps the last four characters of a value. A
// format holding a day (D), month (M), year (Y), hour (h), minute (m), second (s), fraction
// (f) or elapsed-time ([m], [s]) token is a date/time format; every other format is a number
// format of prefix, digit pattern ("0", "#", "?", "*", ".", ",") and suffix. Case matters:
// "M" is the month, "m" the minute. A format that cannot be read leaves IsSuccess() false and
// its rule only partly filled: test IsSuccess() before using the rule. Nothing here throws
// or logs.

#include <PlexaroCore/FormatRule.h>

#include <string>

namespace nvldata {

class CFormatConfig {
public:
    CFormatConfig() = default;
    // Parses `format` without recording it as the rule's original format text.
    explicit CFormatConfig(const std::string& format);

    // Starts afresh with `format`: a new rule that records the text and `type` (callers pass
    // rt_Unspecified; the parse always replaces it), then parses.
    void SetInputString(const std::string& format,
                        CFormatRule::ERuleType type = CFormatRule::rt_Unspecified);
    bool IsSuccess() const { return m_success; }
    const std::string& GetInputString() const { return m_input; }
    const CFormatRule& GetFormatRule() const { return m_rule; }

private:
    bool Parse();
    bool ParseDateTimeType();
    bool ParseNumberType();
    static bool CheckAscii(const std::string& text);

    std::string m_input;
    bool m_success = false;
    CFormatRule m_rule;
};

}  // namespace nvldata
