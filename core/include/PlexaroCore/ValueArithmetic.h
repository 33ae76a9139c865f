#pragma once

// Arithmetic on typed values, as the expression engine evaluates its operators. Each operator
// reads copies of its operands (never changing them) and returns a new value with no post user,
// stamped now. The kinds of the operands choose the rule, the first that applies:
//
//  +  a date-time moved by the other as a duration (same zone); a date at midnight UTC moved
//     by it (a date-time in the zone "UTC+0"); a time plus a duration; decimals (falling back to
//     doubles when decimal arithmetic fails); doubles; longs (a decimal when the result leaves
//     the 32-bit range).
//  -  as +, and: date-time or date minus date-time or date gives a time (the instants'
//     difference), date minus date a long count of days; a time on either side makes the other
//     a duration.
//  *  a time times a number (a time); decimals; doubles; longs (decimal on overflow).
//  /  a time divided by a number; decimals; otherwise doubles (7 / 2 is 3.5).
//  %  decimals and doubles as doubles (the sign of the left operand); otherwise longs.
//
// A number used as a duration counts days (CValue::CoerceToArithmeticDuration). A zero divisor
// throws nvl::calcetta::DivideByZero; an operand that cannot be converted throws the coercion
// exception of the conversion (CValueCoerceDoubleException, CValueCoerceLongException, ...);
// a result beyond the range of its kind (an infinite double, a date outside 1400..9999, a
// duration beyond 10^18 microseconds, a day count of special dates) throws
// nvl::calcetta::NumericOverflow. Special calendar values combine by Boost date_time's rules.

#include <PlexaroCore/Value.h>

namespace nvldata {

CValue operator+(const CValue& a, const CValue& b);
CValue operator-(const CValue& a, const CValue& b);
CValue operator*(const CValue& a, const CValue& b);
CValue operator/(const CValue& a, const CValue& b);
CValue operator%(const CValue& a, const CValue& b);

}  // namespace nvldata
