#include <Brantel/BTLBitVec.h>
#include <gtest/gtest.h>

#include <string>

#include <PlexaroTesting/AllocationCounter.h>

#include "StreamTestSupport.h"

namespace {

using btl::BTLBitVec;
using btltest::Bytes;

std::string DumpOf(const BTLBitVec& v) {
    std::string out;
    v.Dump(out);
    return out;
}

BTLBitVec FromDump(const std::string& bits) {
    BTLBitVec v(bits.size(), 0);
    for (std::size_t k = 0; k < bits.size(); ++k) v.SetBit(k, bits[k] == '1' ? 1 : 0);
    return v;
}

TEST(BitVec, GrowingKeepsBitsAndFillsNewOnes) {
    BTLBitVec v(33, 1);
    Bytes words = btltest::Encode(v);
    // Two words: 0xFFFFFFFF and 1 (the spare bits of the last word are clear).
    EXPECT_EQ(Bytes(words.begin() + 16, words.end()),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(v.FindFirstClear(), BTLBitVec::npos);
    EXPECT_EQ(v.FindFirstSet(), 0u);
    v.Resize(40, 0);
    EXPECT_EQ(v.GetBit(32), 1u);
    EXPECT_EQ(v.FindFirstClear(), 33u);
    EXPECT_EQ(v.FindFirst(0), 33u);
    v.Resize(70, 1);
    EXPECT_EQ(DumpOf(v), std::string(33, '1') + std::string(7, '0') + std::string(30, '1'));
    v.Resize(5, 0);
    EXPECT_EQ(DumpOf(v), "11111");

    BTLBitVec full(32, 0);
    full.SetAll(1);
    EXPECT_EQ(full.FindFirstClear(), BTLBitVec::npos);
    full.Resize(33, 0);
    EXPECT_EQ(full.GetBit(32), 0u);
    EXPECT_EQ(full.FindFirstClear(), 32u);
    EXPECT_EQ(BTLBitVec().FindFirstSet(), BTLBitVec::npos);
    EXPECT_EQ(BTLBitVec(64, 0).FindFirstSet(), BTLBitVec::npos);
}

TEST(BitVec, SingleBitsAndWholeVectorOperations) {
    BTLBitVec v(3, 0);
    v.SetBit(0, 1);
    EXPECT_EQ(DumpOf(v), "100");
    v.InvertBit(2);
    EXPECT_EQ(v[2], 1u);
    v.ClearBit(0);
    EXPECT_EQ(DumpOf(v), "001");
    v.InvertAll();
    EXPECT_EQ(DumpOf(v), "110");
    EXPECT_EQ(v.FindFirstClear(), 2u);  // the inverted spare bits do not count
    v.ClearAll();
    EXPECT_EQ(v.FindFirstSet(), BTLBitVec::npos);
    v.SetAll(1);
    EXPECT_EQ(v.FindFirstClear(), BTLBitVec::npos);
    EXPECT_EQ(v, BTLBitVec(3, 1));
}

TEST(BitVec, BadIndexAndValueThrowBeforeChanging) {
    BTLBitVec v(10, 0);
    EXPECT_THROW(v.GetBit(10), btl::BTLBadBitIndexException);
    EXPECT_THROW(v[10], btl::BTLBadBitIndexException);
    EXPECT_THROW(v.SetBit(10, 2), btl::BTLBadBitIndexException);  // index checked first
    EXPECT_THROW(v.ClearBit(11), btl::BTLBadBitIndexException);
    EXPECT_THROW(v.InvertBit(12), btl::BTLBadBitIndexException);
    EXPECT_THROW(v.SetBit(0, 2), btl::BTLBadBitException);
    EXPECT_THROW(v.SetAll(2), btl::BTLBadBitException);
    EXPECT_THROW(v.FindFirst(2), btl::BTLBadBitException);
    EXPECT_THROW(v.Resize(20, 2), btl::BTLBadBitException);
    EXPECT_THROW(BTLBitVec(5, 2), btl::BTLBadBitException);
    EXPECT_EQ(v, BTLBitVec(10, 0));
}

TEST(BitVec, SetAlgebraOverVectorsOfDifferentSizes) {
    // And with a shorter vector keeps bits 0..9 set in both and clears 10..39.
    BTLBitVec a(40, 1);
    a.And(FromDump("1010000001"));
    EXPECT_EQ(a.Size(), 40u);
    EXPECT_EQ(DumpOf(a), "1010000001" + std::string(30, '0'));

    // Or with a shorter vector sets nothing at or above its size.
    BTLBitVec shortOnes(10, 1);
    BTLBitVec b(40, 0);
    b |= shortOnes;
    EXPECT_EQ(DumpOf(b), std::string(10, '1') + std::string(30, '0'));
    // Or with a longer vector sets nothing beyond this size.
    BTLBitVec c(3, 0);
    c |= BTLBitVec(40, 1);
    EXPECT_EQ(c, BTLBitVec(3, 1));
    EXPECT_EQ(c.FindFirstClear(), BTLBitVec::npos);

    BTLBitVec x = FromDump("1100");
    x ^= FromDump("0110");
    EXPECT_EQ(DumpOf(x), "1010");
    x ^= BTLBitVec(40, 1);
    EXPECT_EQ(DumpOf(x), "0101");
    BTLBitVec r = FromDump("1111");
    r.RemoveMatches(FromDump("01"));
    EXPECT_EQ(DumpOf(r), "1011");
    r &= FromDump("1110");
    EXPECT_EQ(DumpOf(r), "1010");
}

TEST(BitVec, ComparisonsSubsetsAndMatches) {
    EXPECT_NE(BTLBitVec(10, 0), BTLBitVec(11, 0));
    EXPECT_EQ(FromDump("101"), FromDump("101"));
    EXPECT_NE(FromDump("101"), FromDump("100"));

    BTLBitVec small = FromDump("11");
    BTLBitVec wide(64, 0);
    wide.SetBit(1, 1);
    EXPECT_TRUE(small.isSubset(wide));  // its second word is 0
    wide.SetBit(40, 1);
    EXPECT_FALSE(small.isSubset(wide));
    EXPECT_FALSE(FromDump("10").isSubset(FromDump("01")));
    EXPECT_TRUE(small.HasAnyMatchingSetBits(wide));
    EXPECT_FALSE(FromDump("10").HasAnyMatchingSetBits(FromDump("01")));
}

TEST(BitVec, StreamForm) {
    EXPECT_EQ(btltest::Encode(BTLBitVec()), Bytes(16, 0));

    BTLBitVec v(33, 0);
    v.SetBit(0, 1);
    v.SetBit(32, 1);
    const Bytes bytes = btltest::Encode(v);
    EXPECT_EQ(bytes, (Bytes{33, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  //
                            1,  0, 0, 0, 1, 0, 0, 0}));
    BTLBitVec back(7, 1);
    btltest::Decode(bytes, back);
    EXPECT_EQ(back, v);

    // Set spare bits in a stored word are dropped on reading.
    Bytes spare = bytes;
    spare[20] = 0xFF;
    btltest::Decode(spare, back);
    EXPECT_EQ(back, v);
}

TEST(BitVec, ShortOrHostileStreamThrowsAndLeavesTheVector) {
    const BTLBitVec original(5, 1);
    Bytes truncated = btltest::Encode(BTLBitVec(64, 1));
    truncated.pop_back();
    BTLBitVec v = original;
    EXPECT_THROW(btltest::Decode(truncated, v), btl::BTLBufferUnderrunException);
    EXPECT_EQ(v, original);

    // 2^64 - 1 bits announced, a few bytes present.
    Bytes hostile(20, 0xFF);
    hostile[16] = 1;
    plexaro::testing::AllocationCounter probe;
    EXPECT_THROW(btltest::Decode(hostile, v), btl::BTLBufferUnderrunException);
    EXPECT_LT(probe.LargestRequestBytes(), 4096u);
    EXPECT_EQ(v, original);
}

}  // namespace
