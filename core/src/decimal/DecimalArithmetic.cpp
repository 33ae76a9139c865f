// Arithmetic, rounding and comparison of CDecimal.

#include <PlexaroCore/Decimal.h>

#include <cmath>

#include "decimal/DecimalMath.h"

namespace nvldata {

namespace {

// Stores magnitude/scale, rescaling when it does not fit; false on overflow.
bool StoreFitted(CDecimal& d, const U256& magnitude, int scale, bool negative) {
    u128 m;
    int s;
    if (!Fit(magnitude, scale, false, m, s)) return false;
    DecimalAccess::Set(d, m, s, negative && m != 0);
    return true;
}

bool AddImpl(CDecimal& a, const CDecimal& b, bool subtract) {
    const bool negA = a.IsNegative();
    const bool negB = b.IsNegative() != subtract;
    const u128 ma = DecimalAccess::Magnitude(a);
    const u128 mb = DecimalAccess::Magnitude(b);
    const int sa = a.GetScale();
    const int sb = b.GetScale();
    const int scale = sa > sb ? sa : sb;
    const int shift = sa > sb ? sa - sb : sb - sa;

    if (shift <= 9) {
        // Aligned operands stay below 2^126 and their sum below 2^127.
        const u128 xa = sa < sb ? ma * c_pow10_64[shift] : ma;
        const u128 xb = sb < sa ? mb * c_pow10_64[shift] : mb;
        u128 r;
        bool negative;
        if (negA == negB) {
            r = xa + xb;
            negative = negA;
        } else if (xa >= xb) {
            r = xa - xb;
            negative = negA;
        } else {
            r = xb - xa;
            negative = negB;
        }
        if (r <= c_max96) {
            DecimalAccess::Set(a, r, scale, negative && r != 0);
            return true;
        }
        return StoreFitted(a, U256(r), scale, negative);
    }

    U256 xa(ma);
    U256 xb(mb);
    if (sa < sb) {
        xa.MulPow10(shift);
    } else {
        xb.MulPow10(shift);
    }
    bool negative;
    if (negA == negB) {
        xa.Add(xb);
        negative = negA;
    } else if (xa.Compare(xb) >= 0) {
        xa.Sub(xb);
        negative = negA;
    } else {
        xb.Sub(xa);
        xa = xb;
        negative = negB;
    }
    return StoreFitted(a, xa, scale, negative);
}

bool MulImpl(CDecimal& a, const CDecimal& b) {
    const bool negative = a.IsNegative() != b.IsNegative();
    const u128 ma = DecimalAccess::Magnitude(a);
    const u128 mb = DecimalAccess::Magnitude(b);
    const int scale = a.GetScale() + b.GetScale();
    if ((ma >> 64) == 0 && (mb >> 64) == 0) {
        const u128 p =
            static_cast<u128>(static_cast<std::uint64_t>(ma)) * static_cast<std::uint64_t>(mb);
        if (p <= c_max96 && scale <= CDecimal::c_maxScale) {
            DecimalAccess::Set(a, p, scale, negative && p != 0);
            return true;
        }
        return StoreFitted(a, U256(p), scale, negative);
    }
    return StoreFitted(a, Mul128(ma, mb), scale, negative);
}

bool DivImpl(CDecimal& a, const CDecimal& b) {
    const u128 mb = DecimalAccess::Magnitude(b);
    if (mb == 0) return false;
    const u128 ma = DecimalAccess::Magnitude(a);
    const bool negative = a.IsNegative() != b.IsNegative();
    const int preferred = a.GetScale() - b.GetScale();
    if (ma == 0) {
        DecimalAccess::Set(a, 0, preferred > 0 ? preferred : 0, false);
        return true;
    }

    // Long division, up to nine digits a step: the remainder stays below the divisor (< 2^96),
    // so remainder * 10^9 stays below 2^126. q / 10^scale is the quotient so far.
    u128 q = ma / mb;
    u128 r = ma % mb;
    int scale = preferred;
    while ((r != 0 || scale < 0) && scale < CDecimal::c_maxScale) {
        int k = CDecimal::c_maxScale - scale;
        if (k > 9) k = 9;
        bool stepped = false;
        for (; k > 0; --k) {
            const u128 t = r * c_pow10_64[k];
            const u128 next = q * c_pow10_64[k] + t / mb;
            if (next <= c_max96) {
                q = next;
                r = t % mb;
                scale += k;
                stepped = true;
                break;
            }
        }
        if (!stepped) break;
    }
    if (scale < 0) return false;  // the integer quotient needs more than 96 bits

    if (r != 0) {
        const u128 twice = r << 1;
        if (twice > mb || (twice == mb && (q & 1) != 0)) ++q;
        if (q > c_max96) return StoreFitted(a, U256(q), scale, negative);
    } else {
        // Exact: no more places than the quotient needs, but not below the preferred scale.
        const int floor = preferred > 0 ? preferred : 0;
        if ((q >> 64) == 0) {
            std::uint64_t small = static_cast<std::uint64_t>(q);
            while (scale > floor && small % 10 == 0) {
                small /= 10;
                --scale;
            }
            q = small;
        } else {
            while (scale > floor && q % 10 == 0) {
                q /= 10;
                --scale;
            }
        }
    }
    DecimalAccess::Set(a, q, scale, negative);
    return true;
}

int CompareMagnitudes(const CDecimal& a, const CDecimal& b) {
    const u128 ma = DecimalAccess::Magnitude(a);
    const u128 mb = DecimalAccess::Magnitude(b);
    const int sa = a.GetScale();
    const int sb = b.GetScale();
    if (sa == sb) return ma < mb ? -1 : (ma > mb ? 1 : 0);
    U256 xa(ma);
    U256 xb(mb);
    if (sa < sb) {
        xa.MulPow10(sb - sa);
    } else {
        xb.MulPow10(sa - sb);
    }
    return xa.Compare(xb);
}

}  // namespace

CDecimal& CDecimal::operator+=(const CDecimal& other) {
    CDecimal result = *this;
    if (!AddImpl(result, other, false)) ThrowDecimalError("Invalid value for CDecimal (addition)");
    return *this = result;
}

CDecimal& CDecimal::operator-=(const CDecimal& other) {
    CDecimal result = *this;
    if (!AddImpl(result, other, true)) {
        ThrowDecimalError(" Invalid value for CDecimal (subtraction)");
    }
    return *this = result;
}

CDecimal& CDecimal::operator*=(const CDecimal& other) {
    CDecimal result = *this;
    if (!MulImpl(result, other)) ThrowDecimalError("Invalid value for CDecimal (multiplication)");
    return *this = result;
}

CDecimal& CDecimal::operator/=(const CDecimal& other) {
    CDecimal result = *this;
    if (!DivImpl(result, other)) ThrowDecimalError("Invalid value for CDecimal (division)");
    return *this = result;
}

CDecimal& CDecimal::Round(int places) {
    if (places < 0) ThrowDecimalError("Invalid value for CDecimal (rounding)");
    if (places >= m_scale) return *this;
    const U256 r = DivPow10Rounded(U256(DecimalAccess::Magnitude(*this)), m_scale - places);
    const u128 m = r.Low128();
    DecimalAccess::Set(*this, m, places, IsNegative() && m != 0);
    return *this;
}

CDecimal& CDecimal::Negate() {
    m_sign ^= c_signNegative;
    return *this;
}

CDecimal& CDecimal::Abs() {
    m_sign = 0;
    return *this;
}

int CDecimal::Compare(const CDecimal& other) const {
    const bool zeroA = IsZero();
    const bool zeroB = other.IsZero();
    if (zeroA && zeroB) return 0;
    if (zeroA) return other.IsNegative() ? 1 : -1;
    if (zeroB) return IsNegative() ? -1 : 1;
    if (IsNegative() != other.IsNegative()) return IsNegative() ? -1 : 1;
    const int c = CompareMagnitudes(*this, other);
    return IsNegative() ? -c : c;
}

int CDecimal::Compare(double other) const {
    if (std::isnan(other)) return 2;
    CDecimal d;
    if (!DecimalFromDouble(other, d)) return other > 0 ? -1 : 1;  // beyond the range
    return Compare(d);
}

CDecimal operator+(const CDecimal& a, const CDecimal& b) {
    CDecimal r = a;
    return r += b;
}

CDecimal operator-(const CDecimal& a, const CDecimal& b) {
    CDecimal r = a;
    return r -= b;
}

CDecimal operator*(const CDecimal& a, const CDecimal& b) {
    CDecimal r = a;
    return r *= b;
}

CDecimal operator/(const CDecimal& a, const CDecimal& b) {
    CDecimal r = a;
    return r /= b;
}

}  // namespace nvldata
