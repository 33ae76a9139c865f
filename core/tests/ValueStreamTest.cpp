#include <gtest/gtest.h>

#include <PlexaroCore/ValueExceptions.h>

#include <Brantel/BTLBinaryStream.h>

#include <string>

#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CValue;
using valuetest::ByteVector;
using valuetest::Golden;

namespace {

constexpr std::int64_t kStamp = 1700000000;

struct StreamCase {
    const char* name;
    ByteVector golden;
    CValue::EType type;
    std::string rawText;
};

// Every kind: read the golden bytes, check the value, write it back to the same bytes.
TEST(ValueStream, EveryKindBothWays) {
    const std::string wide = "\xe4\xb8\x80";
    const StreamCase cases[] = {
        {"null", Golden().I32(0).I64(kStamp).U8(0).Bytes(), CValue::type_Null, ""},
        {"unpopulated", Golden().I32(9).I64(kStamp).U8(0).Bytes(), CValue::type_Unpopulated, ""},
        {"ascii string", Golden().I32(1).I64(kStamp).Text("abc").I32(1).U8(0).U8(0).Bytes(),
         CValue::type_String, "abc"},
        {"utf-8 string with its qutex",
         Golden()
             .I32(1)
             .I64(kStamp)
             .Text(wide)
             .I32(5)
             .U8(1)
             .Text(valuetest::Utf8Escape() + wide)
             .U8(0)
             .Bytes(),
         CValue::type_String, wide},
        {"qutex only", Golden().I32(1).I64(kStamp).Text("").I32(0).U8(1).Text("xyz").U8(0).Bytes(),
         CValue::type_String, "xyz"},
        {"bool", Golden().I32(2).I64(kStamp).U8(1).U8(0).Bytes(), CValue::type_Bool, "true"},
        {"long", Golden().I32(3).I64(kStamp).I32(-2).U8(0).Bytes(), CValue::type_Long, "-2"},
        {"decimal",
         Golden().I32(4).I64(kStamp).U8(0).U8(0).U8(2).U8(128).I32(0).I64(12345).U8(0).Bytes(),
         CValue::type_Decimal, "-123.45"},
        {"double", Golden().I32(5).I64(kStamp).F64(2.5).U8(0).Bytes(), CValue::type_Double, "2.5"},
        {"date-time",
         Golden().I32(6).I64(kStamp).Text("2024-Jan-05 14:03:07.250000 UTC").U8(0).Bytes(),
         CValue::type_DateTime, "2024-Jan-05 14:03:07.250000 UTC"},
        {"date", Golden().I32(7).I64(kStamp).Text("2024-Jan-05").U8(0).Bytes(), CValue::type_Date,
         "2024-Jan-05"},
        {"time", Golden().I32(8).I64(kStamp).Text("-01:30:00.000500").U8(0).Bytes(),
         CValue::type_Time, "-01:30:00.000500"},
        {"bytes", Golden().I32(10).I64(kStamp).I64(2).U8(0).U8(171).U8(0).Bytes(),
         CValue::type_Bytes, "00 ab"},
        {"post user", Golden().I32(3).I64(kStamp).I32(7).U8(1).I32(1).I32(2).Bytes(),
         CValue::type_Long, "7"},
    };
    for (const auto& c : cases) {
        CValue v("previous", CValue::orh_ASCII);
        v.GetRawQUTEXString();
        v.SetPostUser(9, 9);
        valuetest::Decode(c.golden, v);
        EXPECT_EQ(v.GetType(), c.type) << c.name;
        EXPECT_EQ(v.GetTimestamp(), kStamp) << c.name;
        // Written before the text is read: reading a string's text may derive its plain form.
        EXPECT_EQ(valuetest::Encode(v), c.golden) << c.name;
        EXPECT_EQ(v.GetRawString(), c.rawText) << c.name;
    }
}

TEST(ValueStream, ValuesReadBackEqual) {
    CValue values[] = {
        CValue("h\xc3\xa9", CValue::orh_Unicode),
        CValue(CDecimal(std::string("-79228162514264337593543950335"))),
        CValue(boost::gregorian::date(2024, 2, 29)),
        CValue(boost::gregorian::date(boost::date_time::not_a_date_time)),
        CValue(boost::gregorian::date(boost::date_time::neg_infin)),
        CValue(boost::posix_time::time_duration(100, 0, 0)),
        CValue(boost::posix_time::time_duration(boost::date_time::not_a_date_time)),
        CValue(boost::posix_time::time_duration(boost::date_time::pos_infin)),
        CValue(CValue::DateTime(boost::date_time::not_a_date_time)),
        CValue(CValue::DateTime(boost::posix_time::ptime(boost::gregorian::date(2024, 7, 1),
                                                         boost::posix_time::hours(12)),
                                nullptr)),
        CValue(0.1),
    };
    for (auto& original : values) {
        original.SetPostUser(1, 2);
        CValue copy;
        valuetest::Decode(valuetest::Encode(original), copy);
        EXPECT_TRUE(copy == original) << original.GetRawString();
        EXPECT_EQ(copy.GetTimestamp(), original.GetTimestamp());
    }
    // A string that held a QUTEX text holds none after reading one without.
    CValue qutex;
    qutex.SetQUTEXString("abc");
    EXPECT_TRUE(qutex.HasQUTEX());
    valuetest::Decode(valuetest::Encode(CValue("abc", CValue::orh_ASCII)), qutex);
    EXPECT_FALSE(qutex.HasQUTEX());

    // A string streamed with only its QUTEX text reads back equal.
    CValue onlyQutex;
    onlyQutex.SetQUTEXString("abc");
    CValue read;
    valuetest::Decode(valuetest::Encode(onlyQutex), read);
    EXPECT_TRUE(read == onlyQutex);
}

TEST(ValueStream, BadInputFailsCleanly) {
    CValue v;
    // Cut short.
    EXPECT_THROW(valuetest::Decode(Golden().I32(3).I64(1).I32(5).Bytes(), v),
                 btl::BTLBufferUnderrunException);
    EXPECT_THROW(valuetest::Decode(Golden().I32(1).I64(1).I32(1000).Raw("ab").Bytes(), v),
                 btl::BTLBufferUnderrunException);
    // A byte count far beyond the bytes present allocates nothing.
    EXPECT_THROW(valuetest::Decode(Golden().I32(10).I64(1).I64(1ll << 40).U8(1).Bytes(), v),
                 btl::BTLBufferUnderrunException);
    // Unknown type, unknown encoding, scale beyond 28.
    EXPECT_THROW(valuetest::Decode(Golden().I32(11).I64(1).U8(0).Bytes(), v),
                 nvldata::CDataModelValueException);
    EXPECT_THROW(valuetest::Decode(Golden().I32(1).I64(1).Text("a").I32(6).U8(0).U8(0).Bytes(), v),
                 nvldata::CDataModelValueException);
    EXPECT_THROW(
        valuetest::Decode(
            Golden().I32(4).I64(1).U8(0).U8(0).U8(29).U8(0).I32(0).I64(1).U8(0).Bytes(), v),
        std::range_error);
    // A calendar text that does not parse.
    EXPECT_THROW(valuetest::Decode(Golden().I32(7).I64(1).Text("2024-Foo-01").U8(0).Bytes(), v),
                 nvldata::CValueCoerceDateException);
    EXPECT_THROW(valuetest::Decode(Golden().I32(8).I64(1).Text("").U8(0).Bytes(), v),
                 nvldata::CValueCoerceTimeException);
}

TEST(ValueStream, BytesFromAStreamThatCannotTellItsLength) {
    ByteVector golden = Golden().I32(10).I64(kStamp).I64(100000).Bytes();
    for (int i = 0; i < 100000; ++i) golden.push_back(static_cast<unsigned char>(i));
    golden.push_back(0);
    class Reader : public btl::IBTLBinaryReader {
    public:
        explicit Reader(const ByteVector& b) : m_b(b) {}
        void Read(void* dest, std::size_t count) override {
            if (count > m_b.size() - m_pos) throw btl::BTLBufferUnderrunException();
            std::copy_n(m_b.data() + m_pos, count, static_cast<unsigned char*>(dest));
            m_pos += count;
        }

    private:
        const ByteVector& m_b;
        std::size_t m_pos = 0;
    };
    Reader reader(golden);
    btl::BTLBinaryInStream in(&reader);
    CValue v;
    v.Stream(in);
    ASSERT_EQ(v.GetBytesLength(), 100000u);
    EXPECT_EQ(v.GetBytes()[99999], static_cast<unsigned char>(99999));
    EXPECT_EQ(valuetest::Encode(v), golden);

    ByteVector cut(golden.begin(), golden.begin() + 1000);
    Reader shortReader(cut);
    btl::BTLBinaryInStream shortIn(&shortReader);
    EXPECT_THROW(v.Stream(shortIn), btl::BTLBufferUnderrunException);
}

}  // namespace
