#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Brantel/BTLDate.h"
#include "Brantel/BTLDateTime.h"
#include "ScopedTz.h"
#include "StreamTestSupport.h"

namespace {

using btl::BTLDate;
using btl::BTLTime;
using DateTime = btl::TBTLDateTime<>;
using btltest::Bytes;

const Bytes k5March2024 = {0x05, 0, 0, 0, 0x03, 0, 0, 0, 0xE8, 0x07, 0, 0};
const Bytes k14_07_09 = {0x0E, 0, 0, 0, 0x07, 0, 0, 0, 0x09, 0, 0, 0};

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <class V>
std::string Text(const V& value) {
    std::string out = "untouched";
    value.ToString(out);
    return out;
}

TEST(BTLDateStream, BinaryForm) {
    EXPECT_EQ(btltest::Encode(BTLDate(5, 3, 2024)), k5March2024);
    EXPECT_EQ(btltest::Encode(BTLDate()), Bytes(12, 0xFF));

    BTLDate read;
    btltest::Decode(k5March2024, read);
    EXPECT_EQ(read, BTLDate(5, 3, 2024));
    // Any integers travel, valid or not.
    const BTLDate odd(-5, 40, 123456);
    btltest::Decode(btltest::Encode(odd), read);
    EXPECT_EQ(read, odd);
}

TEST(BTLDateStream, ShortStreamThrowsAndLeavesTheDate) {
    BTLDate date(1, 1, 2000);
    EXPECT_THROW(btltest::Decode(Bytes(k5March2024.begin(), k5March2024.end() - 1), date),
                 btl::BTLBufferUnderrunException);
    EXPECT_EQ(date, BTLDate(1, 1, 2000));
}

TEST(BTLTime, ValidityNullAndText) {
    const BTLTime null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsValid());
    EXPECT_EQ(Text(null), "untouched");

    struct Case {
        BTLTime time;
        bool valid;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, true, "00:00:00"},    {{23, 59, 59}, true, "23:59:59"},
        {{14, 7, 9}, true, "14:07:09"},   {{24, 0, 0}, false, "24:00:00"},
        {{25, 0, 0}, false, "25:00:00"},  {{12, 60, 0}, false, "12:60:00"},
        {{12, 0, 60}, false, "12:00:60"}, {{12, -1, 0}, false, "12:-1:00"},
        {{-2, 0, 0}, false, "-2:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.time.IsValid(), c.valid) << c.text;
        EXPECT_FALSE(c.time.IsNull()) << c.text;
        EXPECT_EQ(Text(c.time), c.text);
    }
}

TEST(BTLTime, BinaryForm) {
    EXPECT_EQ(btltest::Encode(BTLTime(14, 7, 9)), k14_07_09);
    EXPECT_EQ(btltest::Encode(BTLTime()), Bytes(12, 0xFF));
    BTLTime read;
    btltest::Decode(k14_07_09, read);
    EXPECT_EQ(read, BTLTime(14, 7, 9));
    EXPECT_THROW(btltest::Decode(Bytes(8, 0), read), btl::BTLBufferUnderrunException);
    EXPECT_EQ(read, BTLTime(14, 7, 9));
}

TEST(TBTLDateTime, DefaultIsNullAndPrintsNothing) {
    const DateTime dt;
    EXPECT_TRUE(dt.GetDate().IsNull());
    EXPECT_TRUE(dt.GetTime().IsNull());
    EXPECT_FALSE(dt.IsValid());
    EXPECT_EQ(Text(dt), "untouched");
    std::string out = "untouched";
    dt.ToShortDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "untouched");
}

TEST(TBTLDateTime, ValidityAndText) {
    struct Case {
        DateTime dt;
        const char* text;  // "untouched" for an invalid date-time
    };
    const std::vector<Case> cases = {
        {{{5, 3, 2024}, {14, 7, 9}}, "05 Mar 2024 14:07:09"},
        {{{29, 2, 2024}, {0, 0, 0}}, "29 Feb 2024 00:00:00"},
        {{{5, 3, 2024}, {24, 0, 0}}, "untouched"},
        {{{5, 3, 2024}, {23, 60, 0}}, "untouched"},
        {{{5, 3, 2024}, {}}, "untouched"},
        {{{29, 2, 2023}, {12, 0, 0}}, "untouched"},
        {{{}, {12, 0, 0}}, "untouched"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dt.IsValid(), std::string(c.text) != "untouched") << c.text;
        EXPECT_EQ(Text(c.dt), c.text);
    }
}

TEST(TBTLDateTime, ShortFormInTheDefaultLocale) {
    setenv("LC_ALL", "C", 1);
    const DateTime dt({5, 3, 2024}, {14, 7, 9});
    std::string out;
    dt.ToShortDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "03/05/2024 14:07:09");
    dt.ToShortString(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "03/05/2024 14:07:09");
    out = "untouched";
    DateTime({5, 3, 2024}, {24, 0, 0}).ToShortDate(out, btl::LOCALE_USER_DEFAULT);
    EXPECT_EQ(out, "untouched");
}

TEST(TBTLDateTime, SetFromATimeRecord) {
    btl::SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 5;
    time.wDayOfWeek = 2;
    time.wHour = 14;
    time.wMinute = 7;
    time.wSecond = 9;
    time.wMilliseconds = 500;
    DateTime dt;
    dt.Set(time);
    EXPECT_EQ(dt, DateTime({5, 3, 2024}, {14, 7, 9}));

    btl::SYSTEMTIME now{};
    btl::GetLocalTime(&now);
    dt.Set(now);
    EXPECT_TRUE(dt.IsValid()) << Text(dt);
}

TEST(TBTLDateTime, SetFromSecondsSince1970IsLocalTime) {
    struct Case {
        const char* tz;
        int64_t seconds;
        const char* text;  // "rejected" when Set fails
    };
    const std::vector<Case> cases = {
        {"UTC", 0, "01 Jan 1970 00:00:00"},
        {"UTC", 1709647629, "05 Mar 2024 14:07:09"},
        {"America/New_York", 1709647629, "05 Mar 2024 09:07:09"},
        {"Asia/Tokyo", 1709647629, "05 Mar 2024 23:07:09"},
        {"Europe/London", 1719838800, "01 Jul 2024 14:00:00"},
        {"UTC", 32535215999, "31 Dec 3000 23:59:59"},
        {"UTC", 32535216000, "rejected"},
        {"UTC", -1, "rejected"},
        {"UTC", INT64_MIN, "rejected"},
        {"UTC", INT64_MAX, "rejected"},
    };
    for (const Case& c : cases) {
        btltest::ScopedTz tz(c.tz);
        DateTime dt({1, 2, 2003}, {4, 5, 6});
        const bool set = dt.Set(c.seconds);
        EXPECT_EQ(set ? Text(dt) : "rejected", c.text) << c.tz << " " << c.seconds;
        if (!set) {
            EXPECT_EQ(dt, DateTime({1, 2, 2003}, {4, 5, 6}));
        }
        EXPECT_EQ(DateTime().SetFromTime(c.seconds), set);
    }
}

TEST(TBTLDateTime, BinaryForm) {
    const Bytes golden = Concat(k5March2024, k14_07_09);
    const DateTime dt({5, 3, 2024}, {14, 7, 9});
    EXPECT_EQ(btltest::Encode(dt), golden);
    EXPECT_EQ(btltest::Encode(DateTime()), Bytes(24, 0xFF));

    DateTime read;
    btltest::Decode(golden, read);
    EXPECT_EQ(read, dt);

    // A stream cut inside the time leaves the whole date-time as it was.
    DateTime kept({1, 1, 2000}, {1, 2, 3});
    EXPECT_THROW(btltest::Decode(Bytes(golden.begin(), golden.end() - 4), kept),
                 btl::BTLBufferUnderrunException);
    EXPECT_EQ(kept, DateTime({1, 1, 2000}, {1, 2, 3}));
}

}  // namespace
