// The TC2I codec: golden frames built and every decode path, including malformed bodies.

#include <gtest/gtest.h>

#include "PlexaroTcpInEngine/TcpiProtocol.h"
#include "TcpiFrames.h"

using namespace tcpitest;

namespace {

std::string Decode(const std::string& frame, bool oldRevision = false) {
    RecordingSink sink;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
    if (oldRevision) {
        tcpi::CProtocol_TC2I00000000Rev1_00a codec(&sink);
        codec.DecodeMessage(bytes, static_cast<uint32_t>(frame.size()));
    } else {
        tcpi::CProtocol_v1 codec(&sink);
        codec.DecodeMessage(bytes, static_cast<uint32_t>(frame.size()));
    }
    return sink.Joined();
}

TEST(TcpiProtocolTest, BuildsGoldenFrames) {
    RecordingSink sink;
    tcpi::CProtocol_v1 codec(&sink);
    codec.SendCommandAck(1, true);
    codec.SendCommandAck(0x01020304, false);
    codec.SendCommandNak(7, nullptr, true);
    codec.SendCommandNak(7, "Bad", false);
    codec.SendProtocolAck();
    codec.SendProtocolNak();
    codec.SendHeartbeat();
    ASSERT_EQ(sink.sent.size(), 7u);
    EXPECT_EQ(sink.sent[0], std::string("\x02\x00\x00\x00\x0D\x06\x09\x1C\x00\x00\x00\x01\x03", 13));
    EXPECT_EQ(sink.sent[1], std::string("\x02\x00\x00\x00\x0D\x06\x09\x1D\x01\x02\x03\x04\x03", 13));
    EXPECT_EQ(sink.sent[2], std::string("\x02\x00\x00\x00\x0D\x15\x09\x1C\x00\x00\x00\x07\x03", 13));
    EXPECT_EQ(sink.sent[3], std::string("\x02\x00\x00\x00\x10\x15\x09\x1D\x00\x00\x00\x07" "Bad\x03", 16));
    EXPECT_EQ(sink.sent[4], kProtocolAck);
    EXPECT_EQ(sink.sent[5], kProtocolNak);
    EXPECT_EQ(sink.sent[6], kHeartbeat);
}

struct Case {
    const char* name;
    std::string frame;
    std::string expected;
    bool oldRevision = false;
};

TEST(TcpiProtocolTest, DecodesMessagesAndBodies) {
    const Case cases[] = {
        {"negotiate", Negotiate("TC2Ipc000000Rev2.00a"), "neg:TC2Ipc000000Rev2.00a"},
        {"protocol ack", kProtocolAck, "pack"},
        {"protocol nak", kProtocolNak, "pnak"},
        {"heartbeat", kHeartbeat, "hb"},
        {"ack", Ack(9), "ack:9:28"},
        {"nak", Nak(9, "why", false), "nak:9:29:why"},
        {"bad protocol kind", Frame('\x07', "\x09"), "bad:Unknown protocol message type byte."},
        {"bad type", Frame('\x42', "xx"), "bad:Unknown message type byte."},
        {"bad ack kind", Frame('\x06', "\x01\x1C" + Be32(1)), "bad:Unknown ACK message type byte."},
        {"short negotiate", Frame('\x07', "\x07TC2I"), "bad:Protocol negotiate message too short."},
        {"connect", Connect(5, "06", "30"), "C:5Y:6:30"},
        {"connect blanks", Connect(5, "  ", "  "), "C:5Y:0:0"},
        {"connect 0 5", Connect(5, "0 ", " 5"), "C:5Y:0:5"},
        {"short connect", Command('C', 5, "01"), "bad:Connect command too short."},
        {"disconnect", Command('D', 3, "", 'N'), "D:3N"},
        {"logon", Command('L', 4, "alice"), "L:4:alice"},
        {"ping", Command('P', 6, ""), "P:6Y"},
        {"lower-case ack", Command('P', 6, "", 'y'), "bad:Unknown RequireAck byte."},
        {"lower-case ack bad letter", Command('Q', 6, "", 'y'), "bad:Unknown RequireAck byte."},
        {"bad letter", Command('Q', 6, ""), "bad:Unknown CommandType byte."},
        {"short command", Frame('\x09', "P"), "bad:Command message too short."},
        // Synchronize.
        {"sync", Command('S', 1, Body("|PRICES/ABC/DEF|RATES$")),
         "S:1 set:PRICES rec:ABC rec:DEF set:RATES end:1"},
        {"sync set only", Command('S', 1, Body("|PRICES$")), "S:1 set:PRICES end:1"},
        {"sync empty set", Command('S', 1, Body("|$")), "S:1 end:0"},
        {"sync no body", Command('S', 1, ""), "S:1 end:0"},
        {"sync inner etx", Command('S', 1, Body("|A/B$junk")), "S:1 set:A rec:B end:1"},
        // Field update.
        {"field", Command('F', 2, Body("|PRICES/ABC^BID=1.5^ASK=1.6/DEF^BID=2$")),
         "F:2 set:PRICES rec:ABC fld:BID val:1.5 fld:ASK val:1.6 rec:DEF fld:BID val:2 end:1"},
        {"field empty value", Command('F', 2, Body("|S/R^F=$")), "F:2 set:S rec:R fld:F val: end:1"},
        {"field escape", Command('F', 2, Body("|S/R^F=1~/2$")), "F:2 set:S rec:R fld:F val:1\x0C" "2 end:1"},
        {"field escape old", Command('F', 2, Body("|S/R^F=1~/2^G=3$")),
         "F:2 set:S rec:R fld:F val:1 rec:2 fld:G val:3 end:1", true},
        {"field escape old ok", Command('F', 2, Body("|S/R^F=1~/Q^G=3$")),
         "F:2 set:S rec:R fld:F val:1 rec:Q fld:G val:3 end:1", true},
        {"field escape letter", Command('F', 2, Body("|S/R^F=1~x$")), "F:2 set:S rec:R fld:F end:0"},
        {"field escape letter old", Command('F', 2, Body("|S/R^F=1~x$")), "F:2 set:S rec:R fld:F end:0", true},
        {"field escape at end", Command('F', 2, Body("|S/R^F=1~")), "F:2 set:S rec:R fld:F end:0"},
        {"field escaped etx", Command('F', 2, Body("|S/R^F=1~$")), "F:2 set:S rec:R fld:F val:1\x03 end:1"},
        {"field second set", Command('F', 2, Body("|S/R^F=1|T/Q^G=2$")),
         "F:2 set:S rec:R fld:F val:1 set:T rec:Q fld:G val:2 end:1"},
        {"field etx in name", Command('F', 2, Body("|S/R$")), "F:2 set:S end:0"},
        {"field empty name", Command('F', 2, Body("|S/^F=1$")), "F:2 set:S end:0"},
        {"field no vt", Command('F', 2, Body("S/R^F=1$")), "F:2 end:0"},
        // Record update.
        {"record", Command('R', 3, Body("|DYN/REC1>A/REC2>D$")), "R:3 set:DYN recA:REC1 recD:REC2 end:1"},
        {"record lower action", Command('R', 3, Body("|DYN/REC1>A/REC2>d$")), "R:3 set:DYN recA:REC1 end:0"},
        {"record missing action", Command('R', 3, Body("|DYN/REC1>$")), "R:3 set:DYN end:0"},
        {"record trailing byte", Command('R', 3, Body("|DYN/REC1>AX$")), "R:3 set:DYN recA:REC1 end:0"},
        {"record cr so plain", Command('R', 3, Body("|DYN/R^=1>A$")), "R:3 set:DYN recA:R\x0D\x0E" "1 end:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.frame, c.oldRevision), c.expected) << c.name;
    }
}

TEST(TcpiProtocolTest, TooShortFramesAreRefusedWithoutReadingPastThem) {
    // Seven bytes of a command type: no letter, no id.
    EXPECT_EQ(Decode(std::string("\x02\x00\x00\x00\x07\x09\x03", 7)), "bad:Command message too short.");
    EXPECT_EQ(Decode(std::string("\x02\x00\x00\x00\x06\x03", 6)), "bad:Message too short.");
    EXPECT_EQ(Decode(std::string("\x02\x00\x00\x00\x07\x15\x03", 7)), "bad:NAK message too short.");
}

}  // namespace
