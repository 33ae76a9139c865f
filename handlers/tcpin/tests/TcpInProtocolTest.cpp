// The contributor message grammar: well-formed bodies, each malformed shape with its log text,
// and the function codes.

#include <gtest/gtest.h>

#include <string>

#include "TcpInProtocol.h"
#include "TcpInTestSupport.h"

using tcpin::CTcpInMessage;
using tcpin::EFunction;
using tcpin::EParseResult;
using tcpintest::Body;

namespace {

EParseResult Parse(const std::string& body, CTcpInMessage& message, std::string& error) {
    const char* text = nullptr;
    const EParseResult result =
        tcpin::ParseTcpInBody(body.data(), static_cast<uint32_t>(body.size()), message, text);
    error = text != nullptr ? text : "";
    return result;
}

TEST(TcpInProtocolTest, WellFormedBodiesGiveTheirTokensAndPairsInOrder) {
    CTcpInMessage m;
    std::string error;
    ASSERT_EQ(Parse(Body("FS 11 RS GS R1 RS BID US 1.5 FS"), m, error), EParseResult::eComplete);
    EXPECT_EQ(m.function, "11");
    EXPECT_EQ(m.param, "");
    EXPECT_EQ(m.record, "R1");
    EXPECT_EQ(m.fields, (tcpin::TFieldList{{"BID", "1.5"}}));

    ASSERT_EQ(Parse(Body("FS 21 RS CH1 GS R7 RS BID US 1 RS BID US 2 RS ASK US FS"), m, error),
              EParseResult::eComplete);
    EXPECT_EQ(m.param, "CH1");
    EXPECT_EQ(m.fields, (tcpin::TFieldList{{"BID", "1"}, {"BID", "2"}, {"ASK", ""}}));

    ASSERT_EQ(Parse(Body("GS R1 FS"), m, error), EParseResult::eComplete);
    EXPECT_EQ(m.function, "");
    EXPECT_EQ(m.record, "R1");
    EXPECT_TRUE(m.fields.empty());

    // A value is cut at its first NUL byte.
    ASSERT_EQ(Parse(Body("GS R1 RS BID US ") + std::string("1.5\0junk", 8) + "\x1C", m, error),
              EParseResult::eComplete);
    EXPECT_EQ(m.fields, (tcpin::TFieldList{{"BID", "1.5"}}));
}

TEST(TcpInProtocolTest, MalformedBodiesNameTheirFault) {
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"RS R1 FS", "Bad Insert : no leading GS or FS"},
        {"X", "Bad Insert : no leading GS or FS"},
        {"FS 11 RS GS R1 FS X", "Bad Insert : characters after FS"},
        {"FS 11 GS", "Bad Insert : no RS Param following function."},
        {"FS 11 RS P RS", "Bad Insert : no GS Record Name following function and param."},
        {"GS R1 US", "Bad Insert : no RS/Field Value pair or FS following record name."},
        {"GS R1 RS BID FS", "Bad Insert : no US separating field/value pair."},
        {"GS R1 RS BID US 1 US", "Bad Insert : no FS/RS following field/value pair."},
    };
    for (const auto& c : cases) {
        CTcpInMessage m;
        std::string error;
        EXPECT_EQ(Parse(Body(c.body), m, error), EParseResult::eFailed) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
    }
    CTcpInMessage m;
    std::string error;
    EXPECT_EQ(Parse(Body("FS 11 RS GS R1 RS BID US 1.5"), m, error), EParseResult::eIncomplete);
}

TEST(TcpInProtocolTest, TokensLongerThan255BytesAreMalformed) {
    CTcpInMessage m;
    std::string error;
    const std::string fits(255, 'v');
    ASSERT_EQ(Parse(Body("GS R1 RS BID US ") + fits + "\x1C", m, error), EParseResult::eComplete);
    EXPECT_EQ(m.fields[0].second, fits);
    for (const std::string& body :
         {Body("GS R1 RS BID US ") + fits + "v\x1C", "\x1D" + std::string(10000, 'r') + "\x1C",
          "\x1C" + std::string(256, '1') + "\x1E\x1DR\x1C"}) {
        EXPECT_EQ(Parse(body, m, error), EParseResult::eFailed);
        EXPECT_EQ(error, "Bad Insert : token longer than 255 bytes.");
    }
}

TEST(TcpInProtocolTest, FunctionCodesAreWholeTextsAndNamedByTheirFirstTwoCharacters) {
    const struct {
        const char* code;
        EFunction function;
        bool reply;
        const char* name;
    } cases[] = {
        {"00", EFunction::ePing, false, "Ping"},
        {"01", EFunction::ePing, true, "PingAck"},
        {"10", EFunction::eInsert, false, "Insert"},
        {"11", EFunction::eInsert, true, "InsertAck"},
        {"20", EFunction::eDynInsert, false, "DynInsert"},
        {"21", EFunction::eDynInsert, true, "DynInsertAck"},
        {"30", EFunction::eDynDrop, false, "DynDrop"},
        {"31", EFunction::eDynDrop, true, "DynDropAck"},
        {"40", EFunction::eDynSync, false, "DynSync"},
        {"41", EFunction::eDynSync, true, "DynSyncAck"},
        {"", EFunction::eInsert, false, "Unknown"},
        {"91", EFunction::eUnknown, false, "Unknown"},
        {"100", EFunction::eUnknown, false, "Insert"},
        {"1", EFunction::eUnknown, false, "Unknown"},
        {"10 ", EFunction::eUnknown, false, "Insert"},
        {"12", EFunction::eUnknown, false, "Unknown"},
    };
    for (const auto& c : cases) {
        bool reply = true;
        EXPECT_EQ(tcpin::ClassifyFunction(c.code, reply), c.function) << c.code;
        EXPECT_EQ(reply, c.reply) << c.code;
        EXPECT_STREQ(tcpin::GetFunctionName(c.code), c.name) << c.code;
    }
}

TEST(TcpInProtocolTest, TheLatencyAlarmCountsFromItsConfiguredMillisecondsAcrossATickWrap) {
    EXPECT_TRUE(tcpin::IsLatencyAlarm(1000, 1100, 100));
    EXPECT_FALSE(tcpin::IsLatencyAlarm(1000, 1099, 100));
    EXPECT_TRUE(tcpin::IsLatencyAlarm(0xFFFFFFC0u, 60, 100));  // 124 ms across the wrap
    EXPECT_FALSE(tcpin::IsLatencyAlarm(0xFFFFFFC0u, 20, 100));
    EXPECT_FALSE(tcpin::IsLatencyAlarm(0, 1000000, 0));
}

}  // namespace
