// The Kernel routing frame: packed numbers, frames and tear-offs as the sender writes them, and
// the Kernel's parsing and per-recipient delivery, against golden bytes.

#include <PlexaroCore/KernelRoutingMsg.h>
#include <PlexaroCore/RoutingFrame.h>

#include <gtest/gtest.h>

#include <random>

#include "DataModelTestSupport.h"
#include "WireTestSupport.h"

namespace {

using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::Route;
using nvldata::testing::Written;
using nvlipcrt::CKernelRoutingMsg;
using nvlipcrt::CRoutingFrame;
using nvlipcrt::CRoutingInfo;

// A body: the frame for `to`, then `fields` written by the caller.
Bytes Framed(std::vector<std::int32_t> to,
             const std::function<void(btl::IBTLOutStream&, CRoutingFrame&)>& fields) {
    return Written([&](btl::IBTLOutStream& out) {
        CRoutingFrame frame;
        frame.BeginFrame(to.data(), to.size(), out);
        fields(out, frame);
        frame.EndFrame(out);
    });
}

void Text(btl::IBTLOutStream& out, const char* text) {
    out.WriteBytes(text, std::strlen(text));
}

TEST(RoutingFrame, PackedNumbersAndSenderIds) {
    struct Case {
        std::int32_t id;
        const char* bytes;
    };
    const Case cases[] = {
        {0, "80"},   {5, "85"},      {300, "02 AC"},         {16384, "01 00 80"},
        {127, "FF"}, {128, "01 80"}, {-1, "7F 7F 7F 7F FF"}, {2147483647, "07 7F 7F 7F FF"}};
    for (const Case& c : cases) {
        const CRoutingInfo info(c.id);
        const Bytes bytes = nvldata::testing::BodyOf(info);
        EXPECT_EQ(Hex(bytes), c.bytes) << c.id;
        CRoutingInfo back;
        nvldata::testing::ReadFrom(bytes, back);
        EXPECT_EQ(back.GetSenderId(), c.id);
    }
    EXPECT_EQ(CRoutingInfo().GetSenderId(), -1);
}

TEST(RoutingFrame, ReversedNumbersInTearOffTrailers) {
    // A tear-off whose content is 297 bytes long has length 300: its trailer is AC 02, 80.
    const Bytes body = Framed({}, [](btl::IBTLOutStream& out, CRoutingFrame& frame) {
        frame.BeginTearOff(nullptr, 0, out);
        const std::string content(299, 'x');
        out.WriteBytes(content.data(), content.size());
        frame.EndTearOff(out);
    });
    ASSERT_EQ(body.size(), 1u + 300u + 3u + 2u);
    EXPECT_EQ(Hex(Bytes(body.begin() + 301, body.begin() + 304)), "AC 02 80");
    // The frame trailer: the position just past that trailer (304), reversed.
    EXPECT_EQ(Hex(Bytes(body.end() - 2, body.end())), "B0 02");
}

TEST(RoutingFrame, OneRecipientAndNone) {
    EXPECT_EQ(Hex(Framed({7}, [](auto&, auto&) {})), "81 87 80");
    EXPECT_EQ(Hex(Route(Framed({7}, [](auto&, auto&) {}), 3, 7)), "83");
    EXPECT_EQ(Hex(Framed({}, [](auto&, auto&) {})), "80 80");

    CKernelRoutingMsg kernel;
    ASSERT_TRUE(nvldata::testing::Parse(
        kernel, Framed({5, 300}, [](auto& out, auto&) { Text(out, "hi"); })));
    ASSERT_EQ(kernel.GetRecipIdCount(), 2u);
    EXPECT_EQ(kernel.GetRecipId(0), 5);
    EXPECT_EQ(kernel.GetRecipId(1), 300);
    EXPECT_EQ(kernel.GetTearOffCount(), 0u);
    EXPECT_EQ(Hex(nvldata::testing::Deliver(kernel, 3, 5)), "83 68 69");
}

TEST(RoutingFrame, TearOffReachesOnlyTheRecipientsItNames) {
    // "A", a tear-off for 9 only holding "B", then "C"; the message goes to 9 and 12.
    const Bytes body = Framed({9, 12}, [](btl::IBTLOutStream& out, CRoutingFrame& frame) {
        const std::int32_t only9[] = {9};
        Text(out, "A");
        frame.BeginTearOff(only9, 1, out);
        Text(out, "B");
        frame.EndTearOff(out);
        Text(out, "C");
    });
    EXPECT_EQ(Hex(body), "82 89 8C 41 81 89 42 83 80 43 89");
    EXPECT_EQ(Hex(Route(body, 3, 9)), "83 41 42 43");
    EXPECT_EQ(Hex(Route(body, 3, 12)), "83 41 43");
}

TEST(RoutingFrame, TearOffWithoutRecipientsReachesEveryone) {
    const Bytes body = Framed({9, 12}, [](btl::IBTLOutStream& out, CRoutingFrame& frame) {
        frame.BeginTearOff(nullptr, 0, out);
        Text(out, "all");
        frame.EndTearOff(out);
    });
    EXPECT_EQ(Hex(Route(body, 4, 9)), "84 61 6C 6C");
    EXPECT_EQ(Hex(Route(body, 4, 12)), "84 61 6C 6C");
}

TEST(RoutingFrame, TearOffsInARowKeepTheBodyOrder) {
    const std::int32_t only9[] = {9};
    const std::int32_t only12[] = {12};
    const std::int32_t both[] = {12, 9};
    const Bytes body = Framed({9, 12}, [&](btl::IBTLOutStream& out, CRoutingFrame& frame) {
        frame.BeginTearOff(only9, 1, out);
        Text(out, "a");
        frame.EndTearOff(out);
        frame.BeginTearOff(only12, 1, out);
        Text(out, "b");
        frame.EndTearOff(out);
        Text(out, "-");
        frame.BeginTearOff(both, 2, out);
        Text(out, "c");
        frame.EndTearOff(out);
    });
    CKernelRoutingMsg kernel;
    ASSERT_TRUE(nvldata::testing::Parse(kernel, body));
    EXPECT_EQ(kernel.GetTearOffCount(), 3u);
    EXPECT_EQ(Hex(nvldata::testing::Deliver(kernel, 1, 9)), "81 61 2D 63");
    EXPECT_EQ(Hex(nvldata::testing::Deliver(kernel, 1, 12)), "81 62 2D 63");
    EXPECT_EQ(Hex(nvldata::testing::Deliver(kernel, 1, 40)), "81 2D");
}

TEST(RoutingFrame, BufferGrowsInWholeStepsAndIsReused) {
    CKernelRoutingMsg kernel;
    const std::string big(5000, 'z');
    const Bytes large = Framed({2}, [&](auto& out, auto&) { Text(out, big.c_str()); });
    ASSERT_TRUE(nvldata::testing::Parse(kernel, large));
    EXPECT_EQ(nvldata::testing::Deliver(kernel, 1, 2).size(), 1 + big.size());
    const Bytes small = Framed({2}, [](auto& out, auto&) { Text(out, "s"); });
    ASSERT_TRUE(nvldata::testing::Parse(kernel, small));
    EXPECT_EQ(Hex(nvldata::testing::Deliver(kernel, 1, 2)), "81 73");
}

TEST(RoutingFrame, MalformedFramesAreRefusedNotRouted) {
    nvldata::testing::LogCapture log;
    const char* bodies[] = {
        "",                      // nothing at all
        "85",                    // five recipients announced, none present
        "81 07",                 // an ID that never ends
        "81 87 41",              // no trailer: the last byte does not end a number
        "81 87 41 8A",           // trailer points past the fields
        "7F 7F 7F 7F 7F 80 80",  // a recipient count longer than five bytes
        "80 41 42 83 85",        // tear-off chain leads into the header
        "80 80 81 FF 84",        // tear-off length larger than the body before it
        "80 80 41 82 85 84",     // link that points forward (no end to the chain)
    };
    for (const char* hex : bodies) {
        Bytes bytes;
        for (std::size_t k = 0; hex[k] != 0;) {
            bytes.push_back(
                static_cast<unsigned char>(std::stoul(std::string(hex + k, 2), nullptr, 16)));
            k += hex[k + 2] == ' ' ? 3 : 2;
        }
        CKernelRoutingMsg kernel;
        EXPECT_FALSE(nvldata::testing::Parse(kernel, bytes)) << hex;
    }
    EXPECT_FALSE(log.At(btl::LOG_LEVEL_ERROR).empty());
}

TEST(RoutingFrame, RandomBodiesNeverReadOutsideTheBuffer) {
    // Whatever arrives, Parse answers and Stream writes only bytes of the body.
    nvldata::testing::LogCapture log;
    std::mt19937 random(7);
    CKernelRoutingMsg kernel;
    for (int round = 0; round < 5000; ++round) {
        Bytes body(std::uniform_int_distribution<int>(0, 24)(random));
        for (unsigned char& byte : body)
            byte = static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(random));
        if (nvldata::testing::Parse(kernel, body)) {
            const Bytes delivered = nvldata::testing::Deliver(kernel, 1, 9);
            EXPECT_LE(delivered.size(), 1 + body.size());
        }
    }
}

}  // namespace
