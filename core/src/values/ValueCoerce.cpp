// Coercion of a value from one kind to another, in place. Every conversion is done before the
// kind changes, so a failed coercion leaves the value as it was.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLStringUtils.h>

#include <cmath>
#include <stdexcept>

#include "values/ValueCalendarText.h"
#include "values/ValuePayload.h"

namespace nvldata {

std::string CoerceDetail(const char* format, const std::string& text, const char* reason) {
    std::string detail;
    btl::FormatString(detail, format, text.c_str(), reason);
    return detail;
}

bool DoubleFitsLong(double value) {
    return value > -2147483649.0 && value < 2147483648.0;
}

CValue& CValue::CoerceToBool() {
    bool result = false;
    switch (m_eType) {
        case type_Bool:
            return *this;
        case type_Long:
            result = Payload<std::int32_t>() != 0;
            break;
        case type_Decimal:
            Payload<CDecimal>().ToBool(result);
            break;
        case type_Double:
            result = Payload<double>() != 0.0;
            break;
        case type_String:
            CoerceStringToBool();
            return *this;
        default:
            throw CValueCoerceBoolException(GetRawString());
    }
    BecomeKind(type_Bool);
    Payload<bool>() = result;
    return *this;
}

CValue& CValue::CoerceToLong() {
    std::int32_t result = 0;
    switch (m_eType) {
        case type_Bool:
            result = Payload<bool>() ? 1 : 0;
            break;
        case type_Long:
            return *this;
        case type_Decimal:
            Payload<CDecimal>().ToLong(result);
            break;
        case type_Double: {
            // Truncation toward zero; what has no 32-bit integer is refused rather than
            // turned into the smallest one.
            const double d = Payload<double>();
            if (!DoubleFitsLong(d)) {
                throw CValueCoerceLongException(GetRawString());
            }
            result = static_cast<std::int32_t>(d);
            break;
        }
        case type_String:
            CoerceStringToLong();
            return *this;
        default:
            throw CValueCoerceLongException(GetRawString());
    }
    BecomeKind(type_Long);
    Payload<std::int32_t>() = result;
    return *this;
}

CValue& CValue::CoerceToDouble() {
    double result = 0.0;
    switch (m_eType) {
        case type_Bool:
            result = Payload<bool>() ? 1.0 : 0.0;
            break;
        case type_Long:
            result = Payload<std::int32_t>();
            break;
        case type_Decimal:
            Payload<CDecimal>().ToDouble(result);
            break;
        case type_Double:
            return *this;
        case type_String:
            CoerceStringToDouble();
            return *this;
        default:
            throw CValueCoerceDoubleException(GetRawString());
    }
    BecomeKind(type_Double);
    Payload<double>() = result;
    return *this;
}

CValue& CValue::CoerceToDecimal() {
    CDecimal result;
    switch (m_eType) {
        case type_Bool:
            result.FromBool(Payload<bool>());
            break;
        case type_Long:
            result.FromLong(Payload<std::int32_t>());
            break;
        case type_Decimal:
            return *this;
        case type_Double:
            try {
                result.FromDouble(Payload<double>());
            } catch (const std::range_error& e) {
                throw CValueCoerceDecimalException(CoerceDetail(
                    "Unable to coerce [%s] to decimal - %s", GetRawString(), e.what()));
            }
            break;
        case type_String:
            CoerceStringToDecimal();
            return *this;
        default:
            throw CValueCoerceDecimalException(GetRawString());
    }
    BecomeKind(type_Decimal);
    Payload<CDecimal>() = result;
    return *this;
}

CValue& CValue::CoerceToBestNumeric() {
    switch (m_eType) {
        case type_Bool:
        case type_Long:
        case type_Decimal:
        case type_Double:
            return *this;
        case type_String:
            CoerceStringToBestNumeric();
            return *this;
        default:
            throw CValueCoerceDoubleException(GetRawString());
    }
}

CValue& CValue::CoerceToDate() {
    Date result(boost::date_time::not_a_date_time);
    switch (m_eType) {
        case type_Date:
            return *this;
        case type_DateTime:
            result = Payload<DateTime>().utc_time().date();
            break;
        case type_String: {
            const std::string& text = m_text.GetText();
            try {
                result = calendar::ReadDate(text);
            } catch (const std::exception& e) {
                throw CValueCoerceDateException(
                    CoerceDetail("Unable to coerce [%s] to date - %s", text, e.what()));
            }
            break;
        }
        default:
            throw CValueCoerceDateException(GetRawString());
    }
    BecomeKind(type_Date);
    Payload<Date>() = result;
    return *this;
}

CValue& CValue::CoerceToTime() {
    Time result(0, 0, 0);
    switch (m_eType) {
        case type_Time:
            return *this;
        case type_DateTime:
            result = Payload<DateTime>().utc_time().time_of_day();
            break;
        case type_String: {
            const std::string& text = m_text.GetText();
            try {
                result = calendar::ReadTime(text);
            } catch (const std::exception& e) {
                throw CValueCoerceTimeException(
                    CoerceDetail("Unable to coerce [%s] to time - %s", text, e.what()));
            }
            break;
        }
        default:
            throw CValueCoerceTimeException(GetRawString());
    }
    BecomeKind(type_Time);
    Payload<Time>() = result;
    return *this;
}

CValue& CValue::CoerceToDateTime(const std::string& zone) {
    switch (m_eType) {
        case type_String: {
            const std::string& text = m_text.GetText();
            DateTime result(boost::date_time::not_a_date_time);
            try {
                result = calendar::ReadDateTime(text);
                if (!zone.empty()) result = DateTime(result.utc_time(), MakePosixZone(zone));
            } catch (const nvl::calcetta::CalcettaException&) {
                throw;
            } catch (const std::exception& e) {
                throw CValueCoerceDateTimeException(
                    CoerceDetail("Unable to coerce [%s] to datetime - %s", text, e.what()));
            }
            BecomeKind(type_DateTime);
            Payload<DateTime>() = result;
            return *this;
        }
        case type_DateTime:
            if (!zone.empty()) {
                DateTime& current = Payload<DateTime>();
                try {
                    current = DateTime(current.utc_time(), MakePosixZone(zone));
                } catch (const std::exception& e) {
                    throw CValueCoerceDateTimeException(CoerceDetail(
                        "Unable to coerce date-time to timezone [%s] - %s", zone, e.what()));
                }
                m_bTextCurrent = false;
            }
            return *this;
        default:
            throw CValueCoerceDateTimeException(GetRawString());
    }
}

}  // namespace nvldata
