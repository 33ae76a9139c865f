// The pipeline end to end on a real data model: input-layer writes come out in the output
// layer when the transaction ends, and the transport follows the model's schema.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;

TEST(DataTransport, ChangedFieldsReachTheOutputLayerWhenTheTransactionEnds) {
    Pipeline p;
    {
        CScopedDataXact scope(p.data, CDataXactInfo::type_DataUpdate);
        p.r1->GetField("F0").SetValueString(1, "abc", nvldata::CValue::orh_ASCII);
        p.r1->GetField("F3").SetValueLong(1, 42);
        EXPECT_TRUE(p.OutNull(*p.r1, "F0"));  // nothing before the end
    }
    EXPECT_EQ(p.Out(*p.r1, "F0"), "abc");
    EXPECT_EQ(p.Out(*p.r1, "F3"), "42");
    EXPECT_TRUE(p.OutNull(*p.r1, "F1"));
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=abc", "R1.F3=42"}));

    // Only what changed goes out again.
    p.Write(*p.r1, {{"F3", "43"}});
    p.Write(*p.r2, {{"F1", "x"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F3=43", "R2.F1=x"}));
}

// A listener that writes the input layer while the transaction ends.
class LateWriter : public nvldata::IDataChangeXact {
public:
    explicit LateWriter(nvldata::CRecord& record) : m_record(record) {}
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {
        if (!m_done) m_record.GetField("F2").SetValueString(1, "late", nvldata::CValue::orh_ASCII);
        m_done = true;
    }
    void OnXactEnded(const nvldata::CData&) override {}

private:
    nvldata::CRecord& m_record;
    bool m_done = false;
};

TEST(DataTransport, ChangesMadeWhileTheTransactionEndsGoOutInTheSameTransaction) {
    Pipeline p;
    LateWriter writer(*p.r2);
    p.data.GetChangeNotifier().RegisterXact(writer);  // after the transport
    p.Write(*p.r1, {{"F0", "first"}});
    p.data.GetChangeNotifier().DeregisterXact(writer);
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=first", "R2.F2=late"}));
}

TEST(DataTransport, ARecordSetNamingDynRecNameGetsTheRecordNameOnTheFirstUpdate) {
    Pipeline p;
    p.recordSet->FieldDefs().Add("DYN_REC_NAME");
    nvldata::CRecord& added = p.recordSet->Records().Add("NEW.REC");
    p.Write(added, {{"F0", "1"}});
    EXPECT_EQ(added.GetField("DYN_REC_NAME").GetValue(1).GetRawString(), "NEW.REC");
    EXPECT_EQ(p.Out(added, "DYN_REC_NAME"), "NEW.REC");
    p.watch.Take();
    p.Write(added, {{"F0", "2"}});  // only on the first update
    EXPECT_EQ(p.watch.Take(), (Strings{"NEW.REC.F0=2"}));
}

TEST(DataTransport, AFieldThatIsNotContributedStaysOutExceptTheControlFields) {
    Pipeline p;
    p.recordSet->FieldDefs().Add("UPDATE_EVENT_TYPE");
    for (const char* name : {"F1", "UPDATE_EVENT_TYPE"}) {
        nvlcfg::CField& field = p.configSet->Fields().Add(name);
        field.Properties().SetBool(nvlcfg::CField::Contributed, false, true);
        p.transport.ResetFieldFormatting(*p.configHandler, *p.configSet, field,
                                         nvlcfg::CField::Contributed);
    }
    p.Write(*p.r1, {{"F0", "a"}, {"F1", "b"}, {"UPDATE_EVENT_TYPE", "c"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=a", "R1.UPDATE_EVENT_TYPE=c"}));
}

TEST(DataTransport, EqualValuesAreNotWrittenAgainWhileDuplicateStatisticsAreOn) {
    Pipeline p;
    p.Write(*p.r1, {{"F0", "same"}, {"F1", "one"}});
    p.watch.Take();
    // Without statistics a value offered again is written again.
    p.Write(*p.r1, {{"F0", "same"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=same"}));

    p.configHandler->Properties().SetInt(nvlcfg::CHandler::Filtering, 60, true);
    auto& handlerCache = *p.transport.GetHandlerCache();
    ASSERT_TRUE(handlerCache.IsFilteringEnabled());
    p.Write(*p.r1, {{"F0", "same"}});
    EXPECT_TRUE(p.watch.Take().empty());
    p.Write(*p.r1, {{"F0", "same"}, {"F1", "two"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F1=two"}));
    EXPECT_EQ(handlerCache.GetDuplicateUpdates(), 1u);
    EXPECT_EQ(handlerCache.GetChangedUpdates(), 1u);

    // Switching off writes the line for the period so far.
    p.configHandler->Properties().SetPropertyNull(nvlcfg::CHandler::Filtering, true);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "DUP:1 TOT:2 PCT:50.00%"), 1);
    EXPECT_FALSE(handlerCache.IsFilteringEnabled());
}

TEST(DataTransport, ASecondHandlerIsRefusedButTakesOverTheHandlerCache) {
    Pipeline p;
    p.data.Handlers().Add("OTHER");
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR,
                          "Handler OTHER already initialised: cannot initialise twice."),
              1);
    EXPECT_EQ(&p.transport.GetHandlerCache()->GetHandler(),
              p.data.Handlers().FindByName("OTHER"));
}

TEST(DataTransport, TheTimerPeriodFollowsThrottlingAndNeverDropsBelow100ms) {
    Pipeline p;
    EXPECT_EQ(p.transport.GetTimerPeriod(), 200u);
    p.transport.SetTimerPeriod(50);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 100u);
    p.transport.SetTimerPeriod(150);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 150u);
    p.transport.OnConfigXactApplied(true);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 2000u);
    nvlhand::impl::dxp::COutputControlSettings throttled;
    throttled.enableRecordThrottling = true;
    throttled.minimumUpdatePeriodMs = 500;
    p.SetCache().SetSettings(throttled);
    p.transport.OnConfigXactApplied(false);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 500u);
}

TEST(DataTransport, RemovingItemsDropsTheirCachesAndTheHandlerStopsThePipeline) {
    Pipeline p;
    p.Write(*p.r1, {{"F0", "1"}});
    p.recordSet->Records().Remove("R2");
    p.Write(*p.r1, {{"F0", "2"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "2");
    // A removed record set takes its caches with it; the others keep working.
    nvldata::CRecordSet& other = p.handler->RecordSets().Add("RS2");
    other.FieldDefs().Add("G0");
    nvldata::CRecord& q = other.Records().Add("Q");
    p.transport.SetRecordSuspension(q, true);
    p.Write(q, {{"G0", "held"}});
    p.handler->RecordSets().Remove("RS2");
    p.Write(*p.r1, {{"F0", "3"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "3");
    p.data.GetChangeNotifier().DeregisterValues(p.watch, 0);
    p.data.Handlers().Remove("OUT");
    p.host.handler = nullptr;
    EXPECT_EQ(p.transport.GetHandlerCache(), nullptr);
    EXPECT_EQ(p.transport.GetPendingTracker(), nullptr);
}

TEST(DataTransport, TheStatusReportListsTheRecordSetsAndTheirQueues) {
    plexaro::testing::TempInstallation installation;
    Pipeline p;
    p.transport.SetRecordSetSuspension(*p.recordSet, true);
    p.Write(*p.r1, {{"F0", "1"}});
    std::filesystem::create_directories(nvlconst::GetFileLocationLogs());
    p.transport.WriteStatusReport();
    const std::string path = nvlconst::GetFileLocationLogs() + "OUT_DataTransport.xml";
    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("<Queue Type=\"Suspension\"><Record record=\"R1\" refresh=\"0\"/>"
                              "</Queue>\n<Queue Type=\"Throttle\"/>"
                              "<QueueDelay Initialised=\"No\" DelayPeriod=\"0\"/></RecordSet>\n"),
              std::string::npos)
        << text.str();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Written Data Transport status report to ["), 1);
}

}  // namespace
}  // namespace dxptest
