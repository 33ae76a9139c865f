#pragma once

// nvldata::CDecimal: the exact decimal number of the data model.
//
// A decimal is a 96-bit unsigned integer, a sign and a scale (the number of decimal places,
// 0 to 28): value = (-1)^sign * integer / 10^scale. Magnitudes reach
// 79228162514264337593543950335. The object is exactly the 16-byte stream form, little-endian:
//
//   offset 0  2 bytes  reserved, written as 0 and ignored when read
//   offset 2  1 byte   scale (places)
//   offset 3  1 byte   sign: 0 positive, 128 negative
//   offset 4  4 bytes  bits 64..95 of the integer
//   offset 8  8 bytes  bits 0..63 of the integer
//
// Rules of the arithmetic:
//  - a result that needs more than 96 bits or more than 28 places is rescaled, dropping the
//    fewest digits needed and rounding half to even; when even scale 0 does not fit, the
//    operation fails;
//  - addition and subtraction keep the larger scale of the operands, multiplication the sum of
//    the scales (then rescaled as above);
//  - division gives the exact quotient when one exists within the limits (at the scale of the
//    dividend less that of the divisor, or the fewest places that hold it), otherwise as many
//    places as fit, at most 28, rounded half to even;
//  - conversions to integers round half to even and fail outside the target's range;
//  - a double converts through its 15 significant digits, so 0.1 gives exactly 0.1;
//  - text uses "." as the decimal point and no digit grouping.
//
// Every failure throws std::range_error with the fixed message of the operation (see each
// declaration). A decimal is a plain value: no shared state, no allocation except in the text
// operations.

#include <cstdint>
#include <string>

namespace btl {
class IBTLOutStream;
class IBTLInStream;
}  // namespace btl

namespace nvldata {

class CDecimal {
public:
    // The locale identifier of the text operations; "." is the point for every locale.
    using LCID = std::uint32_t;
    static constexpr LCID c_lcidDefault = 0x0800;
    static constexpr std::uint8_t c_signNegative = 0x80;
    static constexpr std::uint8_t c_maxScale = 28;

    // Zero.
    CDecimal() = default;
    // Exact. Never fail.
    CDecimal(std::int32_t value) { FromLong(value); }
    CDecimal(std::uint32_t value) { FromULong(value); }
    CDecimal(std::int64_t value) { FromLong64(value); }
    CDecimal(std::uint64_t value) { FromULong64(value); }
    CDecimal(long long value) { FromLong64(static_cast<std::int64_t>(value)); }
    CDecimal(unsigned long long value) { FromULong64(static_cast<std::uint64_t>(value)); }
    // Through 15 significant digits; "Invalid value for CDecimal" for a NaN, an infinity or a
    // magnitude beyond the range.
    CDecimal(double value) { FromDouble(value); }
    // n times 10 to the power e; "Invalid value for CDecimal" when out of range.
    CDecimal(std::int32_t n, int e) { FromLongExp(n, e); }
    CDecimal(std::int64_t n, int e) { FromLong64Exp(n, e); }
    // As FromString.
    explicit CDecimal(const std::string& text) { FromString(text); }
    explicit CDecimal(const char* text) { FromString(text); }
    // A Boolean must go through FromBool (true is -1), never through the integer constructors.
    CDecimal(bool) = delete;

    // Conversions in; each replaces the value. FromBool gives -1 for true and 0 for false.
    void FromBool(bool value);
    void FromDouble(double value);
    void FromLong(std::int32_t value);
    void FromULong(std::uint32_t value);
    void FromLong64(std::int64_t value);
    void FromULong64(std::uint64_t value);
    void FromLongExp(std::int32_t n, int e);
    void FromLong64Exp(std::int64_t n, int e);
    // Reads: optional blanks, an optional sign, digits with at most one ".", an optional
    // exponent ("e" or "E", optionally signed), optional blanks. The scale is the number of
    // digits after the point (less the exponent); digits beyond 28 places, or beyond 96 bits,
    // are rounded half to even. Throws "Invalid string for CDecimal" for any other text or a
    // number beyond the range; the value is then unchanged.
    void FromString(const std::string& text, LCID lcid = c_lcidDefault);
    void FromString(const char* text, LCID lcid = c_lcidDefault);

    // Conversions out; the result goes to the argument, which is unchanged on failure.
    void ToBool(bool& out) const;  // never fails
    void ToDouble(double& out) const;
    void ToLong(std::int32_t& out) const;      // "Error converting CDecimal to long"
    void ToULong(std::uint32_t& out) const;    // "Error converting CDecimal to unsigned long"
    void ToLong64(std::int64_t& out) const;    // "Error converting CDecimal to long64"
    void ToULong64(std::uint64_t& out) const;  // "... to unsigned long64"
    // An optional "-", the integer digits (at least one) and, for a scale above 0, "." and
    // exactly scale digits. Zero is never signed.
    void ToString(std::string& out, LCID lcid = c_lcidDefault) const;
    // The same text into a buffer of at least c_maxTextBytes bytes, terminated; returns the
    // length. Never allocates.
    static constexpr std::size_t c_maxTextBytes = 32;
    std::size_t ToChars(char* buffer) const;

    // Arithmetic in place; on failure the value is unchanged and std::range_error carries
    // "Invalid value for CDecimal (addition)", " Invalid value for CDecimal (subtraction)",
    // "... (multiplication)", "... (division)" (a zero divisor included), "... (rounding)"
    // (a negative number of places).
    CDecimal& operator+=(const CDecimal& other);
    CDecimal& operator-=(const CDecimal& other);
    CDecimal& operator*=(const CDecimal& other);
    CDecimal& operator/=(const CDecimal& other);
    // Rounds half to even to at most `places` places; a value with fewer places is unchanged.
    CDecimal& Round(int places);
    CDecimal& Negate();
    CDecimal& Abs();

    // The three-way comparison behind the operators: -1, 0 or 1. Zeros of every scale and
    // sign are equal. Against a double, the double is taken through its 15 significant digits;
    // a double beyond the range is greater (or less) than every decimal, and a NaN compares
    // as unordered (2), which makes every operator but != false.
    int Compare(const CDecimal& other) const;
    int Compare(double other) const;

    // Layout access.
    std::uint8_t GetScale() const { return m_scale; }
    bool IsNegative() const { return (m_sign & c_signNegative) != 0; }
    bool IsZero() const { return m_hi32 == 0 && m_lo64 == 0; }
    std::uint32_t GetHi32() const { return m_hi32; }
    std::uint64_t GetLo64() const { return m_lo64; }

    // The 16-byte stream form. Reading rejects a scale above 28 with
    // "Invalid value for CDecimal" (the value is then unchanged) and keeps only the sign bit.
    void Stream(btl::IBTLOutStream& out) const;
    void Stream(btl::IBTLInStream& in);
    void ToBytes(unsigned char (&bytes)[16]) const;
    void FromBytes(const unsigned char (&bytes)[16]);

private:
    friend struct DecimalAccess;

    std::uint16_t m_reserved = 0;
    std::uint8_t m_scale = 0;
    std::uint8_t m_sign = 0;
    std::uint32_t m_hi32 = 0;
    std::uint64_t m_lo64 = 0;
};

static_assert(sizeof(CDecimal) == 16, "a decimal is its 16-byte stream form");

CDecimal operator+(const CDecimal& a, const CDecimal& b);
CDecimal operator-(const CDecimal& a, const CDecimal& b);
CDecimal operator*(const CDecimal& a, const CDecimal& b);
CDecimal operator/(const CDecimal& a, const CDecimal& b);

inline bool operator==(const CDecimal& a, const CDecimal& b) {
    return a.Compare(b) == 0;
}
inline bool operator!=(const CDecimal& a, const CDecimal& b) {
    return a.Compare(b) != 0;
}
inline bool operator<(const CDecimal& a, const CDecimal& b) {
    return a.Compare(b) == -1;
}
inline bool operator>(const CDecimal& a, const CDecimal& b) {
    return a.Compare(b) == 1;
}
inline bool operator<=(const CDecimal& a, const CDecimal& b) {
    const int c = a.Compare(b);
    return c == -1 || c == 0;
}
inline bool operator>=(const CDecimal& a, const CDecimal& b) {
    const int c = a.Compare(b);
    return c == 1 || c == 0;
}

inline bool operator==(const CDecimal& a, double b) {
    return a.Compare(b) == 0;
}
inline bool operator!=(const CDecimal& a, double b) {
    return a.Compare(b) != 0;
}
inline bool operator<(const CDecimal& a, double b) {
    return a.Compare(b) == -1;
}
inline bool operator>(const CDecimal& a, double b) {
    return a.Compare(b) == 1;
}
inline bool operator<=(const CDecimal& a, double b) {
    const int c = a.Compare(b);
    return c == -1 || c == 0;
}
inline bool operator>=(const CDecimal& a, double b) {
    const int c = a.Compare(b);
    return c == 1 || c == 0;
}

// A double on the left mirrors the decimal-left comparison.
inline bool operator==(double a, const CDecimal& b) {
    return b == a;
}
inline bool operator!=(double a, const CDecimal& b) {
    return b != a;
}
inline bool operator<(double a, const CDecimal& b) {
    return b > a;
}
inline bool operator>(double a, const CDecimal& b) {
    return b < a;
}
inline bool operator<=(double a, const CDecimal& b) {
    return b >= a;
}
inline bool operator>=(double a, const CDecimal& b) {
    return b <= a;
}

}  // namespace nvldata
