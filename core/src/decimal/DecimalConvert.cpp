// Conversions between CDecimal and the built-in numbers.

#include <PlexaroCore/Decimal.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "decimal/DecimalMath.h"

namespace nvldata {

namespace {

// The double through its 15 significant digits (rounded half to even by the exact binary
// value), so that the short decimal a user typed comes back as typed: 0.1 gives 0.1.
bool TryFromDouble(double value, CDecimal& out) {
    if (!std::isfinite(value)) return false;
    if (value == 0.0) {
        out = CDecimal();
        return true;
    }
    // "-d.ddddddddddddddde-XXX" fits easily.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    if (res.ec != std::errc()) return false;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        if (afterPoint) ++fractionDigits;
    }
    if (p == res.ptr) return false;
    // The exponent: a sign and at least two digits, up to the end of the text (which is not
    // terminated).
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponent = 0;
    for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    if (negativeExponent) exponent = -exponent;
    // value = digits * 10^(exponent - fractionDigits)
    int power = exponent - fractionDigits;
    if (power >= 0) {
        U256 m(static_cast<u128>(digits));
        if (power > 40 || !m.MulPow10(power) || !m.FitsIn96()) return false;
        DecimalAccess::Set(out, m.Low128(), 0, negative);
        return true;
    }
    int scale = -power;
    while (scale > 0 && digits % 10 == 0) {
        digits /= 10;
        --scale;
    }
    u128 magnitude = 0;
    int fitted = 0;
    if (scale > CDecimal::c_maxScale + 20) {
        magnitude = 0;  // far below the last place
    } else if (!Fit(U256(static_cast<u128>(digits)), scale, false, magnitude, fitted)) {
        return false;
    }
    // A double too small for the last place is a plain zero.
    if (magnitude == 0) fitted = 0;
    DecimalAccess::Set(out, magnitude, fitted, negative && magnitude != 0);
    return true;
}

// The magnitude rounded half to even to an integer.
u128 RoundedInteger(const CDecimal& d) {
    const u128 m = DecimalAccess::Magnitude(d);
    const int scale = d.GetScale();
    if (scale == 0) return m;
    const u128 divisor = Pow10(scale);
    u128 q = m / divisor;
    const u128 twiceRem = (m % divisor) * 2;
    if (twiceRem > divisor || (twiceRem == divisor && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

bool DecimalFromDouble(double value, CDecimal& out) {
    return TryFromDouble(value, out);
}

void CDecimal::FromBool(bool value) {
    DecimalAccess::Set(*this, value ? 1 : 0, 0, value);
}

void CDecimal::FromDouble(double value) {
    CDecimal result;
    if (!TryFromDouble(value, result)) ThrowDecimalError(c_szInvalidValue);
    *this = result;
}

void CDecimal::FromLong(std::int32_t value) {
    FromLong64(value);
}

void CDecimal::FromULong(std::uint32_t value) {
    FromULong64(value);
}

void CDecimal::FromLong64(std::int64_t value) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    DecimalAccess::Set(*this, magnitude, 0, negative);
}

void CDecimal::FromULong64(std::uint64_t value) {
    DecimalAccess::Set(*this, value, 0, false);
}

void CDecimal::FromLongExp(std::int32_t n, int e) {
    FromLong64Exp(n, e);
}

void CDecimal::FromLong64Exp(std::int64_t n, int e) {
    CDecimal result(n);
    if (e >= -CDecimal::c_maxScale && e <= -1) {
        DecimalAccess::Set(result, DecimalAccess::Magnitude(result), -e, result.IsNegative());
        *this = result;
        return;
    }
    // Other powers go through a double factor, computed by repeated squaring.
    double factor = 1.0;
    double base = 10.0;
    for (unsigned bits = e < 0 ? 0u - static_cast<unsigned>(e) : static_cast<unsigned>(e);
         bits != 0; bits >>= 1) {
        if (bits & 1u) factor *= base;
        base *= base;
    }
    if (e < 0) factor = 1.0 / factor;
    CDecimal multiplier;
    if (!TryFromDouble(factor, multiplier)) ThrowDecimalError(c_szInvalidValue);
    try {
        result *= multiplier;
    } catch (const std::range_error&) {
        ThrowDecimalError(c_szInvalidValue);
    }
    *this = result;
}

void CDecimal::ToBool(bool& out) const {
    out = !IsZero();
}

void CDecimal::ToDouble(double& out) const {
    const u128 m = DecimalAccess::Magnitude(*this);
    double result;
    // Both operands exact: one correctly rounded division.
    if (m < (static_cast<u128>(1) << 53) && m_scale <= 22) {
        static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        result = static_cast<double>(static_cast<std::uint64_t>(m)) / kPow10[m_scale];
        if (IsNegative()) result = -result;
    } else {
        char buf[c_maxTextBytes];
        const std::size_t length = ToChars(buf);
        const auto res = std::from_chars(buf, buf + length, result);
        if (res.ec != std::errc()) ThrowDecimalError("Error converting CDecimal to double");
    }
    out = result;
}

void CDecimal::ToLong(std::int32_t& out) const {
    std::int64_t wide;
    const u128 q = RoundedInteger(*this);
    if (IsNegative() ? q > static_cast<u128>(2147483648u) : q > static_cast<u128>(2147483647)) {
        ThrowDecimalError("Error converting CDecimal to long");
    }
    wide = IsNegative() ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
    out = static_cast<std::int32_t>(wide);
}

void CDecimal::ToULong(std::uint32_t& out) const {
    const u128 q = RoundedInteger(*this);
    if (q > 0xFFFFFFFFu || (IsNegative() && q != 0)) {
        ThrowDecimalError("Error converting CDecimal to unsigned long");
    }
    out = static_cast<std::uint32_t>(q);
}

void CDecimal::ToLong64(std::int64_t& out) const {
    const u128 q = RoundedInteger(*this);
    const u128 limit =
        static_cast<u128>(std::numeric_limits<std::int64_t>::max()) + (IsNegative() ? 1 : 0);
    if (q > limit) ThrowDecimalError("Error converting CDecimal to long64");
    const std::uint64_t bits = static_cast<std::uint64_t>(q);
    out = IsNegative() ? static_cast<std::int64_t>(0 - bits) : static_cast<std::int64_t>(bits);
}

void CDecimal::ToULong64(std::uint64_t& out) const {
    const u128 q = RoundedInteger(*this);
    if (q > std::numeric_limits<std::uint64_t>::max() || (IsNegative() && q != 0)) {
        ThrowDecimalError("Error converting CDecimal to unsigned long64");
    }
    out = static_cast<std::uint64_t>(q);
}

}  // namespace nvldata
