// The numeric rows of value arithmetic, negation and absolute value.

#include <PlexaroCore/ValueArithmetic.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueExceptions.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "arithmetic/ArithmeticOperands.h"

namespace nvldata {

namespace arithmetic {

// Kinds that convert exactly are read in place; the rest through a coerced copy.
double AsDouble(const CValue& value) {
    switch (value.GetType()) {
        case CValue::type_Double:
            return value.GetDouble();
        case CValue::type_Long:
            return value.GetLong();
        case CValue::type_Bool:
            return value.GetBool() ? 1.0 : 0.0;
        default: {
            CValue copy(value);
            copy.CoerceToDouble();
            return copy.GetDouble();
        }
    }
}

std::int32_t AsLong(const CValue& value) {
    switch (value.GetType()) {
        case CValue::type_Long:
            return value.GetLong();
        case CValue::type_Bool:
            return value.GetBool() ? 1 : 0;
        default: {
            CValue copy(value);
            copy.CoerceToLong();
            return copy.GetLong();
        }
    }
}

CDecimal AsDecimal(const CValue& value) {
    switch (value.GetType()) {
        case CValue::type_Decimal:
            return value.GetDecimal();
        case CValue::type_Long:
            return CDecimal(value.GetLong());
        default: {
            CValue copy(value);
            copy.CoerceToDecimal();
            return copy.GetDecimal();
        }
    }
}

}  // namespace arithmetic

namespace {

using arithmetic::AsDecimal;
using arithmetic::AsDouble;
using arithmetic::AsLong;

enum class Op { Add, Subtract, Multiply, Divide };

bool Either(const CValue& a, const CValue& b, CValue::EType type) {
    return a.GetType() == type || b.GetType() == type;
}

// The long result, or the decimal one when it leaves the 32-bit range.
void SetInteger(CValue& result, std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        result.SetLong(static_cast<std::int32_t>(value));
    } else {
        result.SetDecimal(CDecimal(value));
    }
}

// SetDouble throws nvl::calcetta::NumericOverflow for an infinite or NaN result.
void DoubleRow(const CValue& a, const CValue& b, Op op, CValue& result) {
    const double x = AsDouble(a);
    const double y = AsDouble(b);
    switch (op) {
        case Op::Add:
            result.SetDouble(x + y);
            break;
        case Op::Subtract:
            result.SetDouble(x - y);
            break;
        case Op::Multiply:
            result.SetDouble(x * y);
            break;
        case Op::Divide:
            if (y == 0.0) throw nvl::calcetta::DivideByZero();
            result.SetDouble(x / y);
            break;
    }
}

// Decimal arithmetic; when an operand cannot become a decimal or the operation fails (an
// overflow), the same operation in doubles.
void DecimalRow(const CValue& a, const CValue& b, Op op, CValue& result) {
    CDecimal value;
    try {
        value = AsDecimal(a);
        const CDecimal y = AsDecimal(b);
        switch (op) {
            case Op::Add:
                value += y;
                break;
            case Op::Subtract:
                value -= y;
                break;
            case Op::Multiply:
                value *= y;
                break;
            case Op::Divide:
                if (y.IsZero()) throw nvl::calcetta::DivideByZero();
                value /= y;
                break;
        }
    } catch (const CValueCoerceException&) {
        DoubleRow(a, b, op, result);
        return;
    } catch (const std::range_error&) {
        DoubleRow(a, b, op, result);
        return;
    }
    result.SetDecimal(value);
}

void IntegerRow(const CValue& a, const CValue& b, Op op, CValue& result) {
    const std::int64_t x = AsLong(a);
    const std::int64_t y = AsLong(b);
    switch (op) {
        case Op::Add:
            SetInteger(result, x + y);
            break;
        case Op::Subtract:
            SetInteger(result, x - y);
            break;
        case Op::Multiply:
            SetInteger(result, x * y);
            break;
        case Op::Divide:
            break;  // division of longs is the double row
    }
}

CValue Numeric(const CValue& a, const CValue& b, Op op) {
    CValue result;
    if (Either(a, b, CValue::type_Decimal)) {
        DecimalRow(a, b, op, result);
    } else if (Either(a, b, CValue::type_Double) || op == Op::Divide) {
        DoubleRow(a, b, op, result);
    } else {
        IntegerRow(a, b, op, result);
    }
    return result;
}

}  // namespace

CValue operator+(const CValue& a, const CValue& b) {
    CValue result;
    if (arithmetic::CalendarPlus(a, b, result)) return result;
    return Numeric(a, b, Op::Add);
}

CValue operator-(const CValue& a, const CValue& b) {
    CValue result;
    if (arithmetic::CalendarMinus(a, b, result)) return result;
    return Numeric(a, b, Op::Subtract);
}

CValue operator*(const CValue& a, const CValue& b) {
    CValue result;
    if (arithmetic::CalendarTimes(a, b, result)) return result;
    return Numeric(a, b, Op::Multiply);
}

CValue operator/(const CValue& a, const CValue& b) {
    CValue result;
    if (arithmetic::CalendarDivide(a, b, result)) return result;
    return Numeric(a, b, Op::Divide);
}

CValue operator%(const CValue& a, const CValue& b) {
    CValue result;
    if (Either(a, b, CValue::type_Decimal) || Either(a, b, CValue::type_Double)) {
        const double x = AsDouble(a);
        const double y = AsDouble(b);
        if (y == 0.0) throw nvl::calcetta::DivideByZero();
        result.SetDouble(std::fmod(x, y));
    } else {
        const std::int32_t x = AsLong(a);
        const std::int32_t y = AsLong(b);
        if (y == 0) throw nvl::calcetta::DivideByZero();
        // -2147483648 % -1 traps in the machine's division; its remainder is 0.
        result.SetLong(y == -1 ? 0 : x % y);
    }
    return result;
}

CValue& CValue::Negate() {
    switch (m_eType) {
        case type_Decimal: {
            CDecimal value = GetDecimal();
            return SetDecimal(value.Negate());
        }
        case type_Double:
            return SetDouble(-GetDouble());
        case type_Time:
            return SetTime(-GetTime());
        default: {
            CoerceToLong();
            // Wraps: -2147483648 stays as it is.
            const auto magnitude = static_cast<std::uint32_t>(GetLong());
            return SetLong(static_cast<std::int32_t>(0u - magnitude));
        }
    }
}

CValue& CValue::Abs() {
    switch (m_eType) {
        case type_Decimal: {
            CDecimal value = GetDecimal();
            return SetDecimal(value.Abs());
        }
        case type_Double:
            return SetDouble(std::fabs(GetDouble()));
        case type_Time: {
            const Time time = GetTime();
            if (time.is_negative()) SetTime(-time);
            return *this;
        }
        default: {
            CoerceToLong();
            const std::int32_t value = GetLong();
            return SetLong(value < 0
                               ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value))
                               : value);
        }
    }
}

}  // namespace nvldata
