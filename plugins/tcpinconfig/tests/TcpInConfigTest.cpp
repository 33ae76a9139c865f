// The configuration readers over stored texts built item by item as the class definitions
// write them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "PlexaroTcpInConfig/TcpInConfig.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

// The stored form: every byte as two upper-case hexadecimal digits, numbers least significant
// byte first.
std::string Hex(uint64_t value, int bytes) {
    std::string out;
    char digits[3];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02X",
                      static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        out += digits;
    }
    return out;
}
std::string B(unsigned value) {
    return Hex(value, 1);
}
std::string I(int32_t value) {
    return Hex(static_cast<uint32_t>(value), 4);
}
std::string C(uint64_t value) {
    return Hex(value, 8);
}
std::string S(const std::string& text) {
    std::string out = C(text.size());
    for (unsigned char c : text) out += B(c);
    return out;
}
std::string Filter(const std::vector<std::string>& addresses) {
    std::string out = B(1) + C(addresses.size());
    for (const auto& a : addresses) out += S(a);
    return out;
}
std::string Tail(const std::string& port, int logging, int size, int clear) {
    return S(port) + I(logging) + I(size) + I(clear);
}
// A version 5 connection block with every number distinct.
std::string Block5(const std::string& host, const std::string& port) {
    return B(5) + I(2) + I(0) + I(1) + I(1) + I(250) + I(4096) + I(30) + I(7) + I(9) + S(host) +
           S(port);
}

// Collects log lines; fatal entries return instead of ending the process.
class LogCapture {
public:
    LogCapture() {
        btl::InitializeLoggingDir("TcpInConfigTest", false, m_install.Path("Logs").c_str(), true,
                                  true);
        Texts().clear();
        btl::SetLoggingProc(&Record, m_slot);
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr, m_slot);
        btl::ShutdownLogging();
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(Texts().begin(), Texts().end(), text));
    }

private:
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Record(int, int64_t, const char* text) { Texts().emplace_back(text); }

    plexaro::testing::TempInstallation m_install;
    uint64_t m_slot = btl::kNewLoggingSlot;
};

TEST(TcpIn2HandlerConfig, GoldenVersionOneText) {
    CTcpIn2HandlerConfig config;
    config.ReadText(
        "01"
        "0400000000000000"
        "37373838"
        "01000000"
        "64000000"
        "00000000");
    EXPECT_EQ(config.port, "7788");
    EXPECT_EQ(config.activityLogging, 1);
    EXPECT_EQ(config.maxActivityLogMB, 100);
    EXPECT_EQ(config.clearIfNoConnections, 0);
}

TEST(TcpIn2HandlerConfig, VersionsReadTheirItemsAndKeepTheRestAtDefaults) {
    struct Case {
        const char* name;
        std::string text;
        std::string port;
        int logging, size, clear, validation;
        std::vector<std::string> filter;
        int blocks;
    } cases[] = {
        {"empty", "", "7788", 0, 100, 0, 1, {}, 0},
        {"version 1", B(1) + Tail("7790", 1, 50, 1), "7790", 1, 50, 1, 1, {}, 0},
        {"unknown version", B(9) + Tail("7791", 0, 10, 0), "7791", 0, 10, 0, 1, {}, 0},
        {"version 2", B(2) + I(0) + Tail("7792", 1, 250, 0), "7792", 1, 250, 0, 1, {}, 0},
        {"version 3",
         B(3) + Filter({"10.0.0.1", "10.0.0.2", "10.0.0.1"}) + I(1) + Block5("host1", "9000") +
             Tail("7793", 0, 100, 1),
         "7793",
         0,
         100,
         1,
         1,
         {"10.0.0.1", "10.0.0.2"},
         1},
        {"version 4",
         B(4) + I(0) + Filter({"192.168.1.9"}) + I(2) + Block5("host1", "9000") + B(2) +
             S("host2") + S("9001") + Tail("7794", 1, 20, 0),
         "7794",
         1,
         20,
         0,
         0,
         {"192.168.1.9"},
         2},
        {"filter of another version",
         B(4) + I(1) + B(2) + I(0) + Tail("7795", 0, 100, 0),
         "7795",
         0,
         100,
         0,
         1,
         {},
         0},
        {"stored checksum after the items",
         B(1) + Tail("7796", 0, 100, 0) + "9F3A",
         "7796",
         0,
         100,
         0,
         1,
         {},
         0},
    };
    for (const Case& c : cases) {
        CTcpIn2HandlerConfig config;
        config.ReadText(c.text);
        EXPECT_EQ(config.port, c.port) << c.name;
        EXPECT_EQ(config.activityLogging, c.logging) << c.name;
        EXPECT_EQ(config.maxActivityLogMB, c.size) << c.name;
        EXPECT_EQ(config.clearIfNoConnections, c.clear) << c.name;
        EXPECT_EQ(config.overLengthValidation, c.validation) << c.name;
        EXPECT_EQ(std::vector<std::string>(config.ipFilter.GetAddresses().begin(),
                                           config.ipFilter.GetAddresses().end()),
                  c.filter)
            << c.name;
        EXPECT_EQ(config.primary.has_value(), c.blocks >= 1) << c.name;
        EXPECT_EQ(config.secondary.has_value(), c.blocks == 2) << c.name;
    }
}

TEST(TcpoConnectionConfig, EachVersionReadsItsPartOfTheBlock) {
    struct Case {
        std::string text;
        int heartbeatMin, changedOnly, conflation, extra2;
        const char* host;
        const char* port;
    } cases[] = {
        {Block5("a", "1"), 2, 0, 1, 9, "a", "1"},
        {B(4) + I(0) + I(1) + I(1) + I(250) + I(4096) + I(30) + I(7) + I(9) + S("b") + S("2"), 1, 0,
         1, 9, "b", "2"},
        {B(3) + I(1) + I(1) + I(250) + I(4096) + I(30) + I(7) + I(9) + S("c") + S("3"), 1, 1, 1, 9,
         "c", "3"},
        {B(2) + S("d") + S("4"), 1, 1, 0, 5, "d", "4"},
        {B(6), 1, 1, 0, 5, "127.0.0.1", "7788"},
    };
    for (const Case& c : cases) {
        // Read as the primary block of a version 2 handler string.
        CTcpIn2HandlerConfig config;
        config.ReadText(B(2) + I(1) + c.text + Tail("7788", 0, 100, 0));
        ASSERT_TRUE(config.primary.has_value());
        const CTcpoConnectionConfig& block = *config.primary;
        EXPECT_EQ(block.clientHeartbeatMin, c.heartbeatMin) << c.host;
        EXPECT_EQ(block.changedFieldsOnly, c.changedOnly) << c.host;
        EXPECT_EQ(block.conflation, c.conflation) << c.host;
        EXPECT_EQ(block.extra2, c.extra2) << c.host;
        EXPECT_EQ(block.host, c.host);
        EXPECT_EQ(block.port, c.port);
        EXPECT_EQ(config.port, "7788") << "the tail follows the block: " << c.host;
    }
    CTcpIn2HandlerConfig config;
    config.ReadText(B(2) + I(1) + Block5("h", "p") + Tail("7788", 0, 100, 0));
    const CTcpoConnectionConfig& b = *config.primary;
    EXPECT_EQ(std::vector<int32_t>({b.clientHeartbeatMin, b.changedFieldsOnly, b.conflation,
                                    b.conflateByAck, b.conflationInterval, b.maxMessageSize,
                                    b.serverHeartbeatSec, b.extra1, b.extra2}),
              std::vector<int32_t>({2, 0, 1, 1, 250, 4096, 30, 7, 9}));
}

TEST(PvqlInHandlerConfig, VersionsReadTheirItemsAndKeepTheRestAtDefaults) {
    struct Case {
        const char* name;
        std::string text;
        std::string port;
        int ignoreEmpty, hashMode;
        size_t filter;
    } cases[] = {
        {"empty", "", "7789", 0, 0, 0},
        {"version 1", B(1) + Tail("8001", 1, 100, 0), "8001", 0, 0, 0},
        {"version 2", B(2) + I(0) + Tail("8002", 1, 100, 0), "8002", 0, 0, 0},
        {"version 3", B(3) + Filter({"1.1.1.1"}) + I(0) + Tail("8003", 1, 100, 0), "8003", 0, 0, 1},
        {"version 4",
         B(4) + I(1) + I(2) + Filter({"1.1.1.1", "2.2.2.2"}) + I(0) + Tail("8004", 1, 100, 1),
         "8004", 1, 2, 2},
    };
    for (const Case& c : cases) {
        CPvqlInHandlerConfig config;
        config.ReadText(c.text);
        EXPECT_EQ(config.port, c.port) << c.name;
        EXPECT_EQ(config.ignoreEmptyValues, c.ignoreEmpty) << c.name;
        EXPECT_EQ(config.hashValueMode, c.hashMode) << c.name;
        EXPECT_EQ(config.ipFilter.GetAddresses().size(), c.filter) << c.name;
    }
}

TEST(HandlerConfig, ShortOrLyingTextThrowsUnderrunWithoutAllocatingForTheCount) {
    const std::string texts[] = {
        B(1) + S("7788") + I(1),                      // ends inside the tail
        B(3) + B(1) + C(UINT64_MAX) + S("10.0.0.1"),  // a count far beyond the text
        B(1) + C(uint64_t{1} << 40) + "3737",         // a string length far beyond the text
        "0",                                          // half a byte
    };
    for (const std::string& text : texts) {
        CTcpIn2HandlerConfig config;
        EXPECT_THROW(config.ReadText(text), btl::BTLBufferUnderrunException) << text;
    }
}

TEST(StaticRecordSetConfig, FilterAndConnectionMarkers) {
    CStaticRecordSetConfig v4;
    v4.ReadText(B(4) + Filter({"10.1.1.1"}) + B(10) + Block5("h", "1") + B(11),
                ETcpInProgram::eTcpIn2);
    EXPECT_TRUE(v4.ipFilter.Contains("10.1.1.1"));
    ASSERT_TRUE(v4.primary.has_value());
    EXPECT_EQ(v4.primary->host, "h");
    EXPECT_FALSE(v4.secondary.has_value());

    // Older versions have no filter; the markers follow at once.
    CStaticRecordSetConfig v3;
    v3.ReadText(B(3) + B(11) + B(10) + B(2) + S("h2") + S("2"), ETcpInProgram::eTcpIn2);
    EXPECT_TRUE(v3.ipFilter.IsEmpty());
    EXPECT_FALSE(v3.primary.has_value());
    ASSERT_TRUE(v3.secondary.has_value());
    EXPECT_EQ(v3.secondary->port, "2");

    CStaticRecordSetConfig pvql;
    pvql.ReadText(B(4) + Filter({"10.1.1.2"}) + B(11) + B(11), ETcpInProgram::ePvqlIn);
    EXPECT_TRUE(pvql.ipFilter.Contains("10.1.1.2"));
}

TEST(RecordSetConfig, SpreadsheetInputRefusesConnectionBlocksFatally) {
    LogCapture log;
    CStaticRecordSetConfig stat;
    stat.ReadText(B(4) + Filter({}) + B(10) + Block5("h", "1") + B(11), ETcpInProgram::ePvqlIn);
    EXPECT_EQ(log.Count("TC2I<-->TCPO connection not supported."), 1);
    EXPECT_FALSE(stat.primary.has_value());

    CDynamicRecordSetConfig dyn;
    dyn.ReadText(B(4) + Filter({}) + B(11) + B(10) + Block5("h", "1") + C(0),
                 ETcpInProgram::ePvqlIn);
    EXPECT_EQ(log.Count("PVQLI<-->TCPO connection not supported."), 1);
    EXPECT_FALSE(dyn.secondary.has_value());
}

TEST(DynamicRecordSetConfig, TimestampRulesByTrigger) {
    const std::string rules = C(4) + S("BID") + S("BID_TIME") + S("") + S("IGNORED") + S("ASK") +
                              S("ASK_TIME") + S("BID") + S("BID_STAMP");
    struct Case {
        const char* name;
        std::string text;
        ETcpInProgram program;
        size_t filter;
        bool primary;
        int warnings;
    } cases[] = {
        {"version 4", B(4) + Filter({"1.2.3.4"}) + B(10) + Block5("h", "1") + B(11) + rules,
         ETcpInProgram::eTcpIn2, 1, true, 0},
        {"version 3", B(3) + B(11) + B(11) + rules, ETcpInProgram::eTcpIn2, 0, false, 0},
        {"version 1", B(1) + rules, ETcpInProgram::eTcpIn2, 0, false, 0},
        {"spreadsheet", B(4) + Filter({"1.2.3.4"}) + B(11) + B(11) + rules, ETcpInProgram::ePvqlIn,
         1, false, 1},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CDynamicRecordSetConfig config;
        config.timestampRules["OLD"] = "OLD_TIME";
        config.ReadText(c.text, c.program);
        EXPECT_EQ(config.timestampRules,
                  (std::map<std::string, std::string>{{"ASK", "ASK_TIME"}, {"BID", "BID_STAMP"}}))
            << c.name;
        EXPECT_EQ(config.ipFilter.GetAddresses().size(), c.filter) << c.name;
        EXPECT_EQ(config.primary.has_value(), c.primary) << c.name;
        EXPECT_EQ(log.Count("Null timestamp field found in PvqlInDefs - skipping."), c.warnings)
            << c.name;
    }
}

}  // namespace
