#pragma once

// nvldata::CFormatEngine: applies a parsed field format to values, and the number-text
// operations its users need around formatting.
//
// An engine holds its own copy of one rule (SetRule) and a work text; keep one engine per
// format and reuse it for every value. It is used by one thread at a time. Apply never
// changes the caller's value. Number formatting works on the decimal digit text, never
// through a floating-point conversion.

#include <PlexaroCore/FormatRule.h>

#include <cstdint>
#include <string>

namespace nvldata {

class CFormatEngine {
public:
    CFormatEngine();

    void SetRule(const CFormatRule& rule);
    bool IsNumericRule() const { return m_rule.GetRuleType() == CFormatRule::rt_Number; }

    // Formats `value` by the rule into `text` and sets `hint` to the result's representation.
    //  - number rules (and a rule never parsed) format `text` when it is not empty, else the
    //    value's raw text; the text must be a plain decimal number (see RemoveExponent);
    //  - date, time and date-time rules format a copy of the value coerced to their kind;
    //    `zone` (a POSIX zone text; null or empty for none) is passed to its date-time
    //    coercion;
    //  - "RIGHT4" gives the last four UTF-8 characters of the value's raw text.
    // Returns true. Throws what the coercion of the value throws (CValueCoerceDateException,
    // CValueCoerceTimeException, CValueCoerceDateTimeException), and std::out_of_range
    // ("tm unable to handle ...") for a special date, time or date-time.
    bool Apply(const CValue& value, std::string& text, CValue::EOrigReprHint& hint,
               const std::string* zone = nullptr);

    // ShiftDecimal by 0: "1.5e3" gives "1500", "2.5E-3" gives "0.0025", "1,234" gives "1234".
    bool RemoveExponent(std::string& text, bool utf8);
    // Moves the point of the number in `text` by `shift` places (after folding in its
    // exponent): "1.25" by 3 gives "1250", "5" by -2 gives "0.05". With `utf8` the text is
    // walked by UTF-8 characters. False, with the text unchanged, for a shift outside -99..99
    // or a total move beyond 1024 places; an exponent that is not a 32-bit number throws
    // boost::bad_lexical_cast.
    bool ShiftDecimal(std::string& text, std::int32_t shift, bool utf8);
    // Rewrites plain decimal text in scientific notation within `width` characters
    // ("123456789" in 6 gives "1.23e8"); all "#" when it cannot fit.
    void ReapplyScientificNotation(std::string& text, std::uint64_t width);

private:
    bool ApplyNumberRule(std::string& text);
    bool ApplyDateTimeRule(const CValue& value, std::string& text, CValue::EOrigReprHint& hint,
                           const std::string* zone);

    CFormatRule m_rule;
    std::string m_work;
};

}  // namespace nvldata
