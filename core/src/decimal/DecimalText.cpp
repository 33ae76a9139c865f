// The text and stream forms of CDecimal.

#include <PlexaroCore/Decimal.h>

#include <Brantel/BTLPersist.h>

#include <cstring>

#include "decimal/DecimalMath.h"

namespace nvldata {

namespace {

// More significant digits than any decimal holds (29) plus room for the rounding digits; later
// digits only tell whether something non-zero was dropped.
constexpr int c_maxKeptDigits = 60;
constexpr int c_exponentLimit = 100000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool ParseDecimal(const char* p, const char* end, CDecimal& out) {
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Digits gather in a 64-bit chunk (up to 19 of them) before they join the wide number.
    U256 digits;
    std::uint64_t chunk = 0;
    int chunkDigits = 0;
    const auto flush = [&] {
        if (chunkDigits == 0) return;
        digits.MulSmall(c_pow10_64[chunkDigits]);
        digits.Add(U256(static_cast<u128>(chunk)));
        chunk = 0;
        chunkDigits = 0;
    };
    int kept = 0;             // significant digits held in `digits` and `chunk`
    int fractionDigits = 0;   // digits held that lie after the point
    int droppedIntegers = 0;  // integer digits beyond what is held
    bool sticky = false;      // a dropped digit was not 0
    bool anyDigit = false;
    bool afterPoint = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            if (afterPoint) return false;
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        anyDigit = true;
        const int digit = c - '0';
        if (kept == 0 && digit == 0) {
            if (afterPoint) ++fractionDigits;
            continue;
        }
        if (kept < c_maxKeptDigits) {
            if (chunkDigits == 19) flush();
            chunk = chunk * 10 + static_cast<std::uint64_t>(digit);
            ++chunkDigits;
            ++kept;
            if (afterPoint) ++fractionDigits;
        } else {
            if (digit != 0) sticky = true;
            if (!afterPoint) ++droppedIntegers;
        }
    }
    if (!anyDigit) return false;
    flush();

    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (p == end || *p < '0' || *p > '9') return false;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < c_exponentLimit) exponent = exponent * 10 + (*p - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p != end) return false;

    // value = digits * 10^power
    const int power = exponent + droppedIntegers - fractionDigits;
    if (digits.IsZero()) {
        // Zero keeps the places it was written with, as far as a decimal holds them.
        int scale = power < 0 ? -power : 0;
        if (scale > CDecimal::c_maxScale) scale = CDecimal::c_maxScale;
        DecimalAccess::Set(out, 0, scale, false);
        return true;
    }
    if (power >= 0) {
        if (power > 40 || !digits.MulPow10(power) || !digits.FitsIn96()) return false;
        DecimalAccess::Set(out, digits.Low128(), 0, negative);
        return true;
    }
    const int scale = -power;
    if (scale - kept > CDecimal::c_maxScale + 1) {
        // Below half a unit of the last place: rounds to zero.
        DecimalAccess::Set(out, 0, CDecimal::c_maxScale, false);
        return true;
    }
    u128 magnitude;
    int fitted;
    if (!Fit(digits, scale, sticky, magnitude, fitted)) return false;
    DecimalAccess::Set(out, magnitude, fitted, negative && magnitude != 0);
    return true;
}

}  // namespace

void CDecimal::FromString(const std::string& text, LCID) {
    CDecimal result;
    if (!ParseDecimal(text.data(), text.data() + text.size(), result)) {
        ThrowDecimalError(c_szInvalidString);
    }
    *this = result;
}

void CDecimal::FromString(const char* text, LCID) {
    CDecimal result;
    if (text == nullptr || !ParseDecimal(text, text + std::strlen(text), result)) {
        ThrowDecimalError(c_szInvalidString);
    }
    *this = result;
}

std::size_t CDecimal::ToChars(char* buffer) const {
    // Digits of the magnitude, least significant first: one 128-bit division splits off the
    // low 19 digits, the rest fits in 64 bits.
    char digits[40];
    int count = 0;
    const u128 m = DecimalAccess::Magnitude(*this);
    std::uint64_t high = 0;
    std::uint64_t low = static_cast<std::uint64_t>(m);
    if ((m >> 64) != 0 || low >= c_pow10_64[19]) {
        high = static_cast<std::uint64_t>(m / c_pow10_64[19]);
        low = static_cast<std::uint64_t>(m % c_pow10_64[19]);
    }
    if (high != 0) {
        for (int i = 0; i < 19; ++i, low /= 10) digits[count++] = static_cast<char>('0' + low % 10);
        for (; high != 0; high /= 10) digits[count++] = static_cast<char>('0' + high % 10);
    } else {
        do {
            digits[count++] = static_cast<char>('0' + low % 10);
            low /= 10;
        } while (low != 0);
    }
    const int scale = m_scale;
    while (count <= scale) digits[count++] = '0';  // at least one integer digit

    std::size_t n = 0;
    if (IsNegative() && m != 0) buffer[n++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        if (i == scale - 1) buffer[n++] = '.';
        buffer[n++] = digits[i];
    }
    buffer[n] = '\0';
    return n;
}

void CDecimal::ToString(std::string& out, LCID) const {
    char buf[c_maxTextBytes];
    out.assign(buf, ToChars(buf));
}

void CDecimal::ToBytes(unsigned char (&bytes)[16]) const {
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[2] = m_scale;
    bytes[3] = m_sign;
    // The words are little-endian in the stream form, as in memory (the binary streams check).
    std::memcpy(bytes + 4, &m_hi32, sizeof m_hi32);
    std::memcpy(bytes + 8, &m_lo64, sizeof m_lo64);
}

void CDecimal::FromBytes(const unsigned char (&bytes)[16]) {
    if (bytes[2] > c_maxScale) ThrowDecimalError(c_szInvalidValue);
    std::uint32_t hi = 0;
    std::uint64_t lo = 0;
    std::memcpy(&hi, bytes + 4, sizeof hi);
    std::memcpy(&lo, bytes + 8, sizeof lo);
    m_reserved = 0;
    m_scale = bytes[2];
    m_sign = bytes[3] & c_signNegative;
    m_hi32 = hi;
    m_lo64 = lo;
}

void CDecimal::Stream(btl::IBTLOutStream& out) const {
    unsigned char bytes[16];
    ToBytes(bytes);
    out.WriteBytes(bytes, sizeof bytes);
}

void CDecimal::Stream(btl::IBTLInStream& in) {
    unsigned char bytes[16];
    in.ReadBytes(bytes, sizeof bytes);
    FromBytes(bytes);
}

}  // namespace nvldata
