// The input handler's side of Ovrel feedback on a real data model and a real shared record
// status table: numbering and wrap, cumulative answers per sequence number, refusals from the
// status table, cancellation and NAK-all.

#include <HandlerFrame/OvrelUpdates.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using plexaro::testing::LogCapture;

// A handler's reply details: the client's own order number.
struct OrderTag : ovrel::ITagData {
    explicit OrderTag(int id) : order(id) {}
    void Stream(btl::IBTLOutStream& out) const override { out.WriteInt(order); }
    void Stream(btl::IBTLInStream& in) override { in.ReadInt(order); }
    std::int32_t order;
};

int Order(ovrel::ITagData* tag) {
    return static_cast<OrderTag*>(tag)->order;
}

struct RecordingHandler : ovrel::INotificationManagerSink {
    nvldata::CRecord* GetDataRecord(const std::string& name) override {
        return recordSet->Records().FindByName(name);
    }
    void OnOutputContributionState(ovrel::EOutputHandlerState state) override {
        calls.push_back("state " + std::to_string(state));
    }
    void OnSendACK(nvldata::CRecord& r, ovrel::ITagData* tag, int value, bool flag) override {
        calls.push_back("ACK " + r.GetName() + " " + std::to_string(Order(tag)) + " " +
                        std::to_string(value) + (flag ? " dest" : ""));
    }
    void OnSendThrottle(nvldata::CRecord& r, ovrel::ITagData* tag, int code, int t1, int, int,
                        int t4) override {
        calls.push_back("THR " + r.GetName() + " " + std::to_string(Order(tag)) + " " +
                        std::to_string(code) + " " + std::to_string(t1) + std::to_string(t4));
    }
    void OnSendNAK(nvldata::CRecord& r, ovrel::ITagData* tag, int code) override {
        calls.push_back("NAK " + r.GetName() + " " + std::to_string(Order(tag)) + " " +
                        std::to_string(code));
    }
    void OnDropRecord(nvldata::CRecord& r) override { calls.push_back("drop " + r.GetName()); }
    void CreateFtolUpdateTag(ovrel::TagDataPtr& tag) override {
        tag = std::make_shared<OrderTag>(0);
    }
    nvldata::CRecordSet* recordSet = nullptr;
    std::vector<std::string> calls;
};

class OvrelUpdatesTest : public ::testing::Test {
protected:
    OvrelUpdatesTest()
        : data(true),
          handler(data.Handlers().Add("H")),
          layer(handler.AllocateLayer("Incoming Data")),
          tableName("dftupd-" + std::to_string(getpid()) + "-" + std::to_string(++counter)),
          output(tableName),
          input(tableName) {
        output.Initialise(ovrel::CRecordStatusTable::eRoleOutput);
        input.Initialise(ovrel::CRecordStatusTable::eRoleInput);
        manager = std::make_unique<ovrel::CNotificationManager>(&sink, data, "H", layer, &input);
        nvldata::CRecordSet& rs = handler.RecordSets().Add("RS");
        rs.FieldDefs().Add(nvlconst::GetNuvolarSequenceNumberField());
        rs.FieldDefs().Add("BID");
        sink.recordSet = &rs;
        eurx = &rs.Records().Add("EURX");
        gbp = &rs.Records().Add("GBP");
    }
    bool Update(nvldata::CRecord& record, int order) {
        return manager->OvrelUpdate(record, std::make_shared<OrderTag>(order));
    }
    std::int32_t FieldValue(nvldata::CRecord& record) {
        return record.GetField(nvlconst::GetNuvolarSequenceNumberField()).GetValue(layer).GetLong();
    }
    std::vector<std::int32_t> Queued(nvldata::CRecord& record) {
        std::vector<std::int32_t> out;
        for (const auto& e : manager->GetUpdateManager().GetRecordUpdates(record)->GetUpdates())
            out.push_back(e.sequence);
        return out;
    }

    static inline int counter = 0;
    LogCapture log;
    nvldata::CData data;
    nvldata::CHandler& handler;
    std::uint64_t layer;
    std::string tableName;
    ovrel::CRecordStatusTable output, input;
    RecordingHandler sink;
    std::unique_ptr<ovrel::CNotificationManager> manager;
    nvldata::CRecord* eurx = nullptr;
    nvldata::CRecord* gbp = nullptr;
};

TEST_F(OvrelUpdatesTest, FeedbackAnswersEveryQueuedUpdateUpToItsNumber) {
    for (int order = 100; order < 103; ++order) EXPECT_TRUE(Update(*eurx, order));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), Queued(*eurx));
    EXPECT_EQ(2, FieldValue(*eurx));

    manager->OnOvrelACKMessage("EURX", 1, 0, true);
    manager->OnOvrelACKMessage("EURX", 7, 0, true);  // not queued: nothing
    EXPECT_EQ((std::vector<std::string>{"ACK EURX 100 0 dest", "ACK EURX 101 0 dest"}), sink.calls);
    EXPECT_EQ(std::vector<std::int32_t>{2}, Queued(*eurx));

    sink.calls.clear();
    EXPECT_TRUE(Update(*eurx, 103));
    EXPECT_TRUE(Update(*eurx, 104));
    manager->OnOvrelNAKMessage("EURX", 4, 400);
    EXPECT_EQ((std::vector<std::string>{"NAK EURX 102 400", "NAK EURX 103 400", "NAK EURX 104 400",
                                        "drop EURX"}),
              sink.calls);

    sink.calls.clear();
    manager->OnOvrelNAKMessage("GBP", 0, 7);
    manager->OnOvrelNAKMessage("GBP", 0, 3);
    manager->OnOvrelNAKMessage("NOSUCH", 0, 3);
    EXPECT_EQ(std::vector<std::string>{"drop GBP"}, sink.calls);

    sink.calls.clear();
    EXPECT_TRUE(Update(*gbp, 200));
    manager->OnOvrelThrottleMessage("GBP", 0, 5, 1, 2, 3, 4);
    EXPECT_EQ(std::vector<std::string>{"THR GBP 200 5 14"}, sink.calls);
}

TEST_F(OvrelUpdatesTest, NumbersWrapToZeroAfterTheLargest) {
    auto& updates = manager->GetUpdateManager();
    updates.AddUpdateWithSeqNo(*eurx, std::make_shared<OrderTag>(1),
                               std::numeric_limits<std::int32_t>::max(), true);
    EXPECT_TRUE(Update(*eurx, 2));
    EXPECT_EQ((std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), 0}),
              Queued(*eurx));
    EXPECT_EQ(0, FieldValue(*eurx));
    EXPECT_THROW(updates.AddUpdateWithSeqNo(*eurx, nullptr, -5, true),
                 ovrel::COvrelUpdateException);
}

TEST_F(OvrelUpdatesTest, TheStatusTableRefusesAtOnce) {
    output.SetRecordStatus("EURX", ovrel::RecordStatus{420});
    EXPECT_FALSE(Update(*eurx, 1));
    EXPECT_EQ((std::vector<std::string>{"NAK EURX 1 420", "drop EURX"}), sink.calls);
    EXPECT_TRUE(Queued(*eurx).empty());
    EXPECT_TRUE(Update(*gbp, 2));
    EXPECT_EQ(std::vector<std::int32_t>{0}, Queued(*gbp));

    // No table at all: every update is refused with code 1.
    sink.calls.clear();
    ovrel::CNotificationManager alone(&sink, data, "H", layer, nullptr);
    nvldata::CRecord& fresh = sink.recordSet->Records().Add("CHF");
    EXPECT_FALSE(alone.OvrelUpdate(fresh, std::make_shared<OrderTag>(3)));
    EXPECT_EQ((std::vector<std::string>{"NAK CHF 3 1", "drop CHF"}), sink.calls);
}

TEST_F(OvrelUpdatesTest, CancelNakAllAndContributionState) {
    for (int order = 0; order < 6; ++order) Update(*eurx, order);
    manager->OvrelCancelUpdate(*eurx);
    EXPECT_EQ(4, FieldValue(*eurx));
    EXPECT_TRUE(Update(*eurx, 9));
    EXPECT_EQ(5, Queued(*eurx).back());
    manager->OnOvrelACKMessage("EURX", 2, 0, false);

    ovrel::CNotificationManager& m = *manager;
    nvldata::CRecord& empty = sink.recordSet->Records().Add("EMPTY");
    m.OvrelCancelUpdate(empty);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "OVREL: Attempt to cancel update for record [EMPTY] when the record "
                           "has no updates."));

    sink.calls.clear();
    Update(*gbp, 50);
    Update(*gbp, 51);
    m.OvrelNAKAllQueuedInserts();
    EXPECT_EQ((std::vector<std::string>{"NAK EURX 3 1", "NAK EURX 4 1", "NAK EURX 9 1",
                                        "NAK GBP 50 1", "NAK GBP 51 1"}),
              sink.calls);

    sink.calls.clear();
    m.InformOutputContributionState(ovrel::EOutputHandlerState(3));
    m.OnOvrelPeerDisconnect();
    EXPECT_EQ(std::vector<std::string>{"state 3"}, sink.calls);
    EXPECT_EQ(3, m.GetOutputContributionState());
}

}  // namespace

namespace {

TEST_F(OvrelUpdatesTest, TheSequenceNumberFieldIsMadeWhereFieldsAreDynamic) {
    nvldata::CRecordSet& dynamic = handler.RecordSets().Add("DYN");
    dynamic.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicFields, true, true);
    dynamic.FieldDefs().Add("BID");
    nvldata::CRecord& record = dynamic.Records().Add("JPY");
    nvldata::CRecordSet& fixed = handler.RecordSets().Add("FIXED");
    fixed.FieldDefs().Add("BID");
    nvldata::CRecord& other = fixed.Records().Add("CHF");

    EXPECT_TRUE(Update(record, 1));
    const auto& fieldDef = dynamic.FieldDefs().GetByName(nvlconst::GetNuvolarSequenceNumberField());
    EXPECT_EQ(11, fieldDef.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Length));
    EXPECT_FALSE(fieldDef.Properties().GetPropertyBool(nvldata::CFieldDef::prop_Calculated));
    EXPECT_FALSE(fieldDef.Properties().GetPropertyBool(nvldata::CFieldDef::prop_Contributed));
    EXPECT_EQ(0, FieldValue(record));

    // Without dynamic fields the update is refused with code 1 and the record dropped.
    sink.calls.clear();
    EXPECT_FALSE(Update(other, 2));
    EXPECT_EQ((std::vector<std::string>{"NAK CHF 2 1", "drop CHF"}), sink.calls);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "OVREL: Unable to assign sequence number to update to record [CHF]. "
                           "Unable to find [NUVOLAR_SEQ_NO] field."));
}

}  // namespace
