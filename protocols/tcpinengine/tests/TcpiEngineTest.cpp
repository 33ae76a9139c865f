// The engine over real loopback sockets with a scripted client.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineHarness.h"

using namespace tcpitest;

namespace {

const std::string kPeer = "Peer [127.0.0.1] : ";

TEST_F(EngineTest, NegotiatesRefusesUnknownNamesAndKeepsTheConnection) {
    engine_->AddAllowedProtocol(tcpi::kRevision1_00aOld);
    engine_->AddAllowedProtocol(tcpi::kRevision2_00a);
    engine_->AddAllowedProtocol("TC2Ipc000000Rev9.99z");
    auto c = Open();
    c->Send(Negotiate("TC2Ipc000000Rev2.00b"));
    EXPECT_EQ(Read(*c, 8), kProtocolNak);
    EXPECT_TRUE(log_.Has(kPeer + "Unsupported protocol requested [TC2Ipc000000Rev2.00b]."));
    // Allowed, but no conversation class serves it.
    c->Send(Negotiate("TC2Ipc000000Rev9.99z"));
    EXPECT_EQ(Read(*c, 8), kProtocolNak);
    EXPECT_TRUE(log_.Has(kPeer + "Logic error: Allowed protocol [TC2Ipc000000Rev9.99z] does not "
                                 "have an associated TCPI engine sink."));
    c->Send(Negotiate("TC2Ipc000000Rev2.00a"));
    EXPECT_EQ(Read(*c, 8), kProtocolAck);
    EXPECT_FALSE(c->closed);
    ASSERT_NE(Conversation(), nullptr);
    EXPECT_TRUE(log_.Has(kPeer + "Accepted protocol request for protocol version "
                                 "[TC2Ipc000000Rev2.00a]."));
}

TEST_F(EngineTest, ConnectSetsIdleTimeAndHeartbeatsFollowTheAskedInterval) {
    struct Row {
        const char* idle;
        const char* beat;
        uint32_t idle_s;
        uint32_t beat_s;
    };
    const Row rows[] = {{"00", "00", 300, 0}, {"04", "01", 300, 15}, {"05", "15", 300, 15},
                        {"06", "16", 360, 16}, {"99", "30", 5940, 30}};
    for (const auto& row : rows) {
        auto c = Open();
        c->Send(Negotiate(tcpi::kRevision2_00a));
        ASSERT_EQ(Read(*c, 8), kProtocolAck);
        c->Send(Connect(77, row.idle, row.beat));
        EXPECT_EQ(Read(*c, 13), Ack(77)) << row.idle;
        auto* conversation = Conversation(engine_->ConnectedClientCount() - 1);
        ASSERT_NE(conversation, nullptr);
        EXPECT_EQ(conversation->GetMaxIdleTime_s(), row.idle_s) << row.idle;
        EXPECT_EQ(conversation->GetHeartbeatInterval_s(), row.beat_s) << row.beat;
        c->peer.Close();
        ASSERT_TRUE(sockettest::RunUntil(em_, [&] { return engine_->ConnectedClientCount() == 0; }));
    }
    // "30": a heartbeat at the first pump, then every 30 seconds.
    auto c = Open();
    c->Send(Negotiate(tcpi::kRevision2_00a));
    ASSERT_EQ(Read(*c, 8), kProtocolAck);
    c->Send(Connect(1, "01", "30"));
    ASSERT_EQ(Read(*c, 13), Ack(1));
    engine_->Pump();
    EXPECT_EQ(Read(*c, 7), kHeartbeat);
    g_clock.Advance_s(30);
    engine_->Pump();
    c->Send(Command('P', 2, ""));
    EXPECT_EQ(Read(*c, 13), Ack(2));  // no heartbeat before the ping's ACK
    g_clock.Advance_s(1);
    engine_->Pump();
    EXPECT_EQ(Read(*c, 7), kHeartbeat);
}

TEST_F(EngineTest, ConnectIsAnsweredWithTheStandbyStateWhenNotActive) {
    sink_.active = false;
    auto c = Open();
    c->Send(Negotiate(tcpi::kRevision2_00a));
    ASSERT_EQ(Read(*c, 8), kProtocolAck);
    c->Send(Connect(3));
    EXPECT_EQ(Read(*c, 13), Ack(3, false));
}

TEST_F(EngineTest, WrongFirstFramesAndSilenceEndTheConnection) {
    {
        auto c = Open();
        c->Send(Negotiate(tcpi::kRevision2_00a));
        ASSERT_EQ(Read(*c, 8), kProtocolAck);
        c->Send(Command('P', 1, ""));
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "Unexpected command byte [0x50] while awaiting Connect "
                                     "COMMAND message."));
        EXPECT_TRUE(log_.Has(kPeer + "Client disconnected by host."));
    }
    {
        auto c = Open();
        c->Send(Negotiate(tcpi::kRevision2_00a));
        ASSERT_EQ(Read(*c, 8), kProtocolAck);
        c->Send(kHeartbeat);
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "Unexpected message type byte [0x08] while awaiting "
                                     "Connect COMMAND message."));
    }
    {
        auto c = Open();
        c->Send(Connect(1));
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "Unexpected message type byte [0x09] while awaiting "
                                     "<PROTOCOL> message."));
    }
    {
        auto c = Open();
        g_clock.Advance_s(10);
        engine_->Pump();
        EXPECT_EQ(engine_->ConnectedClientCount(), 1u);
        g_clock.Advance_s(1);
        engine_->Pump();
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "Client has been disconnected as it has not sent the "
                                     "protocol negotiate message in an acceptable timeframe."));
    }
    {
        auto c = Ready();  // idle 300 s
        g_clock.Advance_s(360);
        engine_->Pump();
        EXPECT_FALSE(c->closed);
        g_clock.Advance_s(1);
        engine_->Pump();
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "TCPI client has been disconnected due to heartbeat timeout."));
    }
    EXPECT_EQ(engine_->ConnectedClientCount(), 0u);
    EXPECT_EQ(sink_.count, 0u);
    EXPECT_GE(sink_.noClients, 5);
}

TEST_F(EngineTest, CommandsAreAckedOrNakedWithTheirReason) {
    auto c = Ready();
    c->Send(Command('L', 2, "alice"));
    EXPECT_EQ(Read(*c, 13), Ack(2));
    EXPECT_TRUE(log_.Has(kPeer + "Received logon from user [alice] at IP address [127.0.0.1]."));
    c->Send(Command('F', 3, Body("|PRICES/ABC^BID=1.5$")));
    EXPECT_EQ(Read(*c, 13), Ack(3));
    EXPECT_EQ(sink_.values["PRICES/ABC/BID"], "1.5");
    const std::string reason = "Field update for unknown field [BAD] in record set [PRICES].";
    c->Send(Command('F', 4, Body("|PRICES/ABC^ASK=2^BAD=1$")));
    EXPECT_EQ(Read(*c, 13 + reason.size()), Nak(4, reason));
    // The part before the failure stays.
    EXPECT_EQ(sink_.values["PRICES/ABC/ASK"], "2");
    EXPECT_TRUE(log_.Has(kPeer + "Field update failed:[" + reason + "]"));
    c->Send(Command('F', 5, Body("|PRICES/ABC^BID$")));
    const std::string malformed = "Field update message is not correctly formed.";
    EXPECT_EQ(Read(*c, 13 + malformed.size()), Nak(5, malformed));
    c->Send(Command('S', 6, Body("|DYN/A/B/A$")));
    EXPECT_EQ(Read(*c, 13), Ack(6));
    c->Send(Command('R', 7, Body("|DYN/A>A/B>D$")));
    EXPECT_EQ(Read(*c, 13), Ack(7));
    EXPECT_EQ(sink_.log, (std::vector<std::string>{"sync:DYN:2", "add:A", "drop:B"}));
    // Without RequireAck a success sends nothing; the ping's ACK comes next.
    c->Send(Command('F', 8, Body("|PRICES/DEF^BID=9$"), 'N'));
    c->Send(Command('P', 9, ""));
    EXPECT_EQ(Read(*c, 13), Ack(9));
    EXPECT_EQ(sink_.values["PRICES/DEF/BID"], "9");
    c->Send(Command('D', 10, ""));
    EXPECT_EQ(Read(*c, 13), Ack(10));
    EXPECT_TRUE(WaitClosed(*c));
    EXPECT_TRUE(log_.Has(kPeer + "Client disconnected."));
    EXPECT_TRUE(log_.Has(kPeer + "Conversation closed."));
}

TEST_F(EngineTest, AnErrorInsideTheModelIsNakedAndTheConnectionRunsOn) {
    auto c = Ready();
    c->Send(Command('F', 3, Body("|PRICES/BOOM^BID=1$")));
    EXPECT_EQ(Read(*c, 13 + 20), Nak(3, "Record store failure"));
    c->Send(Command('P', 4, ""));
    EXPECT_EQ(Read(*c, 13), Ack(4));
}

TEST_F(EngineTest, BadFramesDropOnlyTheirConnection) {
    auto good = Ready();
    {
        // An absurd length: refused before anything is allocated.
        auto c = Ready();
        c->Send(std::string(1, '\x02') + Be32(0xFFFFFFF0u) + "\x09");
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Mentions("is above the limit of 1048576"));
    }
    {
        auto c = Ready();
        c->Send(Frame('\x42', "x"));
        EXPECT_TRUE(WaitClosed(*c));
        EXPECT_TRUE(log_.Has(kPeer + "CTcpiProtocol encountered bad message: [Unknown message "
                                     "type byte.]."));
    }
    {
        auto c = Ready();
        c->Send(Connect(5));
        EXPECT_EQ(Read(*c, 13 + 27), Nak(5, "Unexpected Connect command."));
        EXPECT_TRUE(WaitClosed(*c));
    }
    ASSERT_TRUE(sockettest::RunUntil(em_, [&] { return engine_->ConnectedClientCount() == 1; }));
    EXPECT_EQ(sink_.count, 1u);
    good->Send(Command('P', 2, ""));
    EXPECT_EQ(Read(*good, 13), Ack(2));
    // Closed connections are reaped a minute after they ended.
    EXPECT_EQ(engine_->GetClientSocketManager().ClosedCount(), 3u);
    g_clock.Advance_s(61);
    engine_->Pump();
    EXPECT_EQ(engine_->GetClientSocketManager().ClosedCount(), 0u);
}

TEST_F(EngineTest, FieldValuesAreConvertedUnderRevisionOneOnly) {
    auto v1 = Ready(tcpi::kRevision1_00b);
    v1->Send(Command('F', 2, Body("|PRICES/ABC^BID=caf\xE9$")));
    EXPECT_EQ(Read(*v1, 13), Ack(2));
    EXPECT_EQ(sink_.values["PRICES/ABC/BID"], "caf\xC3\xA9");
    auto v2 = Ready(tcpi::kRevision2_00b);
    v2->Send(Command('F', 3, Body("|PRICES/ABC^BID=caf\xE9$")));
    EXPECT_EQ(Read(*v2, 13), Ack(3));
    EXPECT_EQ(sink_.values["PRICES/ABC/BID"], "caf\xE9");
    // The oldest revision has no escapes: ESC before a separator ends the value.
    auto old = Ready(tcpi::kRevision1_00aOld);
    old->Send(Command('F', 4, Body("|PRICES/ABC^ASK=7~^BID=8$")));
    EXPECT_EQ(Read(*old, 13), Ack(4));
    EXPECT_EQ(sink_.values["PRICES/ABC/ASK"], "7");
    EXPECT_EQ(sink_.values["PRICES/ABC/BID"], "8");
}

TEST_F(EngineTest, FieldUpdateWarningsStopAtTwoHundred) {
    auto c = Ready();
    std::string burst;
    for (int i = 0; i < 250; ++i) burst += Command('F', 100 + i, Body("|NOPE/A^B=1$"), 'N');
    c->Send(burst);
    c->Send(Command('P', 1, ""));
    EXPECT_EQ(Read(*c, 13), Ack(1));
    EXPECT_EQ(log_.Count(kPeer + "Field update failed:[Field update for unknown record set [NOPE].]"),
              200);
    EXPECT_EQ(log_.Count(kPeer + "Too many field update failure warnings logged, stopped warning "
                                 "until handler is restarted"),
              1);
}

TEST_F(EngineTest, SuccessfulCommandsGoToTheActivityLog) {
    auto activity = std::make_shared<RecordingActivity>();
    engine_->SetActivityLogger(activity);
    auto c = Ready();
    c->Send(Command('F', 2, Body("|PRICES/ABC^BID=1$")));
    EXPECT_EQ(Read(*c, 13), Ack(2));
    c->Send(Command('F', 3, Body("|PRICES/ABC^XX=1$")));
    Read(*c, 13 + 59);
    c->Send(Command('R', 4, Body("|S/R1>A/R2>D$")));
    EXPECT_EQ(Read(*c, 13), Ack(4));
    EXPECT_EQ(activity->lines,
              (std::vector<std::string>{"@127.0.0.1", "FIELD UPDATE COMMAND:", " TMPL  PRICES",
                                        "   REC ABC", "     FIELD BID  VALUE[1]", "@127.0.0.1",
                                        "RECORD UPDATE COMMAND:", " TMPL  S", "   ADD  REC R1",
                                        "   DROP REC R2"}));
}

TEST_F(EngineTest, ProtocolLoggingWritesEachFrame) {
    // Protocol entries go to the log file only.
    plexaro::testing::TempInstallation install;
    std::filesystem::create_directories(install.Path("Logs"));
    btl::ShutdownLogging();
    btl::InitializeLoggingDir("ProtoTest", false, install.Path("Logs").c_str(), true, false);
    btl::SetProtoLogging(true);
    sink_.protoLogging = true;
    auto c = Ready();
    c->Send(Command('F', 2, Body("|PRICES/ABC^BID=1$")));
    EXPECT_EQ(Read(*c, 13), Ack(2));
    btl::SetProtoLogging(false);
    btl::ShutdownLogging();
    std::ifstream file(install.Path("Logs/ProtoTest_Current.log"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Peer [127.0.0.1] - RECV : "), std::string::npos);
    EXPECT_NE(text.find("                          FIELD VALUE: [1]\r\n"), std::string::npos);
    EXPECT_NE(text.find(" CommandType[F] MsgId[2] RequireAck[Y]"), std::string::npos);
    EXPECT_NE(text.find("MsgHdr STX[2] MsgLen[31] MsgType[09]"), std::string::npos);
    EXPECT_NE(text.find("Peer [127.0.0.1] - SEND : "), std::string::npos);
    EXPECT_NE(text.find("COMMAND ACK MsgId[2] ServerState[\x1C]"), std::string::npos);
}

TEST_F(EngineTest, AddressRulesAdmitAndDropClients) {
    // Only another address is valid: loopback is refused before any protocol message.
    engine_->SetClientCanConnect("10.1.2.3", true);
    {
        sockettest::RawPeer refused(port_);
        Client c(port_);
        EXPECT_TRUE(WaitClosed(c));
        EXPECT_TRUE(log_.Has("Attempt to connect by prohibited IP address [127.0.0.1]."));
        EXPECT_EQ(engine_->ConnectedClientCount(), 0u);
    }
    // A contributor right to one record set lets it in, for that record set only.
    engine_->SetClientCanContribute("127.0.0.1", "DYN");
    auto c = Ready();
    c->Send(Command('F', 2, Body("|DYN/X^F=1$")));
    EXPECT_EQ(Read(*c, 13), Ack(2));
    const std::string refused =
        "(Field Update) IP address [127.0.0.1] cannot contribute to RecordSet [PRICES].";
    c->Send(Command('F', 3, Body("|PRICES/ABC^BID=1$")));
    EXPECT_EQ(Read(*c, 13 + refused.size()), Nak(3, refused));
    // A changed set without this address closes its socket at once.
    engine_->SetClientCanConnect("127.0.0.1", true);
    engine_->SetAllValidClients({"10.9.9.9"});
    EXPECT_TRUE(WaitClosed(*c));
}

TEST(EngineRulesTest, ContributionRightsFollowValidClientsAndContributorSets) {
    struct Sink : EngineSink {} sink;
    tcpi::CEngine engine("", &sink);
    EXPECT_TRUE(engine.IsClientAllowedToConnect("1.1.1.1"));
    EXPECT_TRUE(engine.CanContribute("1.1.1.1", "A"));
    engine.SetClientCanContribute("2.2.2.2", "A");
    EXPECT_FALSE(engine.IsClientAllowedToConnect("1.1.1.1"));
    EXPECT_TRUE(engine.IsClientAllowedToConnect("2.2.2.2"));
    EXPECT_TRUE(engine.CanContribute("2.2.2.2", "A"));
    EXPECT_FALSE(engine.CanContribute("1.1.1.1", "A"));
    EXPECT_TRUE(engine.CanContribute("2.2.2.2", "B"));  // no valid clients yet
    engine.SetClientCanConnect("3.3.3.3", true);
    EXPECT_FALSE(engine.CanContribute("2.2.2.2", "B"));
    EXPECT_TRUE(engine.CanContribute("3.3.3.3", "B"));
    engine.ClearContributors("A");
    EXPECT_TRUE(engine.CanContribute("3.3.3.3", "A"));
    EXPECT_FALSE(engine.IsClientAllowedToConnect("2.2.2.2"));
    engine.SetAllValidClients({});
    EXPECT_TRUE(engine.IsClientAllowedToConnect("2.2.2.2"));
}

}  // namespace
