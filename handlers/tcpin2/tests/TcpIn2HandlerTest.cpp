// The TCP/IP input v2 handler object in this process: golden exchanges, the record rules, the
// address rules and the clearing when the last client leaves.

#include <PlexaroConst/NvlConst.h>
#include <XmlConfigStore/PersistDataProps.h>

#include "Tc2iHandlerFixture.h"
#include "TcpIn2Handler.h"

using namespace tc2itest;
using namespace tcpitest;

namespace {

class TestTcpIn2 : public CTcpIn2 {
public:
    using CTcpIn2::OnHandlerEdit;
    using CTcpIn2::OnStartup;
    using CTcpIn2::OnTimerTick;
    using CTcpIn2::ReadSettings;
};

using TcpIn2Test = HandlerFixture<TestTcpIn2>;

TEST_F(TcpIn2Test, EmptySettingsGiveTheDefaults) {
    const STc2iSettings settings = handler_->ReadSettings("");
    EXPECT_EQ(settings.port, "7788");
    EXPECT_TRUE(settings.validClients.empty());
    EXPECT_EQ(settings.activityLogging, 0);
    EXPECT_EQ(settings.clearIfNoConnections, 0);
    EXPECT_EQ(settings.overLengthValidation, 1);
}

TEST_F(TcpIn2Test, GoldenExchanges) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()));
    Client c(port_);
    // Revision 1.00a of the current syntax is not registered: refused, the connection stays.
    EXPECT_EQ(Exchange(c, Negotiate("TC2Ipc000000Rev1.00a"), 8), kProtocolNak);
    EXPECT_EQ(Exchange(c, Negotiate("TC2Ipc000000Rev2.00a"), 8), kProtocolAck);
    EXPECT_EQ(Exchange(c, Connect(1, "01", "30")), Ack(1, false));  // not activated: standby
    handler_->OnTimerTick();
    EXPECT_EQ(Read(c, 7), kHeartbeat);
    EXPECT_EQ(Exchange(c, Command('F', 2, Body("|PRICES/ABC^BID=1.5$"))), Ack(2, false));
    EXPECT_EQ(Value("PRICES", "ABC", "BID"), "1.5");
    const std::string unknown = "Field update for unknown field [BAD] in record set [PRICES].";
    EXPECT_EQ(Exchange(c, Command('F', 3, Body("|PRICES/ABC^BAD=1$")), 13 + unknown.size()),
              Nak(3, unknown, false));
    // A Ping before Connect ends a new connection.
    Client early(port_);
    EXPECT_EQ(Exchange(early, Negotiate("TC2Ipc000000Rev2.00a"), 8), kProtocolAck);
    ASSERT_TRUE(early.peer.Write(Command('P', 1, "")));
    EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
        early.received += early.peer.ReadAvailable(&early.closed);
        return early.closed;
    }));
    EXPECT_TRUE(log_.Has("Peer [127.0.0.1] : Unexpected command byte [0x50] while awaiting "
                         "Connect COMMAND message."));
}

TEST_F(TcpIn2Test, CommandsFollowTheRecordRules) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()));
    auto c = Ready();
    const auto nak = [&](uint32_t id, const std::string& frame, const std::string& reason) {
        EXPECT_EQ(Exchange(*c, frame, 13 + reason.size()), Nak(id, reason, false)) << reason;
    };
    nak(2, Command('F', 2, Body("|PRICES/XYZ^BID=1$")),
        "Field update for unknown record [XYZ] in static record set[PRICES].");
    nak(3, Command('F', 3, Body("|NONE/XYZ^BID=1$")), "Field update for unknown record set [NONE].");
    // The first field stays set when the second is refused.
    nak(4, Command('F', 4, Body("|PRICES/DEF^BID=7^ASK=12345$")),
        "Overlength update [12345] for field [ASK] in record set [PRICES] rejected.");
    EXPECT_EQ(Value("PRICES", "DEF", "BID"), "7");
    EXPECT_EQ(Exchange(*c, Command('F', 5, Body("|PRICES/DEF^ASK=1234$"))), Ack(5, false));
    // Dynamic records: a field update adds, the maximum holds, drops and synchronise work.
    EXPECT_EQ(Exchange(*c, Command('F', 6, Body("|DYN/D1^BID=1$"))), Ack(6, false));
    EXPECT_EQ(Value("DYN", "D1", "BID"), "1");
    EXPECT_EQ(Exchange(*c, Command('R', 7, Body("|DYN/D2>A/D1>A$"))), Ack(7, false));
    nak(8, Command('R', 8, Body("|DYN/D3>A$")),
        "Maximum dynamic records limit met for record set [DYN]. Record [D3] not added.");
    EXPECT_EQ(Exchange(*c, Command('R', 9, Body("|DYN/D2>D/D9>D$"))), Ack(9, false));
    EXPECT_FALSE(Has("DYN", "D2"));
    nak(10, Command('R', 10, Body("|PRICES/ABC>D$")),
        "Unable to modify static record set [PRICES]. Record Update command failed.");
    EXPECT_EQ(Exchange(*c, Command('S', 11, Body("|DYN/S1/S2$"))), Ack(11, false));
    EXPECT_FALSE(Has("DYN", "D1"));
    EXPECT_TRUE(Has("DYN", "S1"));
    EXPECT_TRUE(Has("DYN", "S2"));
    nak(12, Command('S', 12, Body("|PRICES/ABC$")),
        "Unable to modify static record set [PRICES]. Synchronize command failed.");
    // Values arrive in the ANSI code page under revision 1.
    auto v1 = Ready(tcpi::kRevision1_00aOld);
    EXPECT_EQ(Exchange(*v1, Command('F', 2, Body("|PRICES/ABC^BID=\xE9$"))), Ack(2, false));
    EXPECT_EQ(Value("PRICES", "ABC", "BID"), "\xC3\xA9");
}

TEST_F(TcpIn2Test, ValidClientsShutOutOtherAddressesAndAChangedSetDisconnects) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort(), {"10.1.1.1"}));
    Client refused(port_);
    EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
        refused.peer.ReadAvailable(&refused.closed);
        return refused.closed;
    }));
    EXPECT_TRUE(log_.Has("Attempt to connect by prohibited IP address [127.0.0.1]."));
    // An edit that lets loopback in, then one that does not.
    const int port = port_;
    const auto edit = [&](const std::vector<std::string>& clients) {
        Configure([&](nvlcfg::CHandler& node) {
            CNuvolar3HandlerProps props;
            props.SetConfigString(TcpIn2Settings(port, clients));
            node.Properties().SetPropertyString(nvlcfg::CHandler::PrivCfg, props.toXML(), true);
        });
        handler_->OnHandlerEdit(*handler_->GetConfigModel().Handlers().FindByName(
                                    handler_->GetHandlerName()),
                                nvlcfg::CHandler::PrivCfg);
    };
    edit({"10.1.1.1", "127.0.0.1"});
    auto c = Ready();
    edit({"10.1.1.1"});
    EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
        c->peer.ReadAvailable(&c->closed);
        return c->closed;
    }));
}

TEST_F(TcpIn2Test, TheLastClientLeavingClearsTheRecordsWhenConfigured) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort(), {}, 1));
    {
        auto c = Ready();
        EXPECT_EQ(Exchange(*c, Command('F', 2, Body("|PRICES/ABC^BID=5$|DYN/D1^BID=1$"))), Ack(2, false));
        EXPECT_EQ(Value("PRICES", "ABC", "BID"), "5");
    }
    ASSERT_TRUE(sockettest::RunUntil(em(), [&] { return handler_->GetConnectedClientCount() == 0; }));
    EXPECT_TRUE(log_.Has("Last client disconnected, now clearing all records"));
    EXPECT_EQ(Value("PRICES", "ABC", "BID"), "");
    EXPECT_FALSE(Has("DYN", "D1"));
}

TEST_F(TcpIn2Test, PageRowsAreMappedAndTriggerFieldsStampTheirTimestamp) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i) {
        std::string name;
        nvlconst::BuildHandlerPageRowFieldName(i, name);
        rows.push_back(name);
    }
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()), [&](nvlcfg::CHandler& node) {
        nvlcfg::CRecordSet& pages = node.RecordSets().Add("PAGES");
        pages.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBased, true, true);
        pages.Properties().SetPropertyLong(nvlcfg::CRecordSet::rt_PageWidth, 80, true);
        pages.Properties().SetPropertyLong(nvlcfg::CRecordSet::rt_PageHeight, 3, true);
        pages.Records().Add("PAGE1");
        // Version 1: no address set; prefix "ROW", padded row numbers.
        SetPrivate(pages, B(1) + S("ROW") + I(1), "");
        nvlcfg::CRecordSet& stamped = node.RecordSets().Add("STAMPED");
        stamped.Properties().SetPropertyBool(nvlcfg::CRecordSet::DynRecdBased, true, true);
        for (const char* field : {"BID", "ASK", "BID_TIME"}) stamped.Fields().Add(field);
        SetPrivate(stamped, "", B(4) + Filter({}) + B(0) + B(0) + C(1) + S("BID") + S("BID_TIME"));
    });
    auto c = Ready();
    EXPECT_EQ(Exchange(*c, Command('F', 2, Body("|PAGES/PAGE1^ROW01=Hello$"))), Ack(2, false));
    // Row fields are padded to the page width by the model.
    EXPECT_EQ(Value("PAGES", "PAGE1", rows[0].c_str()).substr(0, 6), "Hello ");
    const std::string invalid = "Invalid row name [ROW1] supplied for Record Set [PAGES].";
    EXPECT_EQ(Exchange(*c, Command('F', 3, Body("|PAGES/PAGE1^ROW1=x$")), 13 + invalid.size()),
              Nak(3, invalid, false));
    EXPECT_EQ(Exchange(*c, Command('F', 4, Body("|STAMPED/S1^ASK=1$"))), Ack(4, false));
    EXPECT_EQ(Value("STAMPED", "S1", "BID_TIME"), "");
    EXPECT_EQ(Exchange(*c, Command('F', 5, Body("|STAMPED/S1^BID=2$"))), Ack(5, false));
    const std::string stamp = Value("STAMPED", "S1", "BID_TIME");
    EXPECT_EQ(stamp.size(), 14u) << stamp;
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
}

TEST_F(TcpIn2Test, PersistenceAdmitsTheRevisionsEndingInB) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()), [](nvlcfg::CHandler& node) {
        CPersistDataProps persist;
        persist.SetConfig({true});
        node.Properties().SetPropertyString(nvlcfg::CHandler::PersistData, persist.toXML(), true);
    });
    auto b = Ready(tcpi::kRevision2_00b);
    EXPECT_EQ(Exchange(*b, Command('P', 2, "")), Ack(2, false));
    Client unregistered(port_);
    EXPECT_EQ(Exchange(unregistered, Negotiate(tcpi::kRevision1_00a), 8), kProtocolNak);
}

TEST_F(TcpIn2Test, WithoutPersistenceTheRevisionsEndingInBAreRefused) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()));
    Client c(port_);
    EXPECT_EQ(Exchange(c, Negotiate(tcpi::kRevision2_00b), 8), kProtocolNak);
    EXPECT_EQ(Exchange(c, Negotiate(tcpi::kRevision1_00b), 8), kProtocolNak);
    EXPECT_EQ(Exchange(c, Negotiate(tcpi::kRevision1_00aOld), 8), kProtocolAck);
}

TEST_F(TcpIn2Test, AnAbsurdFrameLengthIsRefusedAndTheHandlerRunsOn) {
    Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()));
    auto bad = Ready();
    ASSERT_TRUE(bad->peer.Write(std::string(1, '\x02') + Be32(0x7FFFFFF0u)));
    EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
        bad->peer.ReadAvailable(&bad->closed);
        return bad->closed;
    }));
    auto good = Ready();
    EXPECT_EQ(Exchange(*good, Command('P', 2, "")), Ack(2, false));
}

}  // namespace
