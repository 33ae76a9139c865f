// Reading a string value's text as a boolean or a number when it is coerced.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLNumeric.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "values/ValuePayload.h"

namespace nvldata {

struct CValue::ParsedNumber {
    EType type = type_Long;
    bool b = false;
    std::int32_t l = 0;
    double d = 0.0;
    CDecimal dec;
};

namespace {

enum class EParse { ok, notNumber, badDecimal };

bool IsNumeric(const std::string& text) {
    return btl::IsStringNumeric(text, false, false, false);
}

bool HasFractionOrExponent(const std::string& text) {
    return text.find_first_of(".eE") != std::string::npos;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        if (LowerAscii(text[i]) != word[i]) return false;
    }
    return i == text.size() && word[i] == '\0';
}

// Numbers first (non-zero is true), then the words n, false, y, true in any case.
bool ReadBool(const std::string& text, bool& out) {
    if (IsNumeric(text)) {
        if (HasFractionOrExponent(text)) {
            out = btl::ConvertStringToDouble(text, false) != 0.0;
        } else {
            // An integer beyond 32 bits is not 0 either: any non-zero digit decides.
            out = text.find_first_of("123456789") != std::string::npos;
        }
        return true;
    }
    if (EqualsNoCase(text, "n") || EqualsNoCase(text, "false")) {
        out = false;
        return true;
    }
    if (EqualsNoCase(text, "y") || EqualsNoCase(text, "true")) {
        out = true;
        return true;
    }
    return false;
}

// The smallest numeric kind that holds the text: a 32-bit long, else a decimal for a longer
// integer, a double for a text with a fraction or an exponent, else a bool word.
EParse ReadBestNumeric(const std::string& text, CValue::ParsedNumber& out, std::string& reason) {
    if (!IsNumeric(text)) {
        if (!ReadBool(text, out.b)) return EParse::notNumber;
        out.type = CValue::type_Bool;
        return EParse::ok;
    }
    if (HasFractionOrExponent(text)) {
        out.type = CValue::type_Double;
        out.d = btl::ConvertStringToDouble(text, false);
        return EParse::ok;
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX) {
        out.type = CValue::type_Long;
        out.l = static_cast<std::int32_t>(value);
        return EParse::ok;
    }
    try {
        out.dec.FromString(text);
    } catch (const std::range_error& e) {
        reason = e.what();
        return EParse::badDecimal;
    }
    out.type = CValue::type_Decimal;
    return EParse::ok;
}

}  // namespace

void CValue::BecomeNumber(const ParsedNumber& number) {
    BecomeKind(number.type);
    switch (number.type) {
        case type_Bool:
            Payload<bool>() = number.b;
            break;
        case type_Long:
            Payload<std::int32_t>() = number.l;
            break;
        case type_Double:
            Payload<double>() = number.d;
            break;
        case type_Decimal:
            Payload<CDecimal>() = number.dec;
            break;
        default:
            break;
    }
}

void CValue::CoerceStringToBool() {
    const std::string& text = m_text.GetText();
    bool result = false;
    if (!ReadBool(text, result)) throw CValueCoerceBoolException(text);
    BecomeKind(type_Bool);
    Payload<bool>() = result;
}

void CValue::CoerceStringToBestNumeric() {
    const std::string& text = m_text.GetText();
    ParsedNumber number;
    std::string reason;
    switch (ReadBestNumeric(text, number, reason)) {
        case EParse::notNumber:
            throw CValueCoerceDoubleException(text);
        case EParse::badDecimal:
            throw CValueCoerceDecimalException(
                CoerceDetail("Unable to coerce [%s] to decimal - %s", text, reason.c_str()));
        case EParse::ok:
            break;
    }
    BecomeNumber(number);
}

void CValue::CoerceStringToDecimal() {
    const std::string& text = m_text.GetText();
    CDecimal result;
    try {
        result.FromString(text);
    } catch (const std::range_error& e) {
        throw CValueCoerceDecimalException(
            CoerceDetail("Unable to coerce [%s] to decimal - %s", text, e.what()));
    }
    BecomeKind(type_Decimal);
    Payload<CDecimal>() = result;
}

void CValue::CoerceStringToLong() {
    const std::string& text = m_text.GetText();
    ParsedNumber number;
    std::string reason;
    if (ReadBestNumeric(text, number, reason) != EParse::ok) throw CValueCoerceLongException(text);
    std::int32_t result = 0;
    switch (number.type) {
        case type_Bool:
            result = number.b ? 1 : 0;
            break;
        case type_Double:
            if (!DoubleFitsLong(number.d)) throw CValueCoerceLongException(text);
            result = static_cast<std::int32_t>(number.d);
            break;
        case type_Decimal:
            // An integer beyond 32 bits: the value stays the decimal when it has no long.
            BecomeNumber(number);
            Payload<CDecimal>().ToLong(result);
            break;
        default:
            result = number.l;
            break;
    }
    BecomeKind(type_Long);
    Payload<std::int32_t>() = result;
}

void CValue::CoerceStringToDouble() {
    const std::string& text = m_text.GetText();
    ParsedNumber number;
    std::string reason;
    if (ReadBestNumeric(text, number, reason) != EParse::ok) {
        throw CValueCoerceDoubleException(text);
    }
    double result = 0.0;
    switch (number.type) {
        case type_Bool:
            result = number.b ? 1.0 : 0.0;
            break;
        case type_Long:
            result = number.l;
            break;
        case type_Decimal:
            BecomeNumber(number);
            Payload<CDecimal>().ToDouble(result);
            break;
        default:
            result = number.d;
            break;
    }
    BecomeKind(type_Double);
    Payload<double>() = result;
}

}  // namespace nvldata
