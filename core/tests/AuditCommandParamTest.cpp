// Command parameters and targets: golden stream forms, round trips of every type, and short or
// hostile input.

#include <PlexaroCore/CommandTarget.h>
#include <PlexaroCore/ControlParam.h>

#include <gtest/gtest.h>

#include "WireTestSupport.h"

namespace {

using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Written;
using nvlstatus::CCommandTarget;
using nvlstatus::CControlParam;

TEST(ControlParam, IntRangeStreamsEveryView) {
    const Bytes expected = Written([](btl::IBTLOutStream& out) {
        out.WriteUShort(4);
        out.WriteUChar(3);
        out.WriteInt(3);
        out.WriteInt(3);  // the double view holds the two ints
        out.WriteInt(9);
        out.WriteUInt(0);  // empty text
        out.WriteInt(3);
        out.WriteInt(9);
        out.WriteInt(3);
        out.WriteInt(9);
        out.WriteUInt64(0);
    });
    EXPECT_EQ(Hex(expected), Hex(BodyOf(CControlParam(3, 9))));
}

TEST(ControlParam, DefaultIsNoneWithZeroViews) {
    Bytes expected(2 + 1 + 4 + 8 + 4 + 4 + 4 + 8 + 8, 0);
    expected[0] = 6;
    EXPECT_EQ(Hex(expected), Hex(BodyOf(CControlParam())));
}

TEST(ControlParam, EveryTypeRoundTrips) {
    const std::vector<CControlParam> cases = {CControlParam(true),
                                              CControlParam(false),
                                              CControlParam(-17),
                                              CControlParam(2.5),
                                              CControlParam(std::string("lvl")),
                                              CControlParam(1, 5),
                                              CControlParam(-1.5, 99.25),
                                              CControlParam()};
    for (const CControlParam& param : cases) {
        CControlParam copy;
        ReadFrom(BodyOf(param), copy);
        EXPECT_EQ(param.GetParamType(), copy.GetParamType());
        EXPECT_TRUE(param == copy) << "type " << param.GetParamType();
    }
    CControlParam range(-1.5, 99.25);
    double lower = 0, upper = 0;
    range.GetLower(lower);
    range.GetUpper(upper);
    EXPECT_EQ(-1.5, lower);
    EXPECT_EQ(99.25, upper);
    std::string text;
    CControlParam("lvl").GetVal(text);
    EXPECT_EQ("lvl", text);
}

TEST(ControlParam, ShortStreamThrowsAndLeavesParamAlone) {
    Bytes bytes = BodyOf(CControlParam(std::string("abc")));
    bytes.resize(bytes.size() - 1);
    CControlParam param(7);
    EXPECT_THROW(ReadFrom(bytes, param), btl::BTLBufferUnderrunException);
    EXPECT_EQ(CControlParam::PT_Int, param.GetParamType());
    EXPECT_EQ(7, param.GetInt());
}

TEST(CommandTarget, DwordIdentifierForm) {
    const CCommandTarget target(0x01020304u);
    EXPECT_TRUE(target.IsDWORDBasedIdentifier());
    const Bytes expected = Written([](btl::IBTLOutStream& out) {
        out.WriteUInt64(0);
        out.WriteUInt(0x01020304u);
        out.WriteInt(-1);
        out.WriteUInt(0);
    });
    EXPECT_EQ(Hex(expected), Hex(BodyOf(target)));
}

TEST(CommandTarget, MachineIdFormRoundTrips) {
    const CCommandTarget target(std::vector<std::uint64_t>{1, 2, 3}, 12, "EUR=");
    const Bytes bytes = BodyOf(target);
    ASSERT_EQ(8u + 24u + 4u + 4u + 4u + 4u, bytes.size());
    EXPECT_EQ(Hex(Bytes(4, 0xFF)), Hex(Bytes(bytes.begin() + 32, bytes.begin() + 36)));
    CCommandTarget copy;
    ReadFrom(bytes, copy);
    EXPECT_TRUE(copy == target);
    EXPECT_FALSE(copy.IsDWORDBasedIdentifier());
    EXPECT_EQ(12, copy.GetRecSet());
    EXPECT_EQ("EUR=", copy.GetRecord());
}

TEST(CommandTarget, AbsurdCountThrowsBeforeAllocating) {
    const Bytes bytes = Written([](btl::IBTLOutStream& out) {
        out.WriteUInt64(UINT64_MAX / 2);
        out.WriteUInt64(1);
    });
    CCommandTarget target;
    EXPECT_THROW(ReadFrom(bytes, target), btl::BTLBufferUnderrunException);
}

}  // namespace
