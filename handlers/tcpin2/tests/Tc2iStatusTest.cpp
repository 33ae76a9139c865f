// The TC2I handler's status items and operator commands, on a handler object in this process
// with a status tree of its own: the port, connected clients and tracing items under the
// handler's status page, and the commands that reset the connections, switch tracing and clear
// a record.

#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include "Tc2iHandlerFixture.h"
#include "TcpIn2Handler.h"
#include "TcpInFrame/TraceServer.h"

using namespace tc2itest;
using namespace tcpitest;

namespace {

class TestTcpIn2 : public CTcpIn2 {
public:
    using CTcpIn2::OnStartup;
};

class Tc2iStatusTest : public HandlerFixture<TestTcpIn2> {
protected:
    void SetUp() override {
        handler_->GetHandlerStatusManager().InitialiseHandlerItem(7, 1, 0, false);
        Start(TcpIn2Settings(plexaro::testing::FreeTcpPort()));
    }
    void TearDown() override {
        tcpi::DisableTracing();
        HandlerFixture<TestTcpIn2>::TearDown();
    }

    nvlstatus::CStatusDataItem* Item(std::uint64_t id) {
        return handler_->GetHandlerStatusManager().GetStatusRoot()->GetSubItem(id, true);
    }
    template <class V>
    V Data(std::uint64_t id) {
        V value{};
        if (nvlstatus::CStatusDataItem* item = Item(id)) item->GetData(value);
        return value;
    }
    void Control(std::uint64_t control, std::uint64_t command, nvldata::CRecordSet* set = nullptr,
                 nvldata::CRecord* record = nullptr) {
        handler_->OnCommand(control, command, {}, HierarchyItemID(), set, record);
    }
};

TEST_F(Tc2iStatusTest, ItemsShowThePortTheClientsAndTracingUnderTheStatusPage) {
    struct Expected {
        std::uint64_t id;
        std::uint16_t metadata;
        std::uint16_t control;
    };
    for (const Expected& e : {Expected{handler_->GetPortItemId(), 203, 200},
                              Expected{handler_->GetConnectedClientsItemId(), 204, 0},
                              Expected{handler_->GetTracingItemId(), 0, 201}}) {
        SCOPED_TRACE(e.metadata);
        nvlstatus::CStatusDataItem* item = Item(e.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetMetadataID(), e.metadata);
        EXPECT_EQ(item->GetControlID(), e.control);
    }
    // The status page of a TcpIn2 handler.
    bool page = false;
    nvlstatus::CStatusDataItem* root = handler_->GetHandlerStatusManager().GetStatusRoot();
    for (auto it = root->GetSubItemBegin(); it != root->GetSubItemEnd(); ++it) {
        if (it->second->IsGroup() && it->second->GetMetadataID() == 200) page = true;
    }
    EXPECT_TRUE(page);

    EXPECT_EQ(Data<std::string>(handler_->GetPortItemId()), std::to_string(port_));
    EXPECT_EQ(Data<std::uint16_t>(handler_->GetConnectedClientsItemId()), 0);
    EXPECT_FALSE(Data<bool>(handler_->GetTracingItemId()));
    auto client = Ready();
    EXPECT_EQ(Data<std::uint16_t>(handler_->GetConnectedClientsItemId()), 1);
}

TEST_F(Tc2iStatusTest, TracingCommandsSwitchTracingAndTheItemFollows) {
    Control(tcpi::CTcpInFrame::c_tracingControlId, 2);
    EXPECT_TRUE(log_.Has("Received request from user to enable tracing"));
    EXPECT_EQ(Data<bool>(handler_->GetTracingItemId()), tcpi::IsTracing());
    EXPECT_TRUE(tcpi::IsTracing());
    Control(tcpi::CTcpInFrame::c_tracingControlId, 3);
    EXPECT_TRUE(log_.Has("Received request from user to disable tracing"));
    EXPECT_FALSE(tcpi::IsTracing());
    EXPECT_FALSE(Data<bool>(handler_->GetTracingItemId()));
    // Other commands on the tracing control do nothing.
    Control(tcpi::CTcpInFrame::c_tracingControlId, 9);
    EXPECT_FALSE(tcpi::IsTracing());
}

TEST_F(Tc2iStatusTest, ResetDropsEveryConnectionAndListensAgain) {
    auto client = Ready();
    Control(tcpi::CTcpInFrame::c_portControlId, 1);
    EXPECT_TRUE(log_.Has("Received request from user to reset connection."));
    EXPECT_TRUE(sockettest::RunUntil(em(), [&] {
        client->received += client->peer.ReadAvailable(&client->closed);
        return client->closed;
    }));
    auto again = Ready();
    EXPECT_EQ(Exchange(*again, Command('F', 2, Body("|PRICES/ABC^BID=1.5$"))), Ack(2, false));
}

TEST_F(Tc2iStatusTest, RecordCommandClearsTheRecordAndOthersAreRefused) {
    auto client = Ready();
    EXPECT_EQ(Exchange(*client, Command('F', 2, Body("|PRICES/ABC^BID=1.5$"))), Ack(2, false));
    nvldata::CRecordSet& prices = handler_->GetHandler()->RecordSets().GetByName("PRICES");
    nvldata::CRecord* abc = prices.Records().FindByName("ABC");
    ASSERT_NE(abc, nullptr);

    Control(tcpi::CTcpInFrame::c_recordControlId, 2, &prices, abc);
    EXPECT_TRUE(log_.Has("Unable to perform user control request 2."));
    EXPECT_EQ(Value("PRICES", "ABC", "BID"), "1.5");
    Control(tcpi::CTcpInFrame::c_recordControlId, 1, &prices, nullptr);
    EXPECT_TRUE(log_.Has("Unable to perform control request 1. - missing record"));
    Control(tcpi::CTcpInFrame::c_recordControlId, 1, &prices, abc);
    EXPECT_EQ(Value("PRICES", "ABC", "BID"), "");
    Control(77, 1);
    EXPECT_TRUE(log_.Has("Unable to perform user control request 77"));

    nvlstatus::CStatusDataItem recordItem(1, 0, 0, nvlstatus::Record, nvlstatus::posRecord,
                                          nullptr, nullptr);
    handler_->OnSetRecordControlID(recordItem, prices, *abc);
    EXPECT_EQ(recordItem.GetControlID(), 202);
}

}  // namespace
