// The data fault-tolerance manager of an Ovrel pair in one process: two handlers' data models,
// the active one connecting to the backup over a real loopback socket. The backup receives the
// image clear request, the stored tags and the image in that order, then tracked changes and
// schema changes, until the two models are equal; feedback drops the settled tags.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcSocket.h>
#include <Brantel/BTLWaitableTimer.h>
#include <HandlerFrame/FtolHost.h>
#include <HandlerFrame/FtolManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCoreTesting/ModelReplica.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "PlexaroTesting/RunUntil.h"

namespace {

using namespace std::chrono_literals;
using plexaro::testing::LogCapture;

class TestTag : public ovrel::ITagData {
public:
    void Stream(btl::IBTLOutStream& out) const override { out.WriteInt(number); }
    void Stream(btl::IBTLInStream& in) override { in.ReadInt(number); }
    std::int32_t number = 0;
};

ovrel::TagDataPtr Tag(std::int32_t number) {
    auto tag = std::make_shared<TestTag>();
    tag->number = number;
    return tag;
}

// One input handler: its data model with handler "IH" (layers 0 and 1), a static record set
// "RS" and a record set "DYN" of dynamic records, and its data fault-tolerance side.
struct Side : ovrel::IFtolHost, ovrel::INotificationManagerSink {
    Side(btl::BTLEventManager& em, bool active) : em(em), active(active) {
        handler = &data.Handlers().Add("IH");
        handler->Properties().SetPropertyLong(nvldata::CHandler::prop_LayerCount, 2, true);
        updates = std::make_unique<ovrel::CUpdateManager>(data, 1);
        auto& rs = handler->RecordSets().Add("RS");
        auto& dyn = handler->RecordSets().Add("DYN");
        dyn.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        for (auto* set : {&rs, &dyn}) {
            set->FieldDefs().Add("BID");
            set->FieldDefs().Add("ASK");
            set->FieldDefs().Add(nvlconst::GetNuvolarSequenceNumberField());
        }
        rs.Records().Add("R1");
        rs.Records().Add("R2");
    }

    void Start(const btl::BTLIpcAddress& address) {
        pipe = address;
        manager = std::make_unique<ovrel::CFtolManager>(this, *this, *updates, false);
    }
    std::string BoundPort() {
        auto* acceptor = dynamic_cast<btl::BTLIpcSocketAcceptor*>(
            manager->GetConnection().GetAcceptor()->GetIpcAcceptor());
        return acceptor == nullptr ? "0" : std::to_string(acceptor->GetBoundPort());
    }
    // Sets input-layer values inside one model transaction.
    void Set(const std::string& recordSet, const std::string& record, std::uint64_t fid,
             std::int32_t value, bool add = false) {
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_DataUpdate);
        auto& set = handler->RecordSets().GetByName(recordSet);
        auto& rec = add ? set.Records().Add(record) : set.Records().GetByName(record);
        rec.GetField(fid).SetValue(1, nvldata::CValue(value));
    }
    std::vector<std::int32_t> Stored(const std::string& record) {
        std::vector<std::int32_t> out;
        auto& rec = handler->RecordSets().GetByName("RS").Records().GetByName(record);
        for (const auto& entry : updates->GetRecordUpdates(rec)->GetUpdates())
            out.push_back(entry.sequence);
        return out;
    }

    // IFtolHost
    bool IsHandlerActivated() const override { return active; }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetHandler() override { return handler; }
    btl::BTLEventManager& GetEvtMgr() override { return em; }
    bool GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& listen,
                            std::size_t index) const override {
        EXPECT_EQ(1u, index);
        address = pipe;
        listen = !active;
        return true;
    }
    std::vector<std::string> GetFtolPartnerAddresses() const override { return {"127.0.0.1"}; }
    void FlushPersistentData(const nvldata::CRecordSet&) override { ++flushes; }
    std::uint64_t GetInputLayer() const override { return 1; }

    // INotificationManagerSink
    nvldata::CRecord* GetDataRecord(const std::string& name) override {
        for (auto& set : handler->RecordSets())
            if (auto* record = set.Records().FindByName(name)) return record;
        return nullptr;
    }
    void OnOutputContributionState(ovrel::EOutputHandlerState) override {}
    void OnSendACK(nvldata::CRecord&, ovrel::ITagData*, int, bool) override {}
    void OnSendThrottle(nvldata::CRecord&, ovrel::ITagData*, int, int, int, int, int) override {}
    void OnSendNAK(nvldata::CRecord&, ovrel::ITagData*, int) override {}
    void OnDropRecord(nvldata::CRecord&) override {}
    void CreateFtolUpdateTag(ovrel::TagDataPtr& tag) override { tag = std::make_shared<TestTag>(); }

    btl::BTLEventManager& em;
    bool active;
    nvldata::CData data{true};
    nvldata::CHandler* handler = nullptr;
    std::unique_ptr<ovrel::CUpdateManager> updates;
    std::unique_ptr<ovrel::CFtolManager> manager;
    btl::BTLIpcAddress pipe;
    int flushes = 0;
};

// The order of what the backup's endpoint received, from its debug lines.
std::vector<std::string> Received(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& entry : LogCapture::Entries()) {
        const std::string& text = entry.text;
        if (text.find("endpoint RECV datamodel initialise") != std::string::npos)
            out.push_back("clear");
        else if (text.find("endpoint RECV update tag") != std::string::npos)
            out.push_back("tag");
        else if (text.find("endpoint RECV data update") != std::string::npos)
            out.push_back("data");
    }
    (void)log;
    return out;
}

TEST(FtolManager, TheBackupFollowsTheActiveHandlerAndDropsSettledTags) {
    LogCapture log;
    btl::BTLEventManager em;
    Side primary(em, true), backup(em, false);
    primary.Set("RS", "R1", 0, 100);
    primary.Set("DYN", "D1", 1, 7, true);
    auto& r1 = primary.handler->RecordSets().GetByName("RS").Records().GetByName("R1");
    for (std::int32_t sequence : {3, 5, 7})
        primary.updates->AddUpdateWithSeqNo(r1, Tag(sequence), sequence, false);
    // The backup holds a dynamic record of its own, which the image clear request removes.
    backup.Set("DYN", "OLD", 0, 1, true);

    backup.Start(btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0"));
    primary.Start(
        btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", backup.BoundPort()));
    ASSERT_TRUE(RunUntil(em, [&] { return Received(log).size() >= 5; }));
    EXPECT_EQ((std::vector<std::string>{"clear", "tag", "tag", "tag", "data"}), Received(log));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_DEBUG, "Data ftol sending inital data image"));
    EXPECT_EQ(2, backup.flushes);
    EXPECT_EQ((std::vector<std::int32_t>{3, 5, 7}), backup.Stored("R1"));
    EXPECT_EQ(nvldata::testing::DumpModel(primary.data), nvldata::testing::DumpModel(backup.data));

    // Tracked values and a new dynamic record follow, one record per write opportunity.
    primary.Set("RS", "R2", 1, 42);
    primary.Set("RS", "R1", 0, 101);
    primary.Set("DYN", "D2", 0, 9, true);
    ASSERT_TRUE(RunUntil(em, [&] {
        return nvldata::testing::DumpModel(primary.data) ==
               nvldata::testing::DumpModel(backup.data);
    }));

    // Feedback for 5 settles 3 and 5; 7 stays. A number not stored drops nothing.
    primary.manager->SendFeedbackACK("R1", 5);
    ASSERT_TRUE(RunUntil(em, [&] { return backup.Stored("R1").size() == 1; }));
    EXPECT_EQ((std::vector<std::int32_t>{7}), backup.Stored("R1"));
    primary.manager->SendFeedbackThrottle("R1", 6);
    primary.manager->SendFeedbackThrottle("R1", 7);
    ASSERT_TRUE(RunUntil(em, [&] { return backup.Stored("R1").empty(); }));

    // A tag cached on the active side goes to the backup with the next write opportunity.
    auto& r2 = primary.handler->RecordSets().GetByName("RS").Records().GetByName("R2");
    const auto tag = Tag(0);
    const std::int32_t sequence = primary.updates->AddUpdate(r2, tag);
    primary.manager->CacheUpdateTag(r2, tag, sequence);
    primary.Set("RS", "R2", 1, 43);
    ASSERT_TRUE(RunUntil(em, [&] { return backup.Stored("R2").size() == 1; }));
    EXPECT_EQ(0u, primary.manager->GetSendLaterCount());
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST(FtolManager, ImageRequestsForMissingDataWaitForTheNextTransaction) {
    LogCapture log;
    btl::BTLEventManager em;
    Side primary(em, true);
    primary.Start(btl::BTLIpcAddress());
    primary.manager->OnImageRequest("LATER", "");
    EXPECT_EQ(1u, primary.manager->GetPendingImageRequestCount());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Record not found exception caught while servicing image request for "
                           "recordset [LATER] record[].  Request will be reattempted"));
    {
        nvldata::CScopedDataXact scope(primary.data, nvldata::CDataXactInfo::type_DataUpdate);
        primary.handler->RecordSets().Add("LATER");
    }
    primary.manager->GetData().StartTracking();
    primary.Set("RS", "R1", 0, 1);
    EXPECT_EQ(0u, primary.manager->GetPendingImageRequestCount());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Attempting to generate fault tolerant image for recordset[LATER]"));
}

}  // namespace

namespace {

TEST(FtolManager, TheNotificationManagerMakesOneOnlyForAPair) {
    LogCapture log;
    btl::BTLEventManager em;
    Side primary(em, true);
    primary.pipe = btl::BTLIpcAddress();
    ovrel::CNotificationManager notifications(&primary, primary.data, "IH", 1, nullptr);
    notifications.Connect(primary, 'N');
    EXPECT_EQ(nullptr, notifications.GetFtolManager());
    notifications.OnTimer();
    notifications.OnActivated();
    notifications.Connect(primary, 'P');
    ASSERT_NE(nullptr, notifications.GetFtolManager());
    notifications.OnTimer();
    notifications.OnActivated();
    EXPECT_EQ(1,
              log.Count(btl::LOG_LEVEL_DEBUG, "Data ftol manager notified of handler activation"));
    // Feedback passes on to the manager, which has no partner to tell.
    notifications.OnOvrelACKMessage("R1", 0, 0, true);
    notifications.Connect(primary, 'N');
    EXPECT_EQ(nullptr, notifications.GetFtolManager());
}

}  // namespace
