#include <gtest/gtest.h>

#include <PlexaroCore/Decimal.h>

#include <Brantel/BTLBinaryStreamT.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using nvldata::CDecimal;

namespace {

std::string Text(const CDecimal& d) {
    std::string s;
    d.ToString(s);
    return s;
}

CDecimal Dec(const char* text) {
    return CDecimal(std::string(text));
}

template <class F>
std::string RangeErrorOf(F&& f) {
    try {
        f();
    } catch (const std::range_error& e) {
        return e.what();
    }
    return "(no error)";
}

const char* const kMax = "79228162514264337593543950335";

TEST(Decimal, DefaultIsZeroAndLayoutIsTheStreamForm) {
    CDecimal d;
    EXPECT_TRUE(d.IsZero());
    EXPECT_EQ(Text(d), "0");
    unsigned char bytes[16];
    CDecimal(-123.45).ToBytes(bytes);
    const unsigned char expected[16] = {0, 0, 2, 128, 0, 0, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 16),
              std::vector<unsigned char>(expected, expected + 16));
}

TEST(Decimal, Constructions) {
    EXPECT_EQ(CDecimal(5), CDecimal(5.0));
    CDecimal t;
    t.FromBool(true);
    EXPECT_EQ(Text(t), "-1");
    t.FromBool(false);
    EXPECT_EQ(Text(t), "0");
    EXPECT_EQ(Text(CDecimal(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(Text(CDecimal(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(Text(CDecimal(std::numeric_limits<std::int32_t>::min())), "-2147483648");
    EXPECT_EQ(Text(CDecimal(4294967295u)), "4294967295");
}

TEST(Decimal, PowerOfTenConstructions) {
    const struct {
        std::int64_t n;
        int e;
        const char* text;
        int scale;
    } cases[] = {
        {12345, -2, "123.45", 2}, {12345, 2, "1234500", 0},
        {12345, 0, "12345", 0},   {-7, -28, "-0.0000000000000000000000000007", 28},
        {5, -30, "0", 0},         {1, 28, "10000000000000000000000000000", 0},
        {0, 5, "0", 0},
    };
    for (const auto& c : cases) {
        const CDecimal d(c.n, c.e);
        EXPECT_EQ(Text(d), c.text) << c.n << "e" << c.e;
        EXPECT_EQ(d.GetScale(), c.scale) << c.n << "e" << c.e;
    }
    EXPECT_EQ(RangeErrorOf([] { CDecimal(std::int64_t{1}, 29); }), "Invalid value for CDecimal");
    EXPECT_EQ(RangeErrorOf([] { CDecimal(std::int32_t{1}, 400); }), "Invalid value for CDecimal");
}

TEST(Decimal, DoublesGoThroughFifteenSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {5.0, "5"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789.123456789, "123456789.123457"},
        {1e20, "100000000000000000000"},
        {1.5e-28, "0.0000000000000000000000000002"},
        {1e-30, "0"},
        {7.9e28, "79000000000000000000000000000"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(CDecimal(c.value)), c.text) << c.value;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 8e28, -1e30}) {
        EXPECT_EQ(RangeErrorOf([bad] { CDecimal d(bad); }), "Invalid value for CDecimal") << bad;
    }
}

TEST(Decimal, TextRoundTripsAndRounding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"1.50", "1.50"},
        {"  -12.5 ", "-12.5"},
        {"+.5", "0.5"},
        {"5.", "5"},
        {"007.0100", "7.0100"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"2.50e1", "25.0"},
        {kMax, kMax},
        {"-79228162514264337593543950335", "-79228162514264337593543950335"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        // More than 28 places: rounded half to even.
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002"},
        {"0.000000000000000000000000000250001", "0.0000000000000000000000000003"},
        {"1.23456789012345678901234567895", "1.2345678901234567890123456790"},
        // More than 96 bits of digits: fewer places.
        {"79228162514264337593543950334.5", "79228162514264337593543950334"},
        {"7922816251426433759354395033.45", "7922816251426433759354395033.4"},
        {"1e-40", "0.0000000000000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(Dec(c.in)), c.out) << c.in;
    for (const char* bad : {"abc", "", " ", "1.2.3", "1e", "1e+", "--1", "1,000", "1 2", ".",
                            "79228162514264337593543950336", "1e29", "0x10", "1e5x"}) {
        EXPECT_EQ(RangeErrorOf([bad] { Dec(bad); }), "Invalid string for CDecimal") << bad;
    }
    CDecimal kept(7);
    EXPECT_THROW(kept.FromString("abc"), std::range_error);
    EXPECT_EQ(Text(kept), "7");
    EXPECT_THROW(kept.FromString(static_cast<const char*>(nullptr)), std::range_error);
}

TEST(Decimal, Arithmetic) {
    const struct {
        const char* a;
        char op;
        const char* b;
        const char* result;
    } cases[] = {
        {"1.10", '+', "2", "3.10"},
        {"0.1", '+', "0.2", "0.3"},
        {"1", '-', "1", "0"},
        {"-5", '+', "3.25", "-1.75"},
        {"1", '-', "0.0000000000000000000000000001", "0.9999999999999999999999999999"},
        // The exact sum needs 97 bits: one place is dropped, half to even.
        {"79228162514264337593543950334", '+', "0.5", "79228162514264337593543950334"},
        {"79228162514264337593543950333", '+', "0.5", "79228162514264337593543950334"},
        {"7922816251426433759354395033.4", '+', "0.05", "7922816251426433759354395033.4"},
        {"7922816251426433759354395033.5", '+', "0.05", "7922816251426433759354395034"},
        {"1.10", '*', "2", "2.20"},
        {"-1.5", '*', "-1.5", "2.25"},
        {"0.00000000000001", '*', "0.00000000000001", "0.0000000000000000000000000001"},
        {"0.000000000000005", '*', "0.00000000000001", "0.0000000000000000000000000000"},
        {"0.000000000000015", '*', "0.00000000000001", "0.0000000000000000000000000002"},
        {"3.3333333333333333333333333333", '*', "3", "10.000000000000000000000000000"},
        {"1.1111111111111111111111111111", '*', "3", "3.3333333333333333333333333333"},
        {"10000000000000000", '*', "1000000000000", "10000000000000000000000000000"},
        {"1", '/', "3", "0.3333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666667"},
        {"10", '/', "4", "2.5"},
        {"7", '/', "2", "3.5"},
        {"2.50", '/', "1", "2.50"},
        {"1", '/', "0.5", "2"},
        {"-6", '/', "2", "-3"},
        {"100", '/', "0.0001", "1000000"},
        {"1000000000000000000000000000", '/', "3", "333333333333333333333333333.33"},
        {kMax, '/', "1", kMax},
        {kMax, '/', "-0.1e1", "-79228162514264337593543950335"},
        {"0", '/', "7", "0"},
    };
    for (const auto& c : cases) {
        const CDecimal a = Dec(c.a);
        const CDecimal b = Dec(c.b);
        CDecimal r;
        switch (c.op) {
            case '+':
                r = a + b;
                break;
            case '-':
                r = a - b;
                break;
            case '*':
                r = a * b;
                break;
            default:
                r = a / b;
                break;
        }
        EXPECT_EQ(Text(r), c.result) << c.a << " " << c.op << " " << c.b;
    }
}

TEST(Decimal, ArithmeticFailuresKeepTheValue) {
    const CDecimal max = Dec(kMax);
    EXPECT_EQ(RangeErrorOf([&] { max + CDecimal(1); }), "Invalid value for CDecimal (addition)");
    EXPECT_EQ(RangeErrorOf([&] { CDecimal(-1) * max - max; }),
              " Invalid value for CDecimal (subtraction)");
    EXPECT_EQ(RangeErrorOf([&] { max* CDecimal(2); }),
              "Invalid value for CDecimal (multiplication)");
    EXPECT_EQ(RangeErrorOf([&] { CDecimal(5) / CDecimal(); }),
              "Invalid value for CDecimal (division)");
    EXPECT_EQ(RangeErrorOf([&] { max / Dec("0.5"); }), "Invalid value for CDecimal (division)");
    EXPECT_EQ(RangeErrorOf([] { CDecimal(1).Round(-1); }), "Invalid value for CDecimal (rounding)");
    CDecimal kept = max;
    EXPECT_THROW(kept += CDecimal(1), std::range_error);
    EXPECT_EQ(Text(kept), kMax);
}

TEST(Decimal, RoundNegateAbs) {
    const struct {
        const char* in;
        int places;
        const char* out;
    } cases[] = {
        {"2.345", 2, "2.34"}, {"2.355", 2, "2.36"}, {"2.3451", 2, "2.35"}, {"-2.345", 2, "-2.34"},
        {"1.5", 0, "2"},      {"2.5", 0, "2"},      {"-0.001", 2, "0.00"}, {"1.5", 3, "1.5"},
    };
    for (const auto& c : cases) {
        CDecimal d = Dec(c.in);
        EXPECT_EQ(Text(d.Round(c.places)), c.out) << c.in << " to " << c.places;
    }
    CDecimal n(5);
    EXPECT_EQ(Text(n.Negate()), "-5");
    EXPECT_EQ(Text(n.Abs()), "5");
    CDecimal z;
    EXPECT_EQ(Text(z.Negate()), "0");
    EXPECT_EQ(z, CDecimal());
}

TEST(Decimal, IntegerConversionsRoundHalfToEven) {
    const struct {
        const char* in;
        std::int32_t out;
    } cases[] = {{"2.5", 2},
                 {"3.5", 4},
                 {"-2.5", -2},
                 {"2.51", 3},
                 {"-3.5", -4},
                 {"0.4", 0},
                 {"2147483647.4", 2147483647},
                 {"-2147483648.5", -2147483648}};
    for (const auto& c : cases) {
        std::int32_t v = 99;
        Dec(c.in).ToLong(v);
        EXPECT_EQ(v, c.out) << c.in;
    }
    std::int32_t keep = 99;
    EXPECT_EQ(RangeErrorOf([&] { Dec("2147483647.5").ToLong(keep); }),
              "Error converting CDecimal to long");
    EXPECT_EQ(RangeErrorOf([&] { Dec("-2147483648.51").ToLong(keep); }),
              "Error converting CDecimal to long");
    EXPECT_EQ(keep, 99);
    std::uint32_t u;
    EXPECT_EQ(RangeErrorOf([&] { Dec("-1").ToULong(u); }),
              "Error converting CDecimal to unsigned long");
    EXPECT_EQ(RangeErrorOf([&] { Dec("4294967295.5").ToULong(u); }),
              "Error converting CDecimal to unsigned long");
    std::int64_t l;
    Dec("-9223372036854775808").ToLong64(l);
    EXPECT_EQ(l, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(RangeErrorOf([&] { Dec("9223372036854775807.5").ToLong64(l); }),
              "Error converting CDecimal to long64");
    std::uint64_t ul;
    Dec("18446744073709551615.49").ToULong64(ul);
    EXPECT_EQ(ul, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(RangeErrorOf([&] { Dec("18446744073709551615.5").ToULong64(ul); }),
              "Error converting CDecimal to unsigned long64");
    bool b = false;
    Dec("0.001").ToBool(b);
    EXPECT_TRUE(b);
    Dec("0.000").ToBool(b);
    EXPECT_FALSE(b);
}

TEST(Decimal, ToDoubleIsTheNearestDouble) {
    const struct {
        const char* in;
        double out;
    } cases[] = {{"0.1", 0.1},
                 {"-123.45", -123.45},
                 {kMax, 79228162514264337593543950335.0},
                 {"0.0000000000000000000000000001", 1e-28},
                 {"9007199254740993", 9007199254740992.0},
                 {"1.2345678901234567890123456789", 1.2345678901234567890123456789}};
    for (const auto& c : cases) {
        double d = 0;
        Dec(c.in).ToDouble(d);
        EXPECT_EQ(d, c.out) << c.in;
    }
}

TEST(Decimal, Comparisons) {
    EXPECT_EQ(Dec("1.50"), Dec("1.5"));
    EXPECT_EQ(Dec("-0"), Dec("0.000"));
    EXPECT_LT(Dec("-1"), Dec("0"));
    EXPECT_LT(Dec("-2"), Dec("-1.5"));
    EXPECT_GT(Dec("0.0000000000000000000000000001"), CDecimal());
    EXPECT_LT(Dec("1"), Dec("1.0000000000000000000000000001"));
    EXPECT_LT(Dec("7922816251426433759354395033.5"), Dec(kMax));

    const CDecimal five(5);
    EXPECT_FALSE(5.0 < five);
    EXPECT_FALSE(5.0 > five);
    EXPECT_FALSE(five < 5.0);
    EXPECT_FALSE(five > 5.0);
    EXPECT_TRUE(5.0 <= five && 5.0 >= five && five <= 5.0 && five >= 5.0);
    EXPECT_TRUE(5.0 == five && five == 5.0);
    EXPECT_TRUE(4.5 < five);
    EXPECT_TRUE(five > 4.5);
    EXPECT_TRUE(Dec("0.1") == 0.1);
    EXPECT_TRUE(Dec(kMax) < 1e30);
    EXPECT_TRUE(Dec(kMax) > -1e30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(five < nan || five > nan || five <= nan || five >= nan || five == nan);
    EXPECT_TRUE(five != nan);
    EXPECT_FALSE(nan < five || nan >= five);
}

TEST(Decimal, StreamsItsSixteenBytes) {
    using Out = btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer>;
    using In = btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer>;
    Out out;
    Dec("-1.5").Stream(out);
    const std::vector<unsigned char> bytes = out.CopyBuffer();
    const std::vector<unsigned char> expected = {0, 0, 1, 128, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    // The reserved bytes are ignored, only the sign bit is kept.
    const std::vector<unsigned char> in = {0xAA, 0xBB, 3, 0x81, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    In reader(in.data(), in.data() + in.size());
    CDecimal d;
    d.Stream(reader);
    EXPECT_EQ(Text(d), "-18446744073709551.616");

    const std::vector<unsigned char> badScale = {0, 0, 29, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    In badReader(badScale.data(), badScale.data() + badScale.size());
    CDecimal kept(3);
    EXPECT_EQ(RangeErrorOf([&] { kept.Stream(badReader); }), "Invalid value for CDecimal");
    EXPECT_EQ(Text(kept), "3");
}

}  // namespace

namespace {

// Exact sums and products of small decimals against 128-bit integer arithmetic.
TEST(Decimal, SmallOperandsAreExact) {
    std::uint64_t x = 88172645463325252ull;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t ma = static_cast<std::int64_t>(next() % (1ull << 40)) - (1ll << 39);
        const std::int64_t mb = static_cast<std::int64_t>(next() % (1ull << 40)) - (1ll << 39);
        const int sa = static_cast<int>(next() % 7);
        const int sb = static_cast<int>(next() % 7);
        const CDecimal a(ma, -sa);
        const CDecimal b(mb, -sb);
        const int s = sa > sb ? sa : sb;
        __int128 pa = ma, pb = mb;
        for (int k = sa; k < s; ++k) pa *= 10;
        for (int k = sb; k < s; ++k) pb *= 10;
        const auto expect = [](__int128 m, int scale) {
            const bool negative = m < 0;
            unsigned __int128 u = negative ? -static_cast<unsigned __int128>(m) : m;
            std::string digits;
            do {
                digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
                u /= 10;
            } while (u != 0);
            while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
            if (scale > 0) digits.insert(digits.end() - scale, '.');
            return (negative ? "-" : "") + digits;
        };
        const __int128 sum = pa + pb;
        EXPECT_EQ(Text(a + b), sum == 0 ? expect(0, s) : expect(sum, s));
        const __int128 product = static_cast<__int128>(ma) * mb;
        EXPECT_EQ(Text(a * b), expect(product, sa + sb)) << Text(a) << " * " << Text(b);
        // The quotient times the divisor gives the dividend back within half a unit of the
        // quotient's last place.
        if (mb != 0) {
            const CDecimal q = a / b;
            const CDecimal back = q * b;
            CDecimal error = back - a;
            error.Abs();
            CDecimal bound = CDecimal(std::int64_t{1}, -static_cast<int>(q.GetScale())) * b;
            bound.Abs();
            EXPECT_LE(error, bound) << Text(a) << " / " << Text(b) << " = " << Text(q);
        }
    }
}

}  // namespace
