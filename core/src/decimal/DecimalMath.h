#pragma once

// Wide unsigned integers and the rescaling rule behind CDecimal's arithmetic.
//
// Every operation forms its exact result as an unsigned integer of up to 256 bits at some
// scale, and Fit() then brings it into 96 bits and at most 28 places by dropping the fewest
// low digits, rounding half to even.

#include <PlexaroCore/Decimal.h>

#include <cstdint>

namespace nvldata {

using u128 = unsigned __int128;

inline constexpr u128 c_max96 = (static_cast<u128>(1) << 96) - 1;

// 10^0 .. 10^19 fit in 64 bits.
inline constexpr std::uint64_t c_pow10_64[20] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};

// 10^n for n up to 38 (the largest power of ten below 2^128).
constexpr u128 Pow10(int n) {
    u128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// A 256-bit unsigned integer, four 64-bit limbs, least significant first.
struct U256 {
    std::uint64_t limb[4] = {0, 0, 0, 0};

    U256() = default;
    explicit U256(u128 v) {
        limb[0] = static_cast<std::uint64_t>(v);
        limb[1] = static_cast<std::uint64_t>(v >> 64);
    }

    bool IsZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    bool FitsIn128() const { return (limb[2] | limb[3]) == 0; }
    bool FitsIn96() const { return FitsIn128() && (limb[1] >> 32) == 0; }
    u128 Low128() const { return (static_cast<u128>(limb[1]) << 64) | limb[0]; }

    // Multiplies by m; returns false when the product needs more than 256 bits.
    bool MulSmall(std::uint64_t m) {
        std::uint64_t carry = 0;
        for (auto& l : limb) {
            const u128 p = static_cast<u128>(l) * m + carry;
            l = static_cast<std::uint64_t>(p);
            carry = static_cast<std::uint64_t>(p >> 64);
        }
        return carry == 0;
    }

    // Multiplies by 10^n; false on overflow of 256 bits.
    bool MulPow10(int n) {
        while (n > 0) {
            const int step = n > 19 ? 19 : n;
            if (!MulSmall(c_pow10_64[step])) return false;
            n -= step;
        }
        return true;
    }

    // Divides by d (not 0); returns the remainder.
    std::uint64_t DivSmall(std::uint64_t d) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 cur = (rem << 64) | limb[i];
            limb[i] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint64_t>(rem);
    }

    // Adds v; false on overflow of 256 bits.
    bool Add(const U256& v) {
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 s = static_cast<u128>(limb[i]) + v.limb[i] + carry;
            limb[i] = static_cast<std::uint64_t>(s);
            carry = static_cast<std::uint64_t>(s >> 64);
        }
        return carry == 0;
    }

    // Subtracts v, which must not be greater.
    void Sub(const U256& v) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 d = static_cast<u128>(limb[i]) - v.limb[i] - borrow;
            limb[i] = static_cast<std::uint64_t>(d);
            borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
        }
    }

    int Compare(const U256& v) const {
        for (int i = 3; i >= 0; --i) {
            if (limb[i] != v.limb[i]) return limb[i] < v.limb[i] ? -1 : 1;
        }
        return 0;
    }

    bool IsOdd() const { return (limb[0] & 1) != 0; }

    int BitLength() const {
        for (int i = 3; i >= 0; --i) {
            if (limb[i] != 0) return i * 64 + 64 - __builtin_clzll(limb[i]);
        }
        return 0;
    }
};

// The full product of two 128-bit numbers.
U256 Mul128(u128 a, u128 b);

// Divides v by 10^n (n >= 1) and rounds the quotient half to even; `sticky` says that digits
// below v (already dropped) were not all zero, which turns an exact half into more than half.
U256 DivPow10Rounded(U256 v, int n, bool sticky = false);

// Brings the exact result (magnitude at scale) into a decimal's limits: at most 28 places and
// 96 bits, dropping the fewest digits and rounding half to even. `sticky` as above. Returns
// false when even scale 0 does not fit.
bool Fit(const U256& magnitude, int scale, bool sticky, u128& outMagnitude, int& outScale);

// Member access for the implementation files.
struct DecimalAccess {
    static u128 Magnitude(const CDecimal& d) {
        return (static_cast<u128>(d.m_hi32) << 64) | d.m_lo64;
    }
    static void Set(CDecimal& d, u128 magnitude, int scale, bool negative) {
        d.m_reserved = 0;
        d.m_hi32 = static_cast<std::uint32_t>(magnitude >> 64);
        d.m_lo64 = static_cast<std::uint64_t>(magnitude);
        d.m_scale = static_cast<std::uint8_t>(scale);
        d.m_sign = negative ? CDecimal::c_signNegative : 0;
    }
    static void SetSign(CDecimal& d, bool negative) {
        d.m_sign = negative ? CDecimal::c_signNegative : 0;
    }
};

// The double through its 15 significant digits; false when it is not finite or out of range.
bool DecimalFromDouble(double value, CDecimal& out);

[[noreturn]] void ThrowDecimalError(const char* message);

inline constexpr const char* c_szInvalidValue = "Invalid value for CDecimal";
inline constexpr const char* c_szInvalidString = "Invalid string for CDecimal";

}  // namespace nvldata
