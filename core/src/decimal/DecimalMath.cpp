#include "decimal/DecimalMath.h"

#include <stdexcept>

namespace nvldata {

U256 Mul128(u128 a, u128 b) {
    const std::uint64_t a0 = static_cast<std::uint64_t>(a),
                        a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b),
                        b1 = static_cast<std::uint64_t>(b >> 64);
    U256 r;
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    r.limb[0] = static_cast<std::uint64_t>(p00);
    // Middle column: three 64-bit parts, carries into the upper limbs.
    const u128 mid =
        (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    r.limb[1] = static_cast<std::uint64_t>(mid);
    const u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<std::uint64_t>(p11);
    r.limb[2] = static_cast<std::uint64_t>(high);
    r.limb[3] = static_cast<std::uint64_t>((high >> 64) + (p11 >> 64));
    return r;
}

U256 DivPow10Rounded(U256 v, int n, bool sticky) {
    while (n > 1) {
        const int step = n - 1 > 19 ? 19 : n - 1;
        if (v.DivSmall(c_pow10_64[step]) != 0) sticky = true;
        n -= step;
    }
    const std::uint64_t digit = v.DivSmall(10);
    if (digit > 5 || (digit == 5 && (sticky || v.IsOdd()))) v.Add(U256(static_cast<u128>(1)));
    return v;
}

bool Fit(const U256& magnitude, int scale, bool sticky, u128& outMagnitude, int& outScale) {
    int drop = scale > CDecimal::c_maxScale ? scale - CDecimal::c_maxScale : 0;
    if (drop == 0 && magnitude.FitsIn96()) {
        outMagnitude = magnitude.Low128();
        outScale = scale;
        return true;
    }
    // A lower bound of the digits to drop so that the rest fits in 96 bits: the magnitude is
    // at least 2^(bits-1), and log10(2) is just above 0.30103.
    const int bits = magnitude.BitLength();
    if (bits > 97) {
        const int atLeast = static_cast<int>((static_cast<long long>(bits - 97) * 30103) / 100000);
        if (atLeast > drop) drop = atLeast;
    }
    for (;; ++drop) {
        if (drop > scale) return false;
        const U256 r = drop > 0 ? DivPow10Rounded(magnitude, drop, sticky) : magnitude;
        if (r.FitsIn96()) {
            outMagnitude = r.Low128();
            outScale = scale - drop;
            return true;
        }
    }
}

void ThrowDecimalError(const char* message) {
    throw std::range_error(message);
}

}  // namespace nvldata
