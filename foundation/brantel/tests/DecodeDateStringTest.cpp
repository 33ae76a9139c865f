#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brantel/BTLDate.h"
#include "platform/LocaleDate.h"
#include "time/DateDecoding.h"

namespace {

struct Decoded {
    int day, month, year;
    bool ok;
    bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Decoded& d) {
    return os << d.day << "." << d.month << "." << d.year << (d.ok ? " ok" : " failed");
}

Decoded Decode(const char* text, bool hasDay, const char* order) {
    Decoded d{-7, -7, -7, false};
    d.ok = btl::detail::DecodeDateStringInOrder(text, d.day, d.month, d.year, hasDay, order);
    return d;
}

TEST(DecodeDateString, Cases) {
    struct Case {
        const char* text;
        bool hasDay;
        const char* order;
        Decoded expected;
    };
    const std::vector<Case> cases = {
        {"5 March 2024", true, "DMY", {5, 3, 2024, true}},
        {"March 2024", false, "DMY", {1, 3, 2024, true}},
        {"29/02/2023", true, "DMY", {29, 2, 2023, false}},
        {"29/02/2024", true, "DMY", {29, 2, 2024, true}},
        {"March 5, 2024", true, "MDY", {5, 3, 2024, true}},
        {"March 2024", false, "MDY", {1, 3, 2024, true}},
        {"2024-03-05", true, "YMD", {5, 3, 2024, true}},
        {"03/05/2024", true, "MDY", {5, 3, 2024, true}},
        {"03/2024", false, "MDY", {1, 3, 2024, true}},
        {"2024/03", false, "YMD", {1, 3, 2024, true}},
        // Calendar order decides between two month names, not their place in the text.
        {"December or May 2024", false, "DMY", {1, 5, 2024, true}},
        // Full names win over three-letter forms: "Dec" is in the text, but so is "MARCH".
        {"dec 1 march 2024", true, "DMY", {1, 3, 2024, true}},
        {"5 sept 2024", true, "DMY", {5, 9, 2024, true}},
        // A time after the date finds no slot left.
        {"05 Mar 2024 10:30", true, "DMY", {5, 3, 2024, true}},
        {"no date here", true, "DMY", {0, 0, 0, false}},
        {"no date here", false, "DMY", {1, 0, 0, false}},
        {"", true, "MDY", {0, 0, 0, false}},
        // An empty order ignores every number.
        {"05/03/2024", true, "", {0, 0, 0, false}},
        {"5 March 2024", true, "", {0, 3, 0, false}},
        // Two-digit years are not widened and still valid; year 0 is not.
        {"5/3/24", true, "DMY", {5, 3, 24, true}},
        {"5/3/0", true, "DMY", {5, 3, 0, false}},
        {"31/4/2024", true, "DMY", {31, 4, 2024, false}},
        {"5/13/2024", true, "DMY", {5, 13, 2024, false}},
        // A sign is not part of a number; a run too long for an int does not overflow.
        {"-5/-3/-2024", true, "DMY", {5, 3, 2024, true}},
        {"5/3/99999999999999999999", true, "DMY", {5, 3, 2147483647, true}},
        {"5/3", true, "DMY", {5, 3, 0, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.text, c.hasDay, c.order), c.expected)
            << '"' << c.text << "\" " << c.order << (c.hasDay ? " with day" : " without day");
    }
}

TEST(DecodeDateString, NullTextFails) {
    EXPECT_EQ(Decode(nullptr, true, "DMY"), (Decoded{0, 0, 0, false}));
}

TEST(DecodeDateString, FieldOrdersOfTheLocale) {
    EXPECT_STREQ(btl::detail::DateFieldOrder(0), "MDY");
    EXPECT_STREQ(btl::detail::DateFieldOrder(1), "DMY");
    EXPECT_STREQ(btl::detail::DateFieldOrder(2), "YMD");
    EXPECT_STREQ(btl::detail::DateFieldOrder(3), "");
    EXPECT_STREQ(btl::detail::DateFieldOrder(-1), "");
}

TEST(DecodeDateString, UsesTheUserLocaleOrder) {
    const char* order = btl::detail::DateFieldOrder(btl::platform::GetUserLocaleDateOrder());
    for (const char* text : {"March 2024", "12/11/2024", "2024-11-12", "Sep 7 2023"}) {
        Decoded d{};
        d.ok = btl::DecodeDateString(text, d.day, d.month, d.year, true);
        EXPECT_EQ(d, Decode(text, true, order)) << text;
    }
    Decoded d{};
    d.ok = btl::DecodeDateString("March 2024", d.day, d.month, d.year, false);
    EXPECT_EQ(d, (Decoded{1, 3, 2024, true}));
}

}  // namespace
