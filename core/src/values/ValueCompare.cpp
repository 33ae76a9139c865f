// Equality and ordering of values.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueExceptions.h>

#include <cstring>
#include <stdexcept>

#include "values/ValuePayload.h"

namespace nvldata {

namespace {

// The texts that equality and ordering compare for text kinds: the QUTEX texts when both values
// hold a current QUTEX text, else the raw texts.
int CompareTexts(const CValue& a, const CValue& b) {
    if (a.HasQUTEX() && b.HasQUTEX()) return a.GetRawQUTEXString().compare(b.GetRawQUTEXString());
    return a.GetRawString().compare(b.GetRawString());
}

CDecimal DecimalOfBool(bool value) {
    CDecimal d;
    d.FromBool(value);
    return d;
}

// Equality of a copy of `value` coerced by `coerce` with `expected`; a value that cannot be
// coerced is unequal. The decimal's own range errors count as a failed coercion here too:
// comparing never fails because a coercion did.
template <class Coerce, class Check>
bool CoercedEquals(const CValue& value, Coerce coerce, Check check) {
    try {
        CValue copy(value);
        (copy.*coerce)();
        return check(copy);
    } catch (const CValueCoerceException&) {
        return false;
    } catch (const std::range_error&) {
        return false;
    }
}

}  // namespace

bool CValue::operator==(const CValue& other) const {
    const CValue& a = *this;
    const CValue& b = other;
    const EType tb = b.m_eType;
    bool equal = false;
    switch (a.m_eType) {
        case type_String:
            equal = CompareTexts(a, b) == 0;
            break;
        case type_Bool: {
            const bool v = a.Payload<bool>();
            if (tb == type_Long) {
                equal = (v ? 1 : 0) == b.Payload<std::int32_t>();
            } else if (tb == type_Decimal) {
                equal = DecimalOfBool(v) == b.Payload<CDecimal>();
            } else if (tb == type_Double) {
                equal = (v ? 1.0 : 0.0) == b.Payload<double>();
            } else {
                equal = CoercedEquals(b, &CValue::CoerceToBool,
                                      [v](const CValue& c) { return c.Payload<bool>() == v; });
            }
            break;
        }
        case type_Long: {
            const std::int32_t v = a.Payload<std::int32_t>();
            if (tb == type_Decimal) {
                equal = CDecimal(v) == b.Payload<CDecimal>();
            } else if (tb == type_Double) {
                equal = static_cast<double>(v) == b.Payload<double>();
            } else {
                equal = CoercedEquals(b, &CValue::CoerceToLong, [v](const CValue& c) {
                    return c.Payload<std::int32_t>() == v;
                });
            }
            break;
        }
        case type_Decimal: {
            const CDecimal& v = a.Payload<CDecimal>();
            equal = tb == type_Decimal
                        ? v == b.Payload<CDecimal>()
                        : CoercedEquals(b, &CValue::CoerceToDecimal, [&v](const CValue& c) {
                              return c.Payload<CDecimal>() == v;
                          });
            break;
        }
        case type_Double: {
            if (tb == type_Decimal) {
                const CDecimal& d = b.Payload<CDecimal>();
                equal = CoercedEquals(a, &CValue::CoerceToDecimal,
                                      [&d](const CValue& c) { return c.Payload<CDecimal>() == d; });
            } else {
                const double v = a.Payload<double>();
                equal = tb == type_Double
                            ? v == b.Payload<double>()
                            : CoercedEquals(b, &CValue::CoerceToDouble, [v](const CValue& c) {
                                  return c.Payload<double>() == v;
                              });
            }
            break;
        }
        case type_DateTime:
            equal = tb == type_DateTime &&
                    a.Payload<DateTime>().utc_time() == b.Payload<DateTime>().utc_time();
            break;
        case type_Date:
            equal = tb == type_Date && a.Payload<Date>() == b.Payload<Date>();
            break;
        case type_Time:
            equal = tb == type_Time && a.Payload<Time>() == b.Payload<Time>();
            break;
        case type_Bytes:
            equal = tb == type_Bytes && a.Payload<ByteStore>() == b.Payload<ByteStore>();
            break;
        case type_Null:
            equal = tb == type_Null;
            break;
        case type_Unpopulated:
            equal = tb == type_Unpopulated;
            break;
    }
    if (!equal) return false;
    if (a.m_pPostUser == nullptr || b.m_pPostUser == nullptr) {
        return a.m_pPostUser == nullptr && b.m_pPostUser == nullptr;
    }
    return *a.m_pPostUser == *b.m_pPostUser;
}

bool operator<(const CValue& a, const CValue& b) {
    using V = CValue;
    const V::EType tb = b.GetType();
    const auto incomparable = [&b]() -> bool {
        throw nvl::calcetta::CannotConvert(b.GetRawString());
    };
    switch (a.GetType()) {
        case V::type_Long: {
            const std::int32_t v = a.Payload<std::int32_t>();
            if (tb == V::type_Long) return v < b.Payload<std::int32_t>();
            if (tb == V::type_Decimal) return static_cast<double>(v) < b.Payload<CDecimal>();
            if (tb == V::type_Double) return static_cast<double>(v) < b.Payload<double>();
            return incomparable();
        }
        case V::type_Decimal: {
            const CDecimal& v = a.Payload<CDecimal>();
            if (tb == V::type_Long) return v < static_cast<double>(b.Payload<std::int32_t>());
            if (tb == V::type_Decimal) return v < b.Payload<CDecimal>();
            if (tb == V::type_Double) return v < b.Payload<double>();
            return incomparable();
        }
        case V::type_Double: {
            const double v = a.Payload<double>();
            if (tb == V::type_Long) return v < static_cast<double>(b.Payload<std::int32_t>());
            if (tb == V::type_Decimal) return v < b.Payload<CDecimal>();
            if (tb == V::type_Double) return v < b.Payload<double>();
            return incomparable();
        }
        case V::type_DateTime:
            if (tb != V::type_DateTime) return incomparable();
            return a.Payload<V::DateTime>().utc_time() < b.Payload<V::DateTime>().utc_time();
        case V::type_Date:
            if (tb != V::type_Date) return incomparable();
            return a.Payload<V::Date>() < b.Payload<V::Date>();
        case V::type_Time:
            if (tb != V::type_Time) return incomparable();
            return a.Payload<V::Time>() < b.Payload<V::Time>();
        default:
            return CompareTexts(a, b) < 0;
    }
}

}  // namespace nvldata
