#pragma once

// Operands of value arithmetic read as the kind a rule needs, without changing them. Each
// conversion is the value's own coercion (on a copy where the value is not already a kind that
// converts exactly), so failures raise the coercion exceptions of CValue.

#include <PlexaroCore/ValueCalendar.h>

#include <cstdint>

namespace nvldata::arithmetic {

double AsDouble(const CValue& value);
std::int32_t AsLong(const CValue& value);
CDecimal AsDecimal(const CValue& value);
// CoerceToArithmeticDuration of a copy.
CValue::Time AsDuration(const CValue& value);

// Durations are kept within 10^18 microseconds (about 31,700 years) so that no sum of them, or
// of one with an instant, can overflow; a result beyond throws nvl::calcetta::NumericOverflow.
inline constexpr std::int64_t c_maxDurationTicks = 1000000000000000000;

// The calendar rows of the operators; each returns false when its row does not apply.
bool CalendarPlus(const CValue& a, const CValue& b, CValue& result);
bool CalendarMinus(const CValue& a, const CValue& b, CValue& result);
bool CalendarTimes(const CValue& a, const CValue& b, CValue& result);
bool CalendarDivide(const CValue& a, const CValue& b, CValue& result);

}  // namespace nvldata::arithmetic
