// The Ovrel feedback messages: golden bodies (the throttle values' wire order, an empty status
// page) and reading from a delivered body, with a short body refused.

#include "WireTestSupport.h"

#include <PlexaroCore/OvrelMsgs.h>

#include <gtest/gtest.h>

namespace {

using namespace ovrel;
using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Route;

template <class M>
Bytes To(M&& message, std::int32_t dest) {
    message.SetDestination(dest);
    return BodyOf(message);
}

TEST(OvrelMsgs, GoldenBodies) {
    const std::int32_t values[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(Hex(To(msgs::CThrottleMsg("R", 5, values), 4)),
              "81 84 01 00 00 00 52 05 00 00 00 01 00 00 00 02 00 00 00 04 00 00 00 05 00 00 00 "
              "03 00 00 00 80");
    EXPECT_EQ(Hex(To(msgs::COvrelOutputStatus(COvrelStatusPage()), 4)),
              "81 84 00 00 00 00 00 00 00 00 80");
    EXPECT_EQ(Hex(To(msgs::COvrelIncorrectVer(), 300)), "81 02 AC 01 00 80");
    EXPECT_EQ(Hex(To(msgs::COvrelContributionState(eStopRequested), 4)), "81 84 03 00 00 00 80");
}

TEST(OvrelMsgs, ReadingTakesTheSenderAndRefusesShortBodies) {
    const std::int32_t values[5] = {1, 2, 3, 4, 5};
    msgs::CThrottleMsg throttle;
    ReadFrom(Route(To(msgs::CThrottleMsg("R", 5, values), 4), 9, 4), throttle);
    EXPECT_EQ(throttle.GetSender(), 9);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(throttle.GetValue(k), k + 1);

    // An ACK that ends after its record name.
    Bytes shortAck = {0x89, 0x01, 0x00, 0x00, 0x00, 0x52};
    msgs::CACKMsg ack;
    EXPECT_THROW(ReadFrom(shortAck, ack), btl::BTLBufferUnderrunException);
    // A page that announces more lines than its bytes could hold.
    Bytes hostile = {0x89, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    msgs::COvrelOutputStatus page;
    EXPECT_THROW(ReadFrom(hostile, page), btl::BTLBufferUnderrunException);
}

}  // namespace
