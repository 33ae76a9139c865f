// Suspension at the three levels, throttling, release passes and gates, through the
// transport's public operations on a real data model.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;
using nvlhand::impl::dxp::COutputControlSettings;

enum class Level { Handler, RecordSet, Record };

void Suspend(Pipeline& p, Level level, bool suspend) {
    switch (level) {
        case Level::Handler:
            p.transport.SetHandlerSuspension(*p.handler, suspend);
            break;
        case Level::RecordSet:
            p.transport.SetRecordSetSuspension(*p.recordSet, suspend);
            break;
        case Level::Record:
            p.transport.SetRecordSuspension(*p.r1, suspend);
            break;
    }
}

bool Published(Pipeline& p, Level level) {
    switch (level) {
        case Level::Handler:
            return p.handler->Properties().GetBool(nvldata::CHandler::prop_CacheStatus);
        case Level::RecordSet:
            return p.recordSet->Properties().GetBool(nvldata::CRecordSet::prop_CacheStatus);
        case Level::Record:
            return p.r1->Properties().GetBool(nvldata::CRecord::prop_CacheStatus);
    }
    return false;
}

class SuspensionLevels : public ::testing::TestWithParam<Level> {};

TEST_P(SuspensionLevels, HoldTheOutputAndResumeSendsOnlyRecordsUpdatedMeanwhile) {
    Pipeline p;
    p.Write(*p.r1, {{"F0", "a1"}});
    p.Write(*p.r2, {{"F0", "b1"}});
    p.watch.Take();

    Suspend(p, GetParam(), true);
    EXPECT_TRUE(Published(p, GetParam()));
    p.Write(*p.r1, {{"F0", "a2"}, {"F1", "x"}});
    p.Write(*p.r1, {{"F0", "a3"}});
    EXPECT_TRUE(p.watch.Take().empty());
    EXPECT_EQ(p.Out(*p.r1, "F0"), "a1");

    Suspend(p, GetParam(), false);
    EXPECT_FALSE(Published(p, GetParam()));
    // Conflated: the latest values once; R2 was not updated and is not sent again.
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=a3", "R1.F1=x"}));
    p.Write(*p.r2, {{"F0", "b2"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R2.F0=b2"}));
}

INSTANTIATE_TEST_SUITE_P(DataTransport, SuspensionLevels,
                         ::testing::Values(Level::Handler, Level::RecordSet, Level::Record));

TEST(DataTransportSuspension, LevelsCombineAndEachLevelKeepsItsOwnFlag) {
    Pipeline p;
    p.transport.SetHandlerSuspension(*p.handler, true);
    p.transport.SetRecordSuspension(*p.r1, true);
    p.Write(*p.r1, {{"F0", "held"}});
    // Resuming the record while the handler stays suspended releases nothing.
    p.transport.SetRecordSuspension(*p.r1, false);
    EXPECT_FALSE(p.r1->Properties().GetBool(nvldata::CRecord::prop_CacheStatus));
    EXPECT_TRUE(p.watch.Take().empty());
    // Suspending twice is one change.
    p.transport.SetHandlerSuspension(*p.handler, true);
    EXPECT_TRUE(p.watch.Take().empty());
    p.transport.SetHandlerSuspension(*p.handler, false);
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=held"}));
}

TEST(DataTransportSuspension, ARecordWithoutACacheIsReportedAndLeftAlone) {
    Pipeline p;
    nvldata::CRecord& loose = p.recordSet->CreateUnidentifiedRecord(false);
    p.transport.SetRecordSuspension(loose, true);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN,
                          "Failed setting record suspension state due to missing Data "
                          "Transport Cache structure "),
              1);
    EXPECT_EQ(p.data.GetXactInfo().GetType(), CDataXactInfo::type_NoTransaction);
    p.recordSet->DestroyUnidentifiedRecord(loose);
}

COutputControlSettings Throttled(std::uint32_t periodMs) {
    COutputControlSettings settings;
    settings.enableRecordThrottling = true;
    settings.minimumUpdatePeriodMs = periodMs;
    return settings;
}

TEST(DataTransportThrottling, AnUpdateWithinThePeriodWaitsForTheFirstPassAfterIt) {
    Pipeline p;
    p.SetCache().SetSettings(Throttled(500));
    p.clock.SetTick(50000);
    p.Write(*p.r1, {{"F0", "1"}});  // never released: due at once
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=1"}));

    p.clock.Advance_ms(100);
    p.Write(*p.r1, {{"F0", "2"}});
    p.Write(*p.r2, {{"F0", "r2"}});  // another record is not held by R1's period
    EXPECT_EQ(p.watch.Take(), (Strings{"R2.F0=r2"}));
    EXPECT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    p.clock.Advance_ms(300);
    p.Write(*p.r1, {{"F0", "3"}});
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_TRUE(p.watch.Take().empty());
    p.clock.Advance_ms(100);  // 500 ms after the last release
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=3"}));
    EXPECT_TRUE(p.SetCache().GetThrottleQueue().IsEmpty());
}

TEST(DataTransportThrottling, SuspendedRecordsWaitInTheSuspensionQueueNotTheThrottleQueue) {
    Pipeline p;
    p.SetCache().SetSettings(Throttled(500));
    p.clock.SetTick(70000);
    p.Write(*p.r1, {{"F0", "1"}});
    p.clock.Advance_ms(10);
    p.Write(*p.r1, {{"F0", "2"}});
    ASSERT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    p.transport.SetRecordSuspension(*p.r1, true);
    EXPECT_EQ(p.SetCache().GetSuspensionQueue().GetCount(), 1u);
    EXPECT_TRUE(p.SetCache().GetThrottleQueue().IsEmpty());
    p.transport.SetRecordSuspension(*p.r1, false);  // still within its period
    EXPECT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    p.watch.Take();
    p.clock.Advance_ms(600);
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=2"}));
}

// Throws from the first `failures` layer-0 writes, as a failing protocol listener would.
class FailingOutput : public nvldata::IDataChangeValues {
public:
    explicit FailingOutput(int failures) : m_failures(failures) {}
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {
        if (m_failures > 0) {
            --m_failures;
            throw std::runtime_error("output refused");
        }
    }

private:
    int m_failures;
};

TEST(DataTransportRelease, AFailedReleaseIsRetriedByTheNextPassWithAThrottledErrorLine) {
    Pipeline p;
    FailingOutput failing(3);
    p.data.GetChangeNotifier().RegisterValues(failing, 0);
    p.Write(*p.r1, {{"F0", "v1"}});
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR,
                          "CCacheRecordStatus::FormatRecordAndRelease failed - output refused"),
              1);
    EXPECT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    // One attempt per pass, however often it fails.
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR, "FormatRecordAndRelease failed"), 3);
    p.watch.Take();
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_TRUE(p.SetCache().GetThrottleQueue().IsEmpty());
    EXPECT_EQ(p.Out(*p.r1, "F0"), "v1");
    p.data.GetChangeNotifier().DeregisterValues(failing, 0);

    // A record that keeps failing is tried once per pass; after 30 lines the kind is silent.
    FailingOutput always(1000);
    p.data.GetChangeNotifier().RegisterValues(always, 0);
    p.Write(*p.r1, {{"F0", "v2"}});
    for (int k = 0; k < 40; ++k) p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.SetCache().GetThrottleQueue().GetCount(), 1u);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR, "FormatRecordAndRelease failed"), 30);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN, "Suppressing logging of"), 1);
    p.data.GetChangeNotifier().DeregisterValues(always, 0);
}

TEST(DataTransportTriggering, UpdatesWaitForTheTriggerAndThenGoOutTogetherFromACopy) {
    Pipeline p;
    COutputControlSettings triggered;
    triggered.enableTriggering = true;
    triggered.triggerField = "F4";
    p.SetCache().SetSettings(triggered);
    ASSERT_TRUE(p.SetCache().IsTriggeringActive());
    p.Write(*p.r1, {{"F0", "a"}});
    p.Write(*p.r1, {{"F1", "b"}});
    EXPECT_TRUE(p.watch.Take().empty());

    auto& cache = *p.transport.RecordCacheOf(*p.r1);
    cache.Trigger();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_MESG, "Update triggered for record [R1] in record set [RS]"),
              1);
    p.Write(*p.r1, {{"F4", "go"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=a", "R1.F1=b", "R1.F4=go"}));
    EXPECT_FALSE(cache.HasRecordStore());  // the copy lives only until it is sent
    p.Write(*p.r1, {{"F0", "c"}});
    EXPECT_TRUE(p.watch.Take().empty());
}

TEST(DataTransportGates, AClosedHandlerGateHoldsUpdatesAndClosingDropsWhatWaits) {
    Pipeline p;
    p.SetCache().SetSettings(Throttled(1000));
    p.clock.SetTick(90000);
    p.Write(*p.r1, {{"F0", "1"}});
    p.clock.Advance_ms(10);
    p.Write(*p.r1, {{"F0", "2"}});  // throttled
    p.transport.GetHandlerCache()->SetGateBlocking(true);
    p.transport.OnHandlerGateClosed();
    EXPECT_TRUE(p.SetCache().GetThrottleQueue().IsEmpty());
    EXPECT_TRUE(p.transport.GetOutputTracker()->IsEmpty());
    p.Write(*p.r2, {{"F0", "held"}});
    p.watch.Take();
    p.clock.Advance_ms(5000);
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_TRUE(p.watch.Take().empty());
    // Opening with refresh offers every record in full.
    p.transport.GetHandlerCache()->SetGateBlocking(false);
    p.transport.OnHandlerGateOpened(true);
    const Strings writes = p.watch.Take();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "R2.F0=held"), writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), "R1.F0=2"), writes.end());
}

}  // namespace
}  // namespace dxptest
