#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Brantel/BTLStringUtils.h"

namespace {

std::string Rewrite(const char* format) {
    std::string out;
    return btl::RewritePrintfDialect(format, out);
}

TEST(FormatString, RewritesTheSystemPrintfDialect) {
    EXPECT_EQ(Rewrite("%I64d %I64u %Iu %#Ix %I32d %%I64d"), "%lld %llu %zu %#zx %d %%I64d");
    EXPECT_EQ(Rewrite("%-10I64d|%5Iu"), "%-10lld|%5zu");
    EXPECT_EQ(Rewrite("no prefixes %d"), "no prefixes %d");
}

TEST(FormatString, DeliversWholeTexts) {
    std::string out;
    btl::FormatString(out, "%.3s", "abcdef");
    EXPECT_EQ(out, "abc");
    std::string big(10000, 'x');
    btl::FormatString(out, "<%s>", big.c_str());
    EXPECT_EQ(out.size(), 10002u);
    btl::FormatString(out, "%lld", static_cast<long long>(INT64_MIN));
    EXPECT_EQ(out, "-9223372036854775808");
}

}  // namespace
