#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Brantel/BTLChecksum.h"

namespace {

// Stored files carry these values: they pin the checksum constants for good.
TEST(Checksum, KnownValuesStayFixed) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    std::string ramp;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            ramp += static_cast<char>(b);
        }
    }
    const std::vector<Case> cases = {
        {"", "00000000"},
        {"a", "000000B8"},
        {"abc", "000001B0"},
        {"cba", "0000019D"},
        {"Hello, world", "00000489"},
        {ramp, "0002015B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(btl::Checksum(c.bytes.data(), c.bytes.size()), c.text) << c.bytes.size();
        uint32_t sum = 1;
        btl::Checksum(c.bytes.data(), c.bytes.size(), &sum);
        EXPECT_EQ(sum, std::stoul(c.text, nullptr, 16));
    }
}

TEST(Checksum, EveryByteAndItsPlaceCount) {
    const std::string text = "RecsetBinaryConfig=<fields>BID,ASK,LAST</fields>";
    const std::string sum = btl::Checksum(text.data(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] ^= 0x01;
        EXPECT_NE(btl::Checksum(changed.data(), changed.size()), sum) << i;
    }
    const std::string reversed(text.rbegin(), text.rend());
    EXPECT_NE(btl::Checksum(reversed.data(), reversed.size()), sum);
}

TEST(Checksum, AppendValidateRemoveRoundTrip) {
    const std::string original = "<PageBinaryConfig rows=\"25\" cols=\"80\"/>";
    std::string text = original;
    btl::AppendChecksum(text);
    ASSERT_EQ(text.size(), original.size() + 8);
    EXPECT_TRUE(btl::ValidateChecksum(text));
    std::string out = "stale";
    btl::RemoveChecksum(text, out);
    EXPECT_EQ(out, original);

    for (size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        damaged[i] = damaged[i] == 'Z' ? 'Y' : 'Z';
        EXPECT_FALSE(btl::ValidateChecksum(damaged)) << i;
    }
    std::string lower = "abc";
    btl::AppendChecksum(lower);  // 000001B0
    ASSERT_TRUE(btl::ValidateChecksum(lower));
    lower.back() = '0';
    lower[lower.size() - 2] = 'b';
    EXPECT_FALSE(btl::ValidateChecksum(lower));
}

TEST(Checksum, ShortTexts) {
    EXPECT_TRUE(btl::ValidateChecksum("00000000"));
    EXPECT_FALSE(btl::ValidateChecksum("0000000"));
    EXPECT_FALSE(btl::ValidateChecksum(""));
    std::string out = "stale";
    btl::RemoveChecksum("1234567", out);
    EXPECT_EQ(out, "");
    btl::RemoveChecksum("00000000", out);
    EXPECT_EQ(out, "");
}

TEST(Hash, FollowsTheCombineRuleWithSignedCharacters) {
    EXPECT_EQ(btl::Hash(""), 0u);
    EXPECT_EQ(btl::Hash("a"), 0x9e377a1aull);
    EXPECT_EQ(btl::Hash("abc"), 0xa16fb515711ull);
    EXPECT_EQ(btl::Hash("\xe9t\xe9"), 0xa16fb5e6d38ull);
}

}  // namespace
