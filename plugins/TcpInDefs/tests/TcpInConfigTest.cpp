// The TCP/IP input configuration strings: the exact texts the handler program reads.
#include "TcpInConfig.h"

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLException.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kDefaultHandler =
    "03040000000000000037373737000000000A000000000000003C00000000000000";
const char* const kDefaultPage = "010400000000000000524F575F00000000";
const char* const kBidTimeChain =
    "0301000000000000000300000000000000424944040000000000000054494D45"
    "0500000000000000434841494E";

std::string Std(const qz::QZString& s) {
    return std::string(s.data(), s.length());
}
qz::QZString QZ(const std::string& s) {
    return qz::QZString(s.data(), s.size());
}

TEST(TcpInConfigTest, WritersGiveTheExactTexts) {
    EXPECT_EQ(Std(CTcpInHandlerConfig().Write()), kDefaultHandler);
    EXPECT_EQ(Std(CTcpInPageConfig().Write()), kDefaultPage);
    CTcpInDynamicConfig dynamic;
    dynamic.timestampRules["BID"] = "TIME";
    dynamic.chainName = "CHAIN";
    EXPECT_EQ(Std(dynamic.Write()), kBidTimeChain);
}

TEST(TcpInConfigTest, HandlerVersionsKeepDefaultsOfLaterItems) {
    struct Case {
        const char* text;
        const char* port;
        int logging, logMB, disconnect, timeout, clear;
    } cases[] = {
        // Version 1: the port only.
        {"01040000000000000038303030", "8000", 0, 10, 0, 60, 0},
        // Version 2: logging, not the inactivity items.
        {"0204000000000000003830303001000000FA000000", "8000", 1, 250, 0, 60, 0},
        {"030400000000000000383030300100000019000000010000001E00000001000000", "8000", 1, 25, 1, 30,
         1},
        // Items after those of the version are ignored (a stored checksum, for one).
        {"01040000000000000038303030FFFFFFFF", "8000", 0, 10, 0, 60, 0},
    };
    for (const Case& c : cases) {
        CTcpInHandlerConfig config;
        config.Read(c.text);
        EXPECT_EQ(Std(config.port), c.port) << c.text;
        EXPECT_EQ(config.activityLogging, c.logging) << c.text;
        EXPECT_EQ(config.maxActivityLogMB, c.logMB) << c.text;
        EXPECT_EQ(config.disconnectIfNoMessages, c.disconnect) << c.text;
        EXPECT_EQ(config.inactivityTimeoutSec, c.timeout) << c.text;
        EXPECT_EQ(config.clearIfNoConnections, c.clear) << c.text;
        // Written back, every string becomes the newest version.
        EXPECT_EQ(Std(config.Write()).substr(0, 2), "03");
    }
}

TEST(TcpInConfigTest, DynamicVersionsAndRepeatedTriggers) {
    CTcpInDynamicConfig config;
    config.timestampRules["OLD"] = "RULE";
    config.chainName = "OLD";
    config.Read("01");  // version 1 holds no rules and no chain; reading clears the rules
    EXPECT_TRUE(config.timestampRules.empty());
    EXPECT_EQ(Std(config.chainName), "OLD");

    // Version 2, two rules for BID: the last one holds; no chain name.
    CTcpInDynamicConfig repeated;
    repeated.Read(
        "020200000000000000030000000000000042494404000000000000005449"
        "4D450300000000000000424944050000000000000054494D4532");
    EXPECT_EQ(repeated.timestampRules.size(), 1u);
    EXPECT_EQ(repeated.timestampRules["BID"], "TIME2");
    EXPECT_EQ(Std(repeated.chainName), "");

    CTcpInDynamicConfig chained;
    chained.Read(kBidTimeChain);
    EXPECT_EQ(chained.timestampRules, (std::map<std::string, std::string>{{"BID", "TIME"}}));
    EXPECT_EQ(Std(chained.chainName), "CHAIN");
}

TEST(TcpInConfigTest, ShortTextsThrowUnderrun) {
    const std::string handler = kDefaultHandler;
    const std::string page = kDefaultPage;
    const std::string dynamic = kBidTimeChain;
    for (std::size_t cut : {0, 2, 10, 20, 30, 64}) {
        CTcpInHandlerConfig config;
        EXPECT_THROW(config.Read(QZ(handler.substr(0, cut))), btl::BTLBufferUnderrunException)
            << cut;
    }
    for (std::size_t cut : {2, 18, 26}) {
        CTcpInPageConfig config;
        EXPECT_THROW(config.Read(QZ(page.substr(0, cut))), btl::BTLBufferUnderrunException);
    }
    for (std::size_t cut : {std::size_t{10}, std::size_t{40}, dynamic.size() - 2}) {
        CTcpInDynamicConfig config;
        EXPECT_THROW(config.Read(QZ(dynamic.substr(0, cut))), btl::BTLBufferUnderrunException);
    }
    // Counts and lengths from the text do not decide what is allocated.
    CTcpInDynamicConfig huge;
    EXPECT_THROW(huge.Read("03FFFFFFFFFFFFFF7F"), btl::BTLBufferUnderrunException);
    EXPECT_THROW(huge.Read("0301000000000000000000000000000010"), btl::BTLBufferUnderrunException);
}

TEST(TcpInConfigTest, StoredWithChecksumRoundTrips) {
    CTcpInHandlerConfig handler;
    handler.port = "9001";
    handler.disconnectIfNoMessages = 1;
    handler.inactivityTimeoutSec = 3600;
    CTcpInPageConfig page;
    page.rowPrefix = "LINE";
    page.padRowNumbers = 1;
    CTcpInDynamicConfig dynamic;
    dynamic.timestampRules = {{"ASK", "ATIME"}, {"BID", "BTIME"}};
    dynamic.chainName = "0#CHAIN";

    std::string stored[] = {Std(handler.Write()), Std(page.Write()), Std(dynamic.Write())};
    for (std::string& text : stored) {
        btl::AppendChecksum(text);
        ASSERT_TRUE(btl::ValidateChecksum(text));
        std::string bare;
        btl::RemoveChecksum(text, bare);
        text = bare;
    }
    CTcpInHandlerConfig handlerBack;
    handlerBack.Read(QZ(stored[0]));
    EXPECT_EQ(Std(handlerBack.port), "9001");
    EXPECT_EQ(handlerBack.disconnectIfNoMessages, 1);
    EXPECT_EQ(handlerBack.inactivityTimeoutSec, 3600);
    EXPECT_EQ(Std(handlerBack.Write()), Std(handler.Write()));
    CTcpInPageConfig pageBack;
    pageBack.Read(QZ(stored[1]));
    EXPECT_EQ(Std(pageBack.rowPrefix), "LINE");
    EXPECT_EQ(pageBack.padRowNumbers, 1);
    CTcpInDynamicConfig dynamicBack;
    dynamicBack.Read(QZ(stored[2]));
    EXPECT_EQ(dynamicBack.timestampRules, dynamic.timestampRules);
    EXPECT_EQ(Std(dynamicBack.chainName), "0#CHAIN");
}

}  // namespace
