#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <PlexaroTesting/AllocationCounter.h>

using namespace nvldata;
using namespace nvldata::testing;

namespace {

// A value listener that only counts, so that the listeners themselves allocate nothing.
struct CountingListener : IDataChangeValues {
    int updates = 0;
    int brackets = 0;
    void OnRecordUpdateBegin(const CRecordSet&, CRecord&) override { ++brackets; }
    void OnFieldUpdate(const CRecordSet&, CRecord&, const CFieldDef&, const CField&,
                       std::uint64_t) override {
        ++updates;
    }
};

TEST(FieldUpdateAllocation, NumericUpdatesAllocateNothingAfterWarmUp) {
    SmallModel m;
    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
    m.AddField("BID");
    m.AddField("FLAG");
    CRecord& r1 = m.AddRecord("R1");
    CRecord& r2 = m.AddRecord("R2");
    CountingListener a, b;
    m.data.GetChangeNotifier().RegisterValues(a, 0);
    m.handler.GetChangeNotifier().RegisterValues(b, 0);
    CField* fields[] = {&r1.GetField(0), &r2.GetField(0), &r1.GetField(1)};
    fields[0]->SetValueLong(0, 0);  // warm-up: allocate the fields, make the kinds
    fields[1]->SetValueDouble(0, 0.0);
    fields[2]->SetValueBool(0, false);

    std::size_t allocations = 0;
    {
        CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate);
        plexaro::testing::AllocationCounter counter;
        for (int i = 0; i < 1000; ++i) {
            fields[0]->SetValueLong(0, i);
            fields[1]->SetValueDouble(0, i * 0.5);
            fields[2]->SetValueBool(0, (i & 1) != 0);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(a.updates, 3003);
    EXPECT_EQ(b.updates, 3003);
    EXPECT_GT(a.brackets, 1000);
    m.data.GetChangeNotifier().DeregisterValues(a, 0);
    m.handler.GetChangeNotifier().DeregisterValues(b, 0);
}

}  // namespace
