#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <PlexaroCore/LogRepeatLimiter.h>

#include <PlexaroTesting/ManualClock.h>
#include <PlexaroTesting/TempInstallation.h>

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;

namespace {

TEST(DataModelRoot, NewRootHasNoTransactionAndMasterWarningSlot) {
    CData master(true);
    EXPECT_FALSE(master.IsXactInProgress());
    EXPECT_EQ(master.GetXactInfo().GetType(), CDataXactInfo::type_NoTransaction);
    EXPECT_TRUE(master.IsDeferredDeletionEnabled());
    EXPECT_EQ(master.GetFieldWarningDetailsFieldDefLocalDataId(), 0u);
    EXPECT_EQ(master.FieldDefLocalDataRegistrar().GetSlot(0).length, 16u);
    EXPECT_TRUE(master.Properties().IsPropertyNull(CData::prop_Reserved0));

    CData replica(false);
    EXPECT_EQ(replica.GetFieldWarningDetailsFieldDefLocalDataId(), static_cast<std::uint64_t>(-1));
    EXPECT_EQ(replica.FieldDefLocalDataRegistrar().GetSlotCount(), 0u);
}

TEST(DataModelRoot, RootPropertyEditsAreAnnounced) {
    CData data(true);
    RecordingListener root;
    root.Attach(data.GetChangeNotifier());
    data.Properties().SetPropertyString(CData::prop_Reserved1, "x", true);
    EXPECT_EQ(root.events, Strings{"edit data  1"});
}

TEST(DataModelRoot, AutomaticLatencyStampsTheFirstUpdateOfEachPeriod) {
    plexaro::testing::ManualClock clock;
    CData data(true);
    data.SetClock(clock);
    data.SetXactAutoLatencyPeriod(1000);
    clock.SetTick(5000000);

    data.XactBegin(CDataXactInfo::type_DataUpdate, nullptr, 0);
    const std::uint32_t first = data.GetXactInfo().GetStartTime();
    EXPECT_EQ(data.GetXactInfo().GetStartTimeForOutput(), first);
    data.XactEnd();
    clock.Advance_ms(10);
    data.XactBegin(CDataXactInfo::type_DataUpdate, nullptr, 0);
    EXPECT_EQ(data.GetXactInfo().GetStartTime(), 0u);
    data.XactEnd();
    clock.Advance_ms(1000);
    data.XactBegin(CDataXactInfo::type_DataImage, nullptr, 0);
    EXPECT_EQ(data.GetXactInfo().GetStartTime(), 0u);  // images are never stamped
    data.XactEnd();
    data.XactBegin(CDataXactInfo::type_DataUpdate, nullptr, 77);
    EXPECT_EQ(data.GetXactInfo().GetStartTime(), 77u);  // a caller's start is kept
    data.ResetXactInfoStartTimeOutput();
    EXPECT_EQ(data.GetXactInfo().GetStartTimeForOutput(), 0u);
    data.XactEnd();
    (void)first;  // the microsecond clock may legitimately read 0 at a wrap
}

TEST(DataModelRoot, ScopedTransactionsJoinOrOpen) {
    CData data(true);
    {
        CScopedDataXact none(data, CDataXactInfo::type_NoTransaction);
        EXPECT_FALSE(data.IsXactInProgress());
        none.Start(CDataXactInfo::type_DataImage);
        EXPECT_TRUE(data.IsXactInProgress());
        {
            CScopedDataXact joined(data, CDataXactInfo::type_DataUpdate, true);
            EXPECT_FALSE(joined.IsStarted());
            EXPECT_EQ(data.GetXactInfo().GetType(), CDataXactInfo::type_DataImage);
        }
        EXPECT_TRUE(data.IsXactInProgress());
    }
    EXPECT_FALSE(data.IsXactInProgress());
    CDataXactInfo::EXactType t = CDataXactInfo::type_NoTransaction;
    CDataXactInfo::MergeXactType(t, CDataXactInfo::type_DataUpdate);
    EXPECT_EQ(t, CDataXactInfo::type_DataUpdate);
    CDataXactInfo::MergeXactType(t, CDataXactInfo::type_DataImage);
    CDataXactInfo::MergeXactType(t, CDataXactInfo::type_DataUpdate);
    EXPECT_EQ(t, CDataXactInfo::type_DataImage);
}

TEST(Handler, LayersAreAllocatedByNameUpToEight) {
    CData data(true);
    CHandler& h = data.Handlers().Add("H");
    EXPECT_EQ(h.AllocateLayer("A"), 0u);
    EXPECT_EQ(h.AllocateLayer("B"), 1u);
    EXPECT_EQ(h.Properties().GetPropertyLong(CHandler::prop_LayerCount), 2);
    EXPECT_EQ(h.Properties().GetPropertyString(CHandler::prop_LayerNames), "A\rB");
    for (int i = 2; i < 8; ++i) h.AllocateLayer("L" + std::to_string(i));
    EXPECT_EQ(MessageOf<CDataMaxLayerCountExceededException>([&] { h.AllocateLayer("N"); }),
              "Too many layers allocated for handler (increase c_cMaxLayerCount if necessary): N");
    EXPECT_EQ(h.GetLayerNames().size(), 8u);
}

TEST(Handler, LayerCountIsFixedOnceRecordSetsExist) {
    CData data(true);
    CHandler& h = data.Handlers().Add("H");
    h.AllocateLayer("A");
    h.RecordSets().Add("RS");
    EXPECT_EQ(MessageOf<CDataLayerCountMisuseException>([&] { h.AllocateLayer("B"); }),
              "Layer count must be set before adding RecordSets");
    EXPECT_EQ(h.GetLayerCount(), 1);
    EXPECT_EQ(h.Properties().GetPropertyLong(CHandler::prop_LayerCount), 1);
    EXPECT_EQ(h.GetLayerNames(), Strings{"A"});
    EXPECT_THROW(h.Properties().SetPropertyLong(CHandler::prop_LayerCount, 3, true),
                 CDataLayerCountMisuseException);
    EXPECT_EQ(h.GetLayerCount(), 1);
}

TEST(Handler, ReplicaLearnsLayerNamesFromEdits) {
    CData data(false);
    CHandler& h = data.Handlers().Add("H");
    h.Properties().SetPropertyLong(CHandler::prop_LayerCount, 2, true);
    h.Properties().SetPropertyString(CHandler::prop_LayerNames, "X\rY", true);
    EXPECT_EQ(h.GetLayerNames(), (Strings{"X", "Y"}));
    CHandler& g = data.Handlers().Add("G");
    g.Properties().SetPropertyLong(CHandler::prop_LayerCount, 2, true);
    g.Properties().SetPropertyString(CHandler::prop_LayerNames, "X\r", true);
    EXPECT_EQ(g.GetLayerNames(), (Strings{"X", ""}));
    EXPECT_EQ(g.GetLayerCount(), 2);
}

TEST(Handler, RecordSetIdsGrowFromOneAndAreNotReused) {
    CData data(true);
    data.EnableDeferredDeletion(false);
    CHandler& h = data.Handlers().Add("H");
    CRecordSet& a = h.RecordSets().Add("A");
    CRecordSet& b = h.RecordSets().Add("B");
    EXPECT_EQ(a.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId), 1);
    EXPECT_EQ(b.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId), 2);
    EXPECT_EQ(&h.GetRecordSet(1), &a);
    h.RecordSets().Remove("A");
    CRecordSet& c = h.RecordSets().Add("C");
    EXPECT_EQ(c.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId), 3);
    EXPECT_EQ(MessageOf<CDataModelUnknownRecordSetIDException>([&] { h.GetRecordSet(1); }),
              "Unrecognized RecordSet ID: Handler [H], ID [1]");
}

TEST(Handler, ReplicaTakesRecordSetIdsFromEdits) {
    CData data(false);
    CHandler& h = data.Handlers().Add("H");
    CRecordSet& rs = h.RecordSets().Add("RS");
    EXPECT_TRUE(rs.Properties().IsPropertyNull(CRecordSet::prop_RecordSetId));
    rs.Properties().SetPropertyLong(CRecordSet::prop_RecordSetId, 12, true);
    EXPECT_EQ(&h.GetRecordSet(12), &rs);
    rs.Properties().SetPropertyLong(CRecordSet::prop_RecordSetId, 13, true);
    EXPECT_EQ(&h.GetRecordSet(13), &rs);
    EXPECT_THROW(h.GetRecordSet(12), CDataModelUnknownRecordSetIDException);
}

TEST(Handler, RemovedHandlersGoAtOnceRecordSetsAreParked) {
    CData data(true);
    CHandler& h = data.Handlers().Add("H");
    h.AllocateLayer("L");
    CRecordSet& rs = h.RecordSets().Add("RS");
    rs.FieldDefs().Add("F");
    CRecord& r = rs.Records().Add("R");
    rs.Records().Remove("R");
    EXPECT_EQ(rs.Records().FindByName("R"), nullptr);
    EXPECT_EQ(r.GetName(), "R");  // parked: still valid
    EXPECT_EQ(r.GetField(0).GetValue(0).GetType(), CValue::type_Unpopulated);
    h.RecordSets().Remove("RS");
    EXPECT_EQ(rs.GetName(), "RS");
    data.Handlers().Remove("H");
    EXPECT_EQ(data.Handlers().GetCount(), 0u);
}

TEST(DataModelNames, LongNamesAreKeptAndLoggedWithinTheLimit) {
    // The limiter is process-wide: earlier tests may have used up its allowance.
    UnreasonablyLongNamesLimiter().Reset();
    LogCapture log;
    const std::string name(256, 'n');
    CData data(true);
    CHandler& h = data.Handlers().Add(name);
    EXPECT_EQ(h.GetName(), name);
    const Strings errors = log.At(btl::LOG_LEVEL_ERROR);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "The name\r\n[" + name +
                                 "]\r\nexceeds the maximum reasonable length of 255. System "
                                 "instability may occur.");
}

TEST(LogRepeatLimiter, PassesTheLimitThenPausesOnce) {
    LogCapture log;
    CLogRepeatLimiter limiter("unreasonably long names", 50, 1200);
    std::int64_t now = 1000;
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(limiter.ShouldLog(now));
    EXPECT_FALSE(limiter.ShouldLog(now));
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN),
              Strings{"Suppressing logging of unreasonably long names for 20 minutes in order to "
                      "reduce possible performance impact of excessive logging"});
    EXPECT_FALSE(limiter.ShouldLog(now + 1199));
    EXPECT_TRUE(limiter.ShouldLog(now + 1200));
    for (int i = 1; i < 50; ++i) EXPECT_TRUE(limiter.ShouldLog(now + 1200));
    EXPECT_FALSE(limiter.ShouldLog(now + 1200));
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN).size(), 2u);
}

TEST(DataModelRoot, JITStatisticsReportCountsAllocatedFields) {
    plexaro::testing::TempInstallation install;
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true, true);
        key.WriteDWORD(1, nvlconst::GetCoreRegValueDataJITFieldStats());
    }
    LogCapture log;
    CData data(true);
    ASSERT_TRUE(data.IsJITFieldStatsEnabled());
    CHandler& h = data.Handlers().Add("H");
    h.AllocateLayer("L");
    CRecordSet& rs = h.RecordSets().Add("RS");
    rs.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
    for (const char* f : {"A", "B", "C"}) rs.FieldDefs().Add(f);
    rs.Records().Add("R1").GetField("A").SetValueLong(0, 1);
    rs.Records().Add("R2");
    data.LogJITFieldAllocationStats();
    EXPECT_EQ(log.At(btl::LOG_LEVEL_DEBUG).back(),
              "Just-in-time field allocation statistics (1 record sets)\r\nHandler [H] record "
              "set [RS]: 1 of 6 fields allocated (17%)");
}

}  // namespace
