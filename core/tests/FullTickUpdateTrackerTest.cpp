// The full-tick tracker: one queued update per record bracket, the queue limit, and removals.

#include <PlexaroCore/FullTickUpdateTracker.h>

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

namespace {

using nvldata::CDataXactInfo;
using nvldata::CRecord;
using nvldata::CScopedDataXact;
using nvldata::testing::LogCapture;
using nvldata::testing::SmallModel;
using nvldata::utils::CFullTickUpdateTracker;
using nvldata::utils::CRecordFullTickUpdate;

struct TickModel : SmallModel {
    TickModel() {
        for (int k = 0; k < 4; ++k) AddField("F" + std::to_string(k));
    }
    // The queue as text: "R{0=1,2=5}" per update, oldest first.
    static std::string Queue(CFullTickUpdateTracker& tracker) {
        std::string text;
        std::vector<std::unique_ptr<CRecordFullTickUpdate>> taken;
        while (auto update = tracker.DequeueSendingQueue()) {
            text += update->GetRecord()->GetName() + "{";
            bool first = true;
            for (const auto& [fid, value] : CFullTickUpdateTracker::GetRecordUpdateMap(*update)) {
                text += (first ? "" : ",") + std::to_string(fid) + "=" + value.GetRawString();
                first = false;
            }
            text += "}";
        }
        return text;
    }
};

TEST(FullTickUpdateTracker, QueuesEveryBracketWithItsNewestValues) {
    TickModel model;
    CRecord& r = model.AddRecord("R");
    CRecord& s = model.AddRecord("S");
    CFullTickUpdateTracker tracker(model.handler, 0, 100);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, 1);
        r.GetField(2).SetValueLong(0, 5);
        r.GetField(0).SetValueLong(0, 2);  // the same field again: the newer value is queued
        s.GetField(1).SetValueLong(0, 7);
        r.GetField(3).SetValueLong(0, 9);  // a new bracket of R
    }
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, 3);
    }
    EXPECT_EQ(tracker.GetSendingQueueSize(), 4u);
    EXPECT_EQ(tracker.GetFirstUpdatedRecord()->GetRecord(), &r);
    EXPECT_EQ(TickModel::Queue(tracker), "R{0=2,2=5}S{1=7}R{3=9}R{0=3}");
    EXPECT_TRUE(tracker.IsSendingQueueEmpty());
    EXPECT_EQ(tracker.DequeueSendingQueue(), nullptr);
}

TEST(FullTickUpdateTracker, QueueLimitCountsOnlyOnceAsked) {
    LogCapture log;
    TickModel model;
    CRecord& r = model.AddRecord("R");
    CFullTickUpdateTracker tracker(model.handler, 0, 2);
    auto update = [&](std::int32_t value) {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, value);
    };
    for (int k = 0; k < 3; ++k) update(k);
    EXPECT_EQ(tracker.GetSendingQueueSize(), 3u) << "unbounded until asked";

    // Above the limit when first asked: room, until it has come down to the limit.
    EXPECT_TRUE(tracker.IsSendingQueueFull());
    tracker.DequeueSendingQueue();
    EXPECT_FALSE(tracker.IsSendingQueueFull());
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Insert queue has reached the maximum size [2], new update "
                                       "for record [R] is abandoned"});
    log.Clear();
    update(8);
    EXPECT_EQ(tracker.GetSendingQueueSize(), 2u);
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR).size(), 1u);

    auto own = std::make_unique<CRecordFullTickUpdate>(&r);
    EXPECT_FALSE(tracker.EnqueueSendingQueue(own));
    EXPECT_NE(own, nullptr) << "a refused update stays the caller's";
    tracker.DequeueSendingQueue();
    EXPECT_TRUE(tracker.EnqueueSendingQueue(own));
    EXPECT_EQ(own, nullptr);
    std::unique_ptr<CRecordFullTickUpdate> none;
    EXPECT_FALSE(tracker.EnqueueSendingQueue(none));
}

TEST(FullTickUpdateTracker, RemovedRecordsLeaveTheQueue) {
    LogCapture log;
    TickModel model;
    CRecord& r = model.AddRecord("R");
    CRecord& s = model.AddRecord("S");
    CFullTickUpdateTracker tracker(model.handler, 0, 100);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, 1);
        s.GetField(0).SetValueLong(0, 2);
        r.GetField(0).SetValueLong(0, 3);
    }
    model.recordSet.Records().Remove("R");
    EXPECT_EQ(log.At(btl::LOG_LEVEL_INFO),
              std::vector<std::string>(2,
                                       "Record Update [R] is removed from insert queue due to "
                                       "this record is removed from Data Model"));
    EXPECT_EQ(TickModel::Queue(tracker), "S{0=2}");
}

TEST(FullTickUpdateTracker, FieldDefinitionRemovalRenumbersQueuedValues) {
    TickModel model;
    CRecord& r = model.AddRecord("R");
    CFullTickUpdateTracker tracker(model.handler, 0, 100);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, 10);
        r.GetField(1).SetValueLong(0, 11);
        r.GetField(3).SetValueLong(0, 13);
    }
    model.recordSet.FieldDefs().Remove("F1");
    // F3 is field 2 now: its value must be queued under that ID.
    EXPECT_EQ(model.recordSet.FieldDefs().GetByName("F3").GetID(), 2u);
    EXPECT_EQ(TickModel::Queue(tracker), "R{0=10,2=13}");
}

TEST(FullTickUpdateTracker, OnlyItsOwnHandlersRecords) {
    TickModel model;
    nvldata::CHandler& other = model.data.Handlers().Add("Other");
    other.AllocateLayer("x");
    nvldata::CRecordSet& otherSet = other.RecordSets().Add("ORS");
    otherSet.FieldDefs().Add("X");
    CRecord& foreign = otherSet.Records().Add("Foreign");
    CRecord& r = model.AddRecord("R");
    CFullTickUpdateTracker tracker(model.handler, 0, 100);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        foreign.GetField(0).SetValueLong(0, 1);
        r.GetField(0).SetValueLong(0, 2);
    }
    EXPECT_EQ(TickModel::Queue(tracker), "R{0=2}");
}

TEST(FullTickUpdateTracker, OutlivesItsHandler) {
    TickModel model;
    auto tracker = std::make_unique<CFullTickUpdateTracker>(model.handler, 0, 100);
    model.AddRecord("R").GetField(0).SetValueLong(0, 1);
    model.data.Handlers().Remove("H");
    EXPECT_FALSE(tracker->IsRegistered());
    tracker.reset();
    // The root notifier no longer knows the tracker.
    nvldata::CHandler& again = model.data.Handlers().Add("H2");
    again.AllocateLayer("a");
    nvldata::CRecordSet& set = again.RecordSets().Add("RS");
    set.FieldDefs().Add("F");
    set.Records().Add("R").GetField(0).SetValueLong(0, 1);
}

}  // namespace
