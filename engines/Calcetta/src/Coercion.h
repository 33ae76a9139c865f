#pragma once

// Runs one coercion of a value and turns its failure into the engine's CannotConvert, carrying
// the raw text the value had (a failed coercion leaves the value as it was).

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/Value.h>
#include <PlexaroCore/ValueExceptions.h>

#include <stdexcept>

namespace nvl::calcetta::impl {

template <class Coerce>
inline void CoerceOrThrow(nvldata::CValue& value, Coerce coerce) {
    try {
        coerce(value);
    } catch (const nvldata::CValueCoerceException&) {
        throw CannotConvert(value.GetRawString());
    } catch (const std::range_error&) {
        // A decimal beyond the range of a long.
        throw CannotConvert(value.GetRawString());
    }
}

inline void CoerceToLongOrThrow(nvldata::CValue& v) {
    CoerceOrThrow(v, [](nvldata::CValue& x) { x.CoerceToLong(); });
}
inline void CoerceToDoubleOrThrow(nvldata::CValue& v) {
    CoerceOrThrow(v, [](nvldata::CValue& x) { x.CoerceToDouble(); });
}
inline void CoerceToBoolOrThrow(nvldata::CValue& v) {
    CoerceOrThrow(v, [](nvldata::CValue& x) { x.CoerceToBool(); });
}
inline void CoerceToBestNumericOrThrow(nvldata::CValue& v) {
    CoerceOrThrow(v, [](nvldata::CValue& x) { x.CoerceToBestNumeric(); });
}
inline void CoerceToDecimalOrThrow(nvldata::CValue& v) {
    CoerceOrThrow(v, [](nvldata::CValue& x) { x.CoerceToDecimal(); });
}

}  // namespace nvl::calcetta::impl
