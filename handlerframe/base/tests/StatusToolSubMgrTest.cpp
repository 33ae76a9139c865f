// The Status Tool's record watches and schema forwarding on a real data model: watches follow
// clients and records, the update filter passes only watched records, and a record set added
// and edited within one transaction reaches the clients as one add followed by its properties.

#include "StatusToolNotifier.h"
#include "StatusToolSubMgr.h"

#include <PlexaroCore/DataModel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvlhand::impl::CStatusToolDataUpdateFilter;
using nvlhand::impl::CStatusToolNotifier;
using nvlhand::impl::CStatusToolSubMgr;

struct Model {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("RS");
    nvldata::CFieldDef& f0 = recordSet.FieldDefs().Add("F0");
    nvldata::CRecord& r1 = recordSet.Records().Add("R1");
    nvldata::CRecord& r2 = recordSet.Records().Add("R2");

    void Update(nvldata::CRecord& record, const char* value) {
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_DataUpdate);
        record.GetField("F0").SetValueASCIIString(layer0, value);
    }
};

TEST(StatusToolSubMgr, WatchesFollowClientsAndRecords) {
    Model m;
    CStatusToolSubMgr subs(m.data);
    subs.Subscribe(m.r1, 7, true);
    subs.Subscribe(m.r1, 7, true);  // a repeat changes nothing
    subs.Subscribe(m.r1, 8, true);
    subs.Subscribe(m.r2, 8, true);
    EXPECT_EQ((std::vector<std::int32_t>{7, 8}), subs.GetRecipients(m.r1));
    EXPECT_EQ((std::vector<std::int32_t>{7, 8}), subs.GetClients());

    subs.Subscribe(m.r1, 7, false);
    EXPECT_EQ((std::vector<std::int32_t>{8}), subs.GetRecipients(m.r1));
    EXPECT_EQ((std::vector<std::int32_t>{8}), subs.GetClients());

    // The last watcher leaving removes the record's local data.
    subs.UnsubscribeAll(8);
    EXPECT_EQ(nullptr, subs.Find(m.r1));
    EXPECT_EQ(nullptr, subs.Find(m.r2));
    EXPECT_TRUE(subs.GetClients().empty());

    // A record that goes leaves every client's set.
    subs.Subscribe(m.r2, 9, true);
    m.data.EnableDeferredDeletion(false);
    {
        nvldata::CScopedDataXact scope(m.data, nvldata::CDataXactInfo::type_ConfigChange);
        m.recordSet.Records().Remove("R2");
    }
    EXPECT_TRUE(subs.GetRecords(9).empty());
    EXPECT_TRUE(subs.GetClients().empty());
}

TEST(StatusToolSubMgr, OnlyWatchedRecordsCollectUpdates) {
    Model m;
    CStatusToolSubMgr subs(m.data);
    CStatusToolDataUpdateFilter filter(subs);
    nvldata::utils::CUpdateTracker tracker(m.handler, m.layer0, nullptr, true, &filter);
    m.Update(m.r1, "a");
    EXPECT_TRUE(tracker.IsEmpty());

    subs.Subscribe(m.r1, 7, true);
    m.Update(m.r1, "b");
    m.Update(m.r2, "c");
    ASSERT_EQ(1u, tracker.GetRecordCount());
    EXPECT_EQ(&m.r1, tracker.GetFirst());
    tracker.PopFirst();

    // The last watcher gone, the record stops collecting.
    subs.Subscribe(m.r1, 7, false);
    m.Update(m.r1, "d");
    EXPECT_TRUE(tracker.IsEmpty());
}

struct Sink : nvlhand::impl::IStatusToolXactSink {
    void SendStatusToolXact_(const std::vector<std::int32_t>& recipients,
                             const nvldata::CDataXact& xact) override {
        sent.push_back({recipients, nvldata::GetXactTraceText(xact)});
    }
    std::vector<std::pair<std::vector<std::int32_t>, std::string>> sent;
};

TEST(StatusToolNotifier, SchemaChangesReachTheClientsOncePerTransaction) {
    Model m;
    Sink sink;
    CStatusToolNotifier notifier(sink, m.data);
    {
        nvldata::CScopedDataXact scope(m.data, nvldata::CDataXactInfo::type_ConfigChange);
        m.recordSet.Records().Add("R3");
    }
    EXPECT_TRUE(sink.sent.empty());  // nobody to tell

    notifier.AddClient(7);
    notifier.AddClient(8);
    notifier.AddClient(7);
    {
        nvldata::CScopedDataXact scope(m.data, nvldata::CDataXactInfo::type_ConfigChange);
        nvldata::CRecordSet& added = m.handler.RecordSets().Add("New");
        added.Properties().SetPropertyString(nvldata::CRecordSet::prop_Comment, "c", true);
        m.recordSet.Records().Remove("R3");
    }
    ASSERT_EQ(1u, sink.sent.size());
    EXPECT_EQ((std::vector<std::int32_t>{7, 8}), sink.sent[0].first);
    const std::string& text = sink.sent[0].second;
    const auto add = text.find("<Add RecordSet New>");
    ASSERT_NE(std::string::npos, add) << text;
    EXPECT_NE(std::string::npos, text.find("\"c\"", add)) << text;
    EXPECT_NE(std::string::npos, text.find("Remove Record \"R3\"")) << text;

    // A transaction without schema changes sends nothing; the last client gone, the group goes.
    m.Update(m.r1, "x");
    EXPECT_EQ(1u, sink.sent.size());
    notifier.RemoveClient(7);
    notifier.RemoveClient(8);
    EXPECT_EQ(0u, notifier.GetGroupCount());
}

}  // namespace
