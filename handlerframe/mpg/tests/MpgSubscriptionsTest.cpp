// The subscription registry on its own, with recording stand-ins for the local side and the
// source side: re-entrant unsubscription, deferred drops and the collection on the tick.

#include <HandlerFrame/MpgSubscriptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nvlhand::impl::mpg;

struct Source;
struct Record;
struct Field;
using Mgr = TMpgSubMgr<Source, Record, Field>;
using SetSub = Mgr::RecordSetSub;
using RecSub = Mgr::RecordSub;
using FldSub = Mgr::FieldSub;

struct Source {
    std::vector<std::string> heard;
    void OnKnownSourceField(const std::string& name) { heard.push_back("field " + name); }
    void OnKnownSourceRecord(RecSub& sub) { heard.push_back("record " + sub.GetName()); }
};
struct Record {
    int calls = 0;
};
struct Field {};

// A source-side holder that answers as told and counts the drops it hears.
template <class Sub>
struct Holder : IMpgSourceNotif<Sub> {
    bool answer = true;
    int drops = 0;
    bool OnSourceDropNoSubscribers(Sub&) override {
        ++drops;
        return answer;
    }
};

class MpgSubscriptions : public ::testing::Test {
protected:
    void TearDown() override { Mgr::DestroyInstance(); }
    Mgr& mgr = *Mgr::Instance();
};

TEST_F(MpgSubscriptions, SubscribingTwiceKeepsOneEntryAndANewSourceHearsWhatIsKnown) {
    SetSub& set = mgr.GetRecordSetSub("In", "Prices");
    EXPECT_EQ("In\tPrices", set.GetName());
    EXPECT_EQ(&set, &mgr.GetRecordSetSub("In", "Prices"));
    EXPECT_EQ((std::pair<std::string, std::string>("In", "Prices")), set.SplitName());
    set.GetFieldSub("BID");
    set.GetRecordSub("R2");
    set.GetRecordSub("R1");

    Source a;
    set.Subscribe(&a);
    set.Subscribe(&a);
    EXPECT_EQ(1u, set.GetSubscriberCount());
    EXPECT_EQ((std::vector<std::string>{"field BID", "record R1", "record R2"}), a.heard);
    set.Unsubscribe(&a, false);
    EXPECT_EQ(0u, set.GetSubscriberCount());
}

TEST_F(MpgSubscriptions, RemovalsDuringANotificationWaitForItsEnd) {
    SetSub& set = mgr.GetRecordSetSub("In", "Prices");
    RecSub& rec = set.GetRecordSub("R1");
    Record first, second, third;
    rec.Subscribe(&first);
    rec.Subscribe(&second);
    rec.Subscribe(&third);
    rec.Notify([&](Record& r) {
        ++r.calls;
        if (&r == &first) {
            rec.Unsubscribe(&second, false);  // still called: the loop has not reached it
            rec.Unsubscribe(&first, false);
        }
    });
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, second.calls);
    EXPECT_EQ(1, third.calls);
    EXPECT_EQ((std::vector<Record*>{&third}), rec.GetSubscribers());
}

TEST_F(MpgSubscriptions, TheLastSubscriberLeavingTellsTheSourceSideAtOnceOrWhenDeferredLater) {
    SetSub& set = mgr.GetRecordSetSub("In", "Prices");
    FldSub& field = set.GetFieldSub("BID");
    Holder<FldSub> holder;
    Field f;

    // Not a subscriber: nothing removed, but the drop check still runs.
    field.SetSourceNotif(&holder);
    field.Unsubscribe(&f, false);
    EXPECT_EQ(1, holder.drops);
    EXPECT_EQ(nullptr, field.GetSourceNotif());

    // Deferred: the drop waits for the queue, and does not happen when a subscriber returned.
    field.SetSourceNotif(&holder);
    field.Subscribe(&f);
    field.Unsubscribe(&f, true);
    EXPECT_EQ(1, holder.drops);
    EXPECT_TRUE(field.IsQueued());
    field.Subscribe(&f);
    mgr.ProcessDeferred();
    EXPECT_EQ(1, holder.drops);
    EXPECT_FALSE(field.IsQueued());

    field.Unsubscribe(&f, true);
    mgr.ProcessDeferred();
    EXPECT_EQ(2, holder.drops);
}

TEST_F(MpgSubscriptions, CollectionDestroysOnlyWhatNothingHolds) {
    SetSub& set = mgr.GetRecordSetSub("In", "Prices");
    RecSub& kept = set.GetRecordSub("Kept");
    set.GetRecordSub("Gone");
    FldSub& held = set.GetFieldSub("Held");
    Holder<FldSub> keeper;
    keeper.answer = false;
    Record r;
    Field f;

    kept.Subscribe(&r);
    kept.Unsubscribe(&r, false);  // named for collection...
    kept.Subscribe(&r);           // ...but held again before the tick
    set.GetRecordSub("Gone").Unsubscribe(&r, false);
    held.SetSourceNotif(&keeper);
    held.Subscribe(&f);
    held.Unsubscribe(&f, false);  // the source side keeps it: the notifier stays
    EXPECT_EQ(&keeper, held.GetSourceNotif());

    mgr.CollectGarbage();
    EXPECT_NE(nullptr, set.FindRecordSub("Kept"));
    EXPECT_EQ(nullptr, set.FindRecordSub("Gone"));
    EXPECT_NE(nullptr, set.FindFieldSub("Held"));
    // The record set subscription still owns subscriptions: it stays.
    EXPECT_EQ(1u, mgr.GetRecordSetSubCount());

    kept.Unsubscribe(&r, false);
    held.SetSourceNotif(nullptr);
    held.OnMaybeCollectable();
    mgr.CollectGarbage();
    // Its last children gone in the same pass, the record set subscription goes too.
    EXPECT_EQ(0u, mgr.GetRecordSetSubCount());
}

}  // namespace
