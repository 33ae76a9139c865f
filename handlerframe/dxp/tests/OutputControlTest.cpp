// Output control settings read from the configuration: throttling, triggering, data-driven
// suspension by the record's suspension field, delay logging, and the re-offer of records
// after a dynamic configuration change.

#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <gtest/gtest.h>

#include "StatusTestSupport.h"
#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;
using Control = COutputControlProps::Config;

void SetOutputControl(Pipeline& p, const Control& config) {
    COutputControlProps bag;
    bag.SetConfig(config);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, p.configSet,
                                                          nvlcfg::CRecordSet::OutputControl);
}

void Tick(Pipeline& p, std::uint32_t ms) {
    p.clock.Advance_ms(ms);
    p.transport.OnObjectSignalled(nullptr);
}

TEST(DataTransportOutputControl, ThrottlingReleasesARecordAtTheFirstPassAfterItsPeriod) {
    Pipeline p;
    p.transport.OnConfigXactApplied(true);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 2000u);
    Control throttle;
    throttle.enableRecordThrottling = true;
    throttle.minimumUpdatePeriod = 500;
    SetOutputControl(p, throttle);
    p.transport.OnConfigXactApplied(false);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 500u);
    EXPECT_EQ(p.SetCache().GetThrottlePeriod(), 500u);

    p.Write(*p.r1, {{"F0", "1"}});  // never released before: at once
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=1"}));
    p.Write(*p.r1, {{"F0", "2"}});
    p.Write(*p.r1, {{"F0", "3"}});
    EXPECT_TRUE(p.watch.Take().empty());
    Tick(p, 499);
    EXPECT_TRUE(p.watch.Take().empty());
    Tick(p, 1);
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=3"}));

    // Switched off again: the timer falls back and updates flow at once.
    SetOutputControl(p, Control{});
    p.transport.OnConfigXactApplied(false);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 2000u);
    p.Write(*p.r1, {{"F0", "4"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=4"}));
}

TEST(DataTransportOutputControl, TriggeredRecordsWaitForTheirTriggerField) {
    Pipeline p;
    Control trigger;
    trigger.enableTriggering = true;
    trigger.triggerField = "F4";
    SetOutputControl(p, trigger);
    EXPECT_TRUE(p.SetCache().IsTriggeringActive());
    EXPECT_TRUE(p.SetCache().IsMonitorRegistered());
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO,
                          "Enabled Suspension/Trigger record update monitor for record set ( RS ) "),
              1);

    p.Write(*p.r1, {{"F0", "a"}});
    p.Write(*p.r1, {{"F1", "b"}});
    EXPECT_TRUE(p.watch.Take().empty());
    p.Write(*p.r1, {{"F4", "go"}});
    Strings out = p.watch.Take();
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, (Strings{"R1.F0=a", "R1.F1=b", "R1.F4=go"}));

    // A trigger field that names no field leaves triggering inactive: updates flow.
    trigger.triggerField = "NOPE";
    SetOutputControl(p, trigger);
    EXPECT_FALSE(p.SetCache().IsTriggeringActive());
    p.Write(*p.r2, {{"F0", "c"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R2.F0=c"}));

    SetOutputControl(p, Control{});
    EXPECT_FALSE(p.SetCache().IsMonitorRegistered());
    EXPECT_EQ(
        p.log.Count(btl::LOG_LEVEL_INFO,
                    "Disabled Suspension/Trigger record update monitor for record set ( RS ) "),
        1);
}

struct SuspendPipeline : Pipeline {
    SuspendPipeline() {
        recordSet->FieldDefs().Add("CTL_REC_SUSPEND");
        transport.OnConfigXactApplied(true);
        Control control;
        control.enableRecordSuspension = true;
        SetOutputControl(*this, control);
    }
    void SetSuspend(nvldata::CRecord& record, const char* value) {
        Write(record, {{"CTL_REC_SUSPEND", value}});
    }
};

TEST(DataTransportOutputControl, TheSuspensionFieldSuspendsAndResumesItsRecord) {
    SuspendPipeline p;
    p.SetSuspend(*p.r1, "true");
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO,
                          "Setting record( R1 ) data driven suspension state to suspended"),
              1);
    EXPECT_TRUE(p.transport.RecordCacheOf(*p.r1)->IsDataDrivenSuspended());
    p.watch.Take();
    p.Write(*p.r1, {{"F0", "held"}});
    p.Write(*p.r2, {{"F0", "free"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R2.F0=free"}));

    // Anything that is no bool counts as false and resumes the record.
    p.SetSuspend(*p.r1, "not a bool");
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO,
                          "Setting record( R1 ) data driven suspension state to enabled"),
              1);
    Strings out = p.watch.Take();
    EXPECT_NE(std::find(out.begin(), out.end(), "R1.F0=held"), out.end());
    EXPECT_FALSE(p.transport.RecordCacheOf(*p.r1)->IsSuspended());
}

TEST(DataTransportOutputControl, DataDrivenSuspensionShowsOnTheRecordsStatusItem) {
    SuspendPipeline p;
    StatusTree tree;
    p.host.status = &tree.status;
    nvlstatus::CStatusDataItem& setItem = tree.AddRecordSetItem(*p.recordSet);
    nvlstatus::CStatusDataItem& r1Item = tree.AddRecordItem(setItem, *p.r1);
    p.SetSuspend(*p.r1, "true");
    EXPECT_EQ(StatusTree::Shown(r1Item, 0), "true");
    p.SetSuspend(*p.r1, "0");
    EXPECT_EQ(StatusTree::Shown(r1Item, 0), "false");
    // A record without a status item is suspended all the same, with nothing to show.
    p.SetSuspend(*p.r2, "true");
    EXPECT_TRUE(p.transport.RecordCacheOf(*p.r2)->IsSuspended());
    EXPECT_TRUE(p.log.Errors().empty());
}

TEST(DataTransportOutputControl, SwitchingSuspensionOffResumesRecordsSuspendedByData) {
    SuspendPipeline p;
    p.transport.OnConfigXactApplied(false);
    p.SetSuspend(*p.r1, "1");
    p.Write(*p.r1, {{"F0", "held"}});
    p.watch.Take();
    EXPECT_TRUE(p.transport.RecordCacheOf(*p.r1)->IsSuspended());

    SetOutputControl(p, Control{});
    // Without the monitor the field no longer acts.
    p.SetSuspend(*p.r2, "1");
    EXPECT_FALSE(p.transport.RecordCacheOf(*p.r2)->IsSuspended());
    // The dynamic change lifts the data-driven suspension of R1.
    {
        CScopedDataXact scope(p.data, CDataXactInfo::type_Unknown);
        p.transport.OnConfigXactApplied(false);
    }
    EXPECT_FALSE(p.transport.RecordCacheOf(*p.r1)->IsSuspended());
    EXPECT_EQ(p.Out(*p.r1, "F0"), "held");
}

TEST(DataTransportOutputControl, DelayChangesAreLogged) {
    Pipeline p;
    struct Case {
        int delay;
        const char* line;
    };
    const Case cases[] = {
        {5, "Delay data enabled [5 seconds] for record set [RS]"},
        {5, nullptr},
        {10, "Delay data period change from [5 seconds] to [10 seconds] for record set [RS]"},
        {0, "Delay data disabled for record set [RS]"},
    };
    for (const Case& c : cases) {
        p.log.Clear();
        Control control;
        control.delayData = c.delay;
        SetOutputControl(p, control);
        EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Delay data"), c.line ? 1 : 0) << c.delay;
        if (c.line) {
            EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, c.line), 1) << c.delay;
        }
    }
}

TEST(DataTransportOutputControl, ANewNameFieldIsFilledWithTheRecordNames) {
    Pipeline p;
    p.recordSet->FieldDefs().Add("DYN_REC_NAME");
    EXPECT_EQ(p.r1->GetField("DYN_REC_NAME").GetValue(1).GetRawString(), "R1");
    EXPECT_EQ(p.r2->GetField("DYN_REC_NAME").GetValue(1).GetRawString(), "R2");
    EXPECT_EQ(p.r2->GetField("DYN_REC_NAME").GetValue(1).GetOrigReprHint(),
              nvldata::CValue::orh_ASCII);
}

}  // namespace
}  // namespace dxptest
