#include <gtest/gtest.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueCalendar.h>
#include <PlexaroCore/ValueExceptions.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "DataModelTestSupport.h"
#include "ValueTestSupport.h"

using nvldata::CDecimal;
using nvldata::CPostUser;
using nvldata::CValue;
using nvldata::CValueText;
using nvldata::testing::LogCapture;

namespace {

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

TEST(Value, NewValueIsNullAndUnpopulatedKeepsTheTimestamp) {
    CValue v;
    EXPECT_EQ(v.GetType(), CValue::type_Null);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.GetRawString(), "");
    EXPECT_LE(std::llabs(v.GetTimestamp() - Now()), 1);

    CValue old;
    old.SetValue(old, true);  // copying itself does nothing
    CValue stamped = old;
    EXPECT_EQ(stamped.GetTimestamp(), old.GetTimestamp());

    // A value stamped long ago (from a stream) keeps that stamp when made unpopulated.
    CValue past;
    valuetest::Decode(valuetest::Golden().I32(0).I64(1000).U8(0).Bytes(), past);
    EXPECT_EQ(past.GetTimestamp(), 1000);
    past.SetUnpopulated();
    EXPECT_EQ(past.GetType(), CValue::type_Unpopulated);
    EXPECT_TRUE(past.IsNull());
    EXPECT_EQ(past.GetTimestamp(), 1000);
    past.SetNull();
    EXPECT_LE(std::llabs(past.GetTimestamp() - Now()), 1);

    // Copying from an unpopulated value does not copy its timestamp.
    CValue target;
    valuetest::Decode(valuetest::Golden().I32(3).I64(77).I32(5).U8(0).Bytes(), target);
    CValue unpopulated;
    valuetest::Decode(valuetest::Golden().I32(9).I64(12).U8(0).Bytes(), unpopulated);
    target.SetValue(unpopulated, false);
    EXPECT_EQ(target.GetType(), CValue::type_Unpopulated);
    EXPECT_EQ(target.GetTimestamp(), 77);
}

TEST(Value, SettersAndTypedGetters) {
    CValue v;
    EXPECT_TRUE(v.SetBool(true).GetBool());
    EXPECT_EQ(v.SetLong(-7).GetLong(), -7);
    EXPECT_EQ(v.SetDouble(2.5).GetDouble(), 2.5);
    EXPECT_EQ(v.SetDecimal(CDecimal(12345, -2)).GetDecimal(), CDecimal(123.45));
    const boost::gregorian::date day(2024, 1, 5);
    EXPECT_EQ(v.SetDate(day).GetDate(), day);
    const boost::posix_time::time_duration t(10, 15, 30);
    EXPECT_EQ(v.SetTime(t).GetTime(), t);
    const CValue::DateTime dt(boost::posix_time::ptime(day, t), nullptr);
    EXPECT_EQ(v.SetDateTime(dt).GetDateTime().utc_time(), dt.utc_time());
    const unsigned char raw[] = {0, 171};
    v.SetBytes(raw, 2);
    ASSERT_EQ(v.GetBytesLength(), 2u);
    EXPECT_EQ(v.GetBytes()[1], 171);
    EXPECT_EQ(v.GetRawString(), "00 ab");
    v.SetBytes(nullptr, 0);
    EXPECT_EQ(v.GetBytes(), nullptr);
    EXPECT_EQ(v.GetRawString(), "");

    // Getters never coerce.
    CValue five(5);
    EXPECT_THROW(five.GetDouble(), nvldata::CValueWrongTypeAccessAttemptException);
    EXPECT_THROW(five.GetBool(), nvldata::CValueWrongTypeAccessAttemptException);
    EXPECT_THROW(five.GetDate(), nvldata::CValueWrongTypeAccessAttemptException);
    EXPECT_THROW(five.GetBytes(), nvldata::CValueWrongTypeAccessAttemptException);
    EXPECT_EQ(five.GetLong(), 5);
    try {
        five.GetDecimal();
        FAIL();
    } catch (const nvldata::CDataModelException& e) {
        EXPECT_STREQ(e.what(), "Attempt to access Value as wrong type");
    }

    // Entering a kind starts from its default payload.
    CValue fresh;
    fresh.CoerceToString();
    EXPECT_THROW(fresh.CoerceToDate(), nvldata::CValueCoerceDateException);
}

TEST(Value, NonFiniteDoubleIsStoredThenReported) {
    CValue v;
    valuetest::Decode(valuetest::Golden().I32(3).I64(5).I32(1).U8(0).Bytes(), v);
    EXPECT_THROW(v.SetDouble(std::numeric_limits<double>::quiet_NaN()),
                 nvl::calcetta::NumericOverflow);
    EXPECT_EQ(v.GetType(), CValue::type_Double);
    EXPECT_TRUE(std::isnan(v.GetDouble()));
    EXPECT_LE(std::llabs(v.GetTimestamp() - Now()), 1);
    try {
        CValue inf(std::numeric_limits<double>::infinity());
        FAIL();
    } catch (const btl::BTLException& e) {
        EXPECT_STREQ(e.what(), "Numeric Overflow");
    }
}

TEST(Value, HintsAndEncodings) {
    EXPECT_FALSE(CValue::IsValidHint(17));
    EXPECT_TRUE(CValue::IsValidHint(48));
    CValue japanese("abc", CValue::orh_Japanese);
    EXPECT_EQ(japanese.GetOrigReprHint(), CValue::orh_Japanese);
    CValue odd("abc", static_cast<CValue::EOrigReprHint>(17));
    EXPECT_EQ(odd.GetOrigReprHint(), CValue::orh_Unicode);
    EXPECT_EQ(odd.GetRawQUTEXString(), valuetest::Utf8Escape() + "abc");
    EXPECT_EQ(CValue(3).GetOrigReprHint(), CValue::orh_ASCII);
    EXPECT_EQ(CValue("x", CValue::orh_TraditionalChinese).GetOrigReprHint(),
              CValue::orh_TraditionalChinese);
}

TEST(Value, QutexTextDerivesThePlainText) {
    const struct {
        std::string qutex;
        std::string plain;
        CValue::EOrigReprHint hint;
    } cases[] = {
        {valuetest::Utf8Escape() + "h\xc3\xa9", "h\xc3\xa9", CValue::orh_Unicode},
        {std::string("ABC\x1b[N"), "ABC", CValue::orh_ASCII},
        {"", "", CValue::orh_ASCII},
        {"plain text", "plain text", CValue::orh_ASCII},
    };
    for (const auto& c : cases) {
        CValue v;
        v.SetQUTEXString(c.qutex);
        EXPECT_TRUE(v.HasQUTEX());
        EXPECT_EQ(v.GetOrigReprHint(), c.hint) << c.plain;
        EXPECT_EQ(v.GetRawString(), c.plain);
    }
    CValue empty;
    empty.SetQUTEXString("");
    EXPECT_EQ(empty.GetRawString(), "");
    EXPECT_FALSE(empty.HasQUTEX());

    // A text that does not decode: its plain text is empty unless it is all ASCII.
    CValueText store;
    store.SetQUTEX(std::string("\x1b$\xff\xff"));
    EXPECT_EQ(store.GetText(), "");
    EXPECT_EQ(store.GetEncoding(), CValueText::enc_QUTEXOther);
}

TEST(ValueText, AsciiPartialUpdates) {
    CValueText t;
    t.SetText("abc", CValueText::enc_ASCII);
    std::uint64_t columns = 9, bytes = 9;
    t.Update("XY", 5, CValueText::enc_ASCII, nullptr, &columns, &bytes);
    EXPECT_EQ(t.GetText(), "abc  XY");
    EXPECT_EQ(columns, 2u);

    const std::size_t limit = 6;
    t.SetText("abc", CValueText::enc_ASCII);
    t.Update("XY", 5, CValueText::enc_ASCII, &limit, &columns, &bytes);
    EXPECT_EQ(t.GetText(), "abc  X");
    EXPECT_EQ(columns, 1u);
    EXPECT_EQ(bytes, 1u);

    const std::size_t at = 6;
    t.Update("Q", at, CValueText::enc_ASCII, &limit, &columns, &bytes);
    EXPECT_EQ(t.GetText(), "abc  X");
    EXPECT_EQ(columns, 0u);
    EXPECT_EQ(bytes, 0u);

    t.Update("12", 1, CValueText::enc_ASCII);
    EXPECT_EQ(t.GetText(), "a12  X");
    std::string out;
    EXPECT_THROW(t.Substr(7, 9, out), std::out_of_range);
    t.Substr(6, 9, out);
    EXPECT_EQ(out, "");
}

TEST(ValueText, Utf8PartialUpdatesCountColumns) {
    // Two wide characters take four columns.
    const std::string wide = "\xe4\xb8\x80\xe4\xba\x8c";
    CValueText t;
    t.SetText("abcdef", CValueText::enc_ASCII);
    std::uint64_t columns = 0, bytes = 0;
    t.Update(wide, 1, CValueText::enc_UTF8, nullptr, &columns, &bytes);
    EXPECT_EQ(t.GetEncoding(), CValueText::enc_UTF8);
    EXPECT_EQ(t.GetText(), "a" + wide + "f");
    EXPECT_EQ(columns, 4u);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(t.GetColumns(), 6);
    std::string part;
    t.Substr(2, 4, part);  // cuts both wide characters in half
    EXPECT_EQ(part, "  ");
    t.Substr(2, 5, part);
    EXPECT_EQ(part, " \xe4\xba\x8c");

    const std::size_t limit = 4;
    t.SetText("abcdef", CValueText::enc_UTF8);
    t.Update(wide, 1, CValueText::enc_UTF8, &limit, &columns, &bytes);
    EXPECT_EQ(columns, 3u);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(t.GetText(), "a\xe4\xb8\x80 f");
}

TEST(ValueText, QutexPartialUpdate) {
    CValue v;
    v.SetQUTEXString("abcd");
    EXPECT_EQ(v.GetRawString(), "abcd");
    std::uint64_t bytes = 0;
    v.SetPartialQUTEX("Z", 2, 0, &bytes);
    EXPECT_EQ(bytes, 1u);
    EXPECT_EQ(v.GetRawString(), "abZd");
    v.SetPartialQUTEX("Q", 6, 0);
    EXPECT_EQ(v.GetRawString(), "abZd  Q");
    std::string part;
    EXPECT_EQ(v.GetPartialQUTEXString(1, 3, part), "bZ");
}

TEST(ValueText, PartialUpdatesFarBeyondTheEndWriteNothing) {
    LogCapture log;
    const std::string long70k(70000, 'L');
    struct Case {
        std::string before;
        std::uint64_t offset;
        bool written;
    } cases[] = {
        {"abc", 4000000000u, false},     {"abc", ~std::uint64_t{0}, false},
        {"abc", 3 + 65536, false},       {"abc", 3 + 65535, true},  // the most padding allowed
        {long70k, 69999, true},          {long70k, 70000 + 65535, true},
        {long70k, 70000 + 65536, false},
    };
    for (const auto& c : cases) {
        for (bool qutex : {false, true}) {
            log.Clear();
            CValue v;
            std::uint64_t bytes = 9;
            if (qutex) {
                v.SetQUTEXString(c.before);
                v.SetPartialQUTEX("Z", c.offset, 0, &bytes);
            } else {
                v.SetString(c.before, CValue::orh_ASCII);
                std::uint64_t columns = 9;
                v.SetPartial("Z", c.offset, 0, CValue::orh_ASCII, nullptr, &columns, &bytes);
                EXPECT_EQ(columns, c.written ? 1u : 0u) << c.offset;
            }
            EXPECT_EQ(bytes, c.written ? 1u : 0u) << c.offset << " " << qutex;
            const std::string after = v.GetRawString();
            if (c.written) {
                EXPECT_EQ(after.size(), std::max<std::size_t>(c.before.size(), c.offset + 1));
                EXPECT_TRUE(log.At(btl::LOG_LEVEL_ERROR).empty());
            } else {
                EXPECT_EQ(after, c.before) << c.offset << " " << qutex;
                ASSERT_EQ(log.At(btl::LOG_LEVEL_ERROR).size(), 1u);
                EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR)[0],
                          "Partial update at offset [" + std::to_string(c.offset) +
                              "] ignored: the text holds " + std::to_string(c.before.size()) +
                              " bytes and a partial update may start at most 65535 positions "
                              "beyond its end");
            }
        }
    }
}

TEST(Value, PartialWritesTurnAnyValueIntoAString) {
    CValue v(12345);
    v.SetPartial("9", 1, 1234, CValue::orh_ASCII);
    EXPECT_EQ(v.GetType(), CValue::type_String);
    EXPECT_EQ(v.GetRawString(), "19345");
    EXPECT_EQ(v.GetTimestamp(), 1234);
    v.SetPartial("x", 0, 0, CValue::orh_ASCII);
    EXPECT_LE(std::llabs(v.GetTimestamp() - Now()), 1);
    std::string part;
    EXPECT_EQ(v.GetPartialString(1, 3, part), "93");
    EXPECT_EQ(v.GetRawColumns(), 5u);
}

TEST(Value, CopiesCarryTextAndPostUser) {
    CValue a("hello", CValue::orh_ASCII);
    a.GetRawQUTEXString();
    a.SetPostUser(7, 9);
    CValue b;
    b.SetValue(a, false);
    EXPECT_TRUE(b.HasQUTEX());
    EXPECT_EQ(b.GetPostUser(), CPostUser(7, 9));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b.GetTimestamp(), a.GetTimestamp());

    CValue moved(std::move(b));
    EXPECT_EQ(moved, a);
    CValue assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetRawString(), "hello");

    // Copying an untracked value removes the post user.
    assigned = CValue(3);
    EXPECT_FALSE(assigned.IsPostUserTracked());

    CValue dates(CValue::DateTime(boost::posix_time::ptime(boost::gregorian::date(2024, 1, 5)),
                                  valuetest::Zone("EST-5EDT,M3.2.0,M11.1.0")));
    CValue dateCopy(dates);
    EXPECT_EQ(dateCopy.GetDateTime().zone(), dates.GetDateTime().zone());
}

TEST(Value, PostUserChangesDoNotTouchTheTimestamp) {
    CValue v;
    valuetest::Decode(valuetest::Golden().I32(3).I64(100).I32(1).U8(0).Bytes(), v);
    EXPECT_FALSE(v.IsPostUserTracked());
    EXPECT_FALSE(v.GetPostUser().IsValid());
    v.SetPostUser(CPostUser(0, 5));
    EXPECT_TRUE(v.GetPostUser().IsValid());
    v.ResetPostUser(false);
    EXPECT_TRUE(v.IsPostUserTracked());
    EXPECT_FALSE(v.GetPostUser().IsValid());
    v.ResetPostUser(true);
    EXPECT_FALSE(v.IsPostUserTracked());
    EXPECT_EQ(v.GetTimestamp(), 100);

    EXPECT_TRUE(CPostUser(1, 9) < CPostUser(2, 0));
    EXPECT_EQ(valuetest::Encode(CValue(0)).size(), 4u + 8u + 4u + 1u);
}

TEST(ValueExceptions, MessagesAndBases) {
    EXPECT_STREQ(nvldata::CDataModelException().what(), "CDataModelException");
    EXPECT_STREQ(nvldata::CDataModelValueException().what(), "CDataModelValueException");
    EXPECT_STREQ(nvldata::CValueCoerceException().what(), "CValueCoerceException");
    EXPECT_STREQ(nvldata::CValueCoerceLongException().what(), "Unable to Coerce to Integer");
    EXPECT_STREQ(nvldata::CValueCoerceBoolException("").what(), "Unable to Coerce to Boolean: ");
    EXPECT_STREQ(nvldata::CValueCoerceDateTimeException("x").what(),
                 "Unable to Coerce to DateTime: x");
    const nvldata::CValueCoerceDateException original("d");
    const nvldata::CValueCoerceDateException copy(original);
    EXPECT_STREQ(copy.what(), "Unable to Coerce to Date: d");
    EXPECT_STREQ(nvl::calcetta::CannotConvert("abc").what(),
                 "Cannot convert string to the desired type: abc");
    EXPECT_STREQ(nvl::calcetta::CannotConvert().what(),
                 "Cannot convert string to the desired type");
    EXPECT_STREQ(nvl::calcetta::DivideByZero().what(), "Divide by zero");
    EXPECT_STREQ(nvl::calcetta::CalcettaException().what(),
                 "Internal Calcetta Error. Please report this to technical support.");
    EXPECT_STREQ(nvl::calcetta::FieldNotFound("F").what(), "Field not found: F");
    EXPECT_STREQ(nvl::calcetta::UserException("u").what(), "User Exception: u");
    EXPECT_STREQ(nvl::calcetta::OutOfRange().what(), "Out of Range");
    const std::exception* base = nullptr;
    nvldata::CValueCoerceTimeException timeError;
    base = &timeError;
    EXPECT_NE(dynamic_cast<const nvldata::CDataModelValueException*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<const btl::BTLException*>(base), nullptr);
}

}  // namespace
