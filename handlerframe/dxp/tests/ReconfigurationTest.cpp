// The reconfiguration recorder: reports of one configuration transaction merged into one
// reconfiguration per record set.

#include <gtest/gtest.h>

#include "Reconfiguration.h"
#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using namespace nvlhand::impl::dxp;

bool Bit(const btl::BTLBitVec& bits, std::uint64_t index) {
    return index < bits.Size() && bits.GetBit(static_cast<std::size_t>(index)) != 0;
}

TEST(ReconfigurationRecorder, MergesTheReportsOfOneTransactionPerRecordSet) {
    Pipeline p;
    nvldata::CRecordSet& other = p.handler->RecordSets().Add("OTHER");
    other.FieldDefs().Add("X");
    CCacheRecordSetStatus& rs = p.SetCache();
    CCacheRecordSetStatus& otherCache = *p.transport.RecordSetCacheOf(other);
    CCacheRecordStatus& r1 = *p.transport.RecordCacheOf(*p.r1);

    CReconfigurationSet set;
    CReconfigurationRecorder& recorder = p.transport;
    recorder.SetReconfigurationSet(&set);
    recorder.RecordFieldDef(rs, p.recordSet->FieldDefs().GetByName("F1"), true, false, false);
    recorder.RecordFieldDef(rs, p.recordSet->FieldDefs().GetByName("F3"), true, false, false);
    recorder.RecordFieldDef(rs, p.recordSet->FieldDefs().GetByName("F2"), false, true, true);
    recorder.RecordFieldDef(rs, p.recordSet->FieldDefs().GetByName("F4"), false, false, true);
    recorder.RecordValidationChange(rs);
    recorder.RecordTriggerChange(rs);
    recorder.RecordStaticTextChange(rs, r1);
    recorder.RecordSuspensionChange(otherCache);
    recorder.SetReconfigurationSet(nullptr);
    recorder.RecordValidationChange(otherCache);  // not recording: dropped
    EXPECT_EQ(set.Items().size(), 8u);

    CReconfigurationHandlerFilter filter(*p.transport.GetHandlerCache());
    for (const auto& item : set.Items()) item->Apply(filter);
    EXPECT_EQ(filter.GetRecordsetCount(), 2u);
    const CReconfigurationRecordsetFilter& merged = filter.GetRecordsetFilter(rs);
    EXPECT_TRUE(Bit(merged.GetResendFields(), 1));
    EXPECT_TRUE(Bit(merged.GetResendFields(), 3));
    EXPECT_FALSE(Bit(merged.GetResendFields(), 2));
    EXPECT_TRUE(Bit(merged.GetRecomputeFields(), 2));
    // A history reset is taken only with a recompute.
    EXPECT_EQ(merged.HistoryResets(), (std::vector<std::uint64_t>{2}));
    EXPECT_TRUE(merged.allFields);
    EXPECT_TRUE(merged.forgetStores);
    EXPECT_FALSE(merged.reapplySuspension);
    EXPECT_EQ(merged.RecordsToResend().count(&r1), 1u);
    const CReconfigurationRecordsetFilter& second = filter.GetRecordsetFilter(otherCache);
    EXPECT_TRUE(second.reapplySuspension);
    EXPECT_FALSE(second.allFields);

    // Items that borrow an object about to go are forgotten with it.
    set.Forget(&r1);
    EXPECT_EQ(set.Items().size(), 7u);
    set.Forget(&rs);
    EXPECT_EQ(set.Items().size(), 1u);
}

TEST(ReconfigurationRecorder, TheInitialConfigurationAppliesNothing) {
    Pipeline p;
    p.Write(*p.r1, {{"F1", "b"}});
    p.watch.Take();
    nvlcfg::CField& field = p.configSet->Fields().Add("F1");
    field.Properties().SetString(nvlcfg::CField::Alignment, "R", true);
    p.transport.OnConfigXactApplied(true);
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_TRUE(p.watch.Take().empty());
}

}  // namespace
}  // namespace dxptest
