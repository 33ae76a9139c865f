// The delayed output cache: a record set that delays its output holds every update in its
// delay files for the configured period, releases it at the first tick after that, restores
// what it held after a restart (never early), keeps an update it could not store and skips an
// item it cannot read.

#include <Brantel/BTLBinaryStream.h>
#include <DelayKit/DelayKit.h>
#include <PlexaroTesting/ManualClock.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DelayDataCache.h"
#include "DelayRecordUpdate.h"
#include "TransportTestSupport.h"
#include "XmlStreamWriter.h"

namespace dxptest {
namespace {

namespace fs = std::filesystem;
using nvlhand::impl::dxp::CCacheRecordSetStatus;
using nvlhand::impl::dxp::CDelayDataCache;
using nvlhand::impl::dxp::COutputControlSettings;
using nvlhand::impl::dxp::CRecordUpdateBuffer;
using nvlhand::impl::dxp::CXmlStreamWriter;
using Strings = std::vector<std::string>;

// A transport whose handler "OUT" keeps its delay files below `root` and reads `clock`; one
// record set "RS" with the given fields and records R1 and R2.
struct DelayPipeline {
    DelayPipeline(const fs::path& root, plexaro::testing::ManualClock& clock,
                  const Strings& fields = {"F0", "F1", "F2"}) {
        data.SetClock(clock);
        configHandler = &config.Handlers().Add("OUT");
        configSet = &configHandler->RecordSets().Add("RS");
        handler = &data.Handlers().Add("OUT");
        host.handler = handler;
        handlerCache = transport.HandlerCacheOf(*handler);
        handlerCache->SetDelayFolderRoot(root.string());
        handler->AllocateLayer("Outgoing Data");
        handler->AllocateLayer("Incoming Data");
        recordSet = &handler->RecordSets().Add("RS");
        for (const std::string& name : fields) recordSet->FieldDefs().Add(name);
        r1 = &recordSet->Records().Add("R1");
        r2 = &recordSet->Records().Add("R2");
        data.GetChangeNotifier().RegisterValues(watch, 0);
    }
    ~DelayPipeline() { data.GetChangeNotifier().DeregisterValues(watch, 0); }

    void Write(nvldata::CRecord& record,
               std::initializer_list<std::pair<const char*, std::string>> values) {
        CScopedDataXact scope(data, CDataXactInfo::type_DataUpdate);
        for (const auto& [name, value] : values)
            record.GetField(name).SetValueString(1, value, nvldata::CValue::orh_ASCII);
    }
    void SetDelay(std::uint32_t seconds) {
        COutputControlSettings settings;
        settings.delayDataSeconds = seconds;
        SetCache().SetSettings(settings);
        transport.OnConfigXactApplied(false);
    }
    void Tick() { transport.OnObjectSignalled(nullptr); }
    CCacheRecordSetStatus& SetCache() { return *transport.RecordSetCacheOf(*recordSet); }
    CDelayDataCache& Delay() { return SetCache().GetDelayCache(); }
    std::uint64_t Pending() {
        return Delay().HasEngine() ? Delay().GetEngine()->GetPendingCount() : 0;
    }
    std::string Report() {
        btl::BTLBinaryMemoryWriter sink;
        {
            CXmlStreamWriter writer(sink);
            Delay().WriteStatusReport(writer);
        }
        return std::string(reinterpret_cast<const char*>(sink.GetData()), sink.GetSize());
    }

    TestHost host;
    nvlcfg::CConfig config;
    nvldata::CData data{true};
    CDataTransport transport{host, config, data};
    OutputWatch watch;
    nvlhand::impl::dxp::CCacheHandlerStatus* handlerCache = nullptr;
    nvlcfg::CHandler* configHandler = nullptr;
    nvlcfg::CRecordSet* configSet = nullptr;
    nvldata::CHandler* handler = nullptr;
    nvldata::CRecordSet* recordSet = nullptr;
    nvldata::CRecord* r1 = nullptr;
    nvldata::CRecord* r2 = nullptr;
};

class DelayCache : public ::testing::Test {
protected:
    fs::path Folder() const { return root / "OUT" / "DelayCache"; }
    std::size_t FileCount() const {
        std::size_t count = 0;
        if (fs::exists(Folder()))
            for (const auto& entry : fs::directory_iterator(Folder()))
                count += entry.path().extension() == ".nvldelay";
        return count;
    }
    // Advances the clock by `ms` and runs one timer tick; returns what reached layer 0.
    Strings TickAfter(DelayPipeline& p, std::uint64_t ms) {
        clock.Advance_ms(ms);
        p.Tick();
        return p.watch.Take();
    }

    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    fs::path root = installation.Path("cache");
    plexaro::testing::ManualClock clock;  // 08:00:00.000 on 15 January 2027 (UTC)
};

TEST_F(DelayCache, EachUpdateIsHeldForTheDelayThenReleasedInOrder) {
    DelayPipeline p(root, clock);
    EXPECT_FALSE(p.Delay().HasEngine());
    p.SetDelay(10);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 100u);
    EXPECT_TRUE(p.Delay().HasEngine());

    p.Write(*p.r1, {{"F0", "1"}});
    clock.Advance_ms(300);
    p.Write(*p.r1, {{"F0", "2"}, {"F1", "x"}});
    p.Write(*p.r2, {{"F2", "9"}});
    EXPECT_TRUE(p.watch.Take().empty());
    EXPECT_EQ(p.Pending(), 3u);
    EXPECT_EQ(FileCount(), 1u);

    EXPECT_TRUE(TickAfter(p, 9'699).empty());  // 9.999 s after the first update
    EXPECT_EQ(TickAfter(p, 1), (Strings{"R1.F0=1"}));
    EXPECT_TRUE(TickAfter(p, 299).empty());
    Strings out = TickAfter(p, 1);
    EXPECT_EQ(out, (Strings{"R1.F0=2", "R1.F1=x", "R2.F2=9"}));
    EXPECT_EQ(p.r1->GetField("F0").GetValue(0).GetRawString(), "2");
    EXPECT_EQ(p.Pending(), 0u);
    EXPECT_TRUE(TickAfter(p, 20'000).empty());  // nothing twice
}

TEST_F(DelayCache, UpdatesDueAtOneTickAllComeOutInOrder) {
    DelayPipeline p(root, clock);
    p.SetDelay(5);
    // Held at +0.2 s and +0.9 s with 5 s: both leave at the tick at +6 s, the earlier first.
    clock.Advance_ms(200);
    p.Write(*p.r1, {{"F0", "a"}});
    clock.Advance_ms(700);
    p.Write(*p.r1, {{"F0", "b"}});
    EXPECT_TRUE(TickAfter(p, 4'099).empty());
    EXPECT_EQ(TickAfter(p, 1'001), (Strings{"R1.F0=a", "R1.F0=b"}));
}

TEST_F(DelayCache, ARestartReleasesWhatWasHeldAtItsOwnTimeAndNeverEarly) {
    {
        DelayPipeline before(root, clock);
        before.SetDelay(10);
        before.Write(*before.r1, {{"F0", "1"}, {"F1", "gone"}});
        clock.Advance_ms(2'000);
        before.Write(*before.r1, {{"F0", "2"}});
        before.Write(*before.r2, {{"F2", "z"}});
    }
    EXPECT_EQ(FileCount(), 1u);
    clock.Advance_ms(1'000);

    // The restarted handler no longer has F1: that field is lost, the others apply.
    DelayPipeline after(root, clock, {"F0", "F2"});
    EXPECT_TRUE(after.Delay().HasEngine());
    EXPECT_EQ(after.Pending(), 3u);
    // Not before the record set's delay is known, whatever the ticks.
    EXPECT_TRUE(TickAfter(after, 100).empty());
    after.SetDelay(10);
    EXPECT_TRUE(TickAfter(after, 6'800).empty());  // 9.9 s after the first update
    EXPECT_EQ(TickAfter(after, 100), (Strings{"R1.F0=1"}));
    EXPECT_TRUE(TickAfter(after, 1'900).empty());
    EXPECT_EQ(TickAfter(after, 100), (Strings{"R1.F0=2", "R2.F2=z"}));
    EXPECT_TRUE(TickAfter(after, 20'000).empty());
    EXPECT_EQ(after.Pending(), 0u);
    EXPECT_EQ(FileCount(), 1u);  // the active file stays for new updates
}

TEST_F(DelayCache, ARestartWithTheDelaySwitchedOffReleasesEverythingAtTheFirstTick) {
    {
        DelayPipeline before(root, clock);
        before.SetDelay(30);
        before.Write(*before.r1, {{"F0", "1"}});
    }
    DelayPipeline after(root, clock);
    EXPECT_EQ(after.Pending(), 1u);
    after.transport.OnConfigXactApplied(true);  // no output control setting: no delay
    after.Tick();
    EXPECT_EQ(after.Pending(), 0u);
}

TEST_F(DelayCache, SwitchingTheDelayOffSendsWhatWasHeldAtTheNextTick) {
    DelayPipeline p(root, clock);
    p.SetDelay(10);
    p.Write(*p.r1, {{"F0", "1"}});
    p.Write(*p.r1, {{"F0", "2"}});
    EXPECT_TRUE(TickAfter(p, 1'000).empty());
    p.SetDelay(0);
    EXPECT_EQ(p.transport.GetTimerPeriod(), 2000u);
    Strings out = TickAfter(p, 100);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "R1.F0=2");  // the record's current value
    EXPECT_EQ(p.Pending(), 0u);
    p.Write(*p.r1, {{"F0", "3"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F0=3"}));
}

TEST_F(DelayCache, ATriggeredRecordIsDelayedWithEverythingThatWaitedForTheTrigger) {
    DelayPipeline p(root, clock);
    COutputControlSettings settings;
    settings.enableTriggering = true;
    settings.triggerField = "F2";
    settings.delayDataSeconds = 10;
    p.SetCache().SetSettings(settings);
    p.transport.OnConfigXactApplied(false);
    p.Write(*p.r1, {{"F0", "a"}});
    p.Write(*p.r1, {{"F1", "b"}});
    EXPECT_EQ(p.Pending(), 0u);  // waiting for the trigger
    p.Write(*p.r1, {{"F2", "go"}});
    EXPECT_EQ(p.Pending(), 1u);
    EXPECT_TRUE(TickAfter(p, 9'999).empty());
    EXPECT_EQ(TickAfter(p, 1), (Strings{"R1.F0=a", "R1.F1=b", "R1.F2=go"}));
    p.Write(*p.r1, {{"F0", "c"}});
    EXPECT_EQ(p.Pending(), 0u);
}

TEST_F(DelayCache, AnUpdateThatCannotBeStoredWaitsAndIsStoredAtTheNextTick) {
    DelayPipeline p(root, clock);
    p.SetDelay(10);
    // Larger than an empty delay file holds.
    p.Write(*p.r1, {{"F0", std::string(10'485'760, 'x')}});
    EXPECT_EQ(p.Delay().GetWaitingCount(), 1u);
    EXPECT_GE(log.Count(btl::LOG_LEVEL_ERROR,
                        "Failed to delay an update of record [R1] in record "
                        "set [RS]: its fields wait and are tried again at "
                        "the next tick"),
              1);
    // A newer update of the record joins the waiting one rather than overtaking it.
    p.Write(*p.r1, {{"F0", "small"}, {"F1", "y"}});
    EXPECT_EQ(p.Delay().GetWaitingCount(), 1u);
    EXPECT_EQ(p.Pending(), 0u);
    EXPECT_TRUE(TickAfter(p, 100).empty());
    EXPECT_EQ(p.Delay().GetWaitingCount(), 0u);
    EXPECT_EQ(p.Pending(), 1u);
    EXPECT_TRUE(TickAfter(p, 9'900).empty());
    Strings out = TickAfter(p, 100);
    EXPECT_EQ(out, (Strings{"R1.F0=small", "R1.F1=y"}));
}

TEST_F(DelayCache, AnUnreadableItemIsSkippedAndTheRestOfItsBatchApplies) {
    {
        // Items written straight into the record set's files: one cut short between two good.
        DelayPipeline writer(root, clock);
        writer.Write(*writer.r1, {{"F0", "good1"}});
        writer.Write(*writer.r2, {{"F0", "good2"}});
        nvl::delayengine::CDelayKit engine;
        engine.SetClock(&clock);
        struct Ignore : nvl::delayengine::IDelayKitCallback {
            void OnDelayExpired(const std::vector<nvl::delayengine::CDelayDataItem*>&) override {}
        } ignore;
        ASSERT_TRUE(engine.Initialise(Folder().string(), "RS_", &ignore));
        CRecordUpdateBuffer buffer;
        btl::BTLBitVec f0(3, 0);
        f0.SetBit(0, 1);
        buffer.Write(*writer.r1, f0, 1);
        ASSERT_TRUE(engine.DelayData(buffer.GetData(), buffer.GetSize()));
        ASSERT_TRUE(engine.DelayData(buffer.GetData(), buffer.GetSize() - 3));
        buffer.Write(*writer.r2, f0, 1);
        ASSERT_TRUE(engine.DelayData(buffer.GetData(), buffer.GetSize()));
    }
    DelayPipeline p(root, clock);
    p.SetDelay(1);
    EXPECT_EQ(TickAfter(p, 1'000), (Strings{"R1.F0=good1", "R2.F0=good2"}));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Skipped a delayed update of record set [RS]"), 1);
}

TEST_F(DelayCache, TheStatusReportListsEachHeldRecordOnceWithItsFirstInsertTime) {
    DelayPipeline p(root, clock);
    EXPECT_EQ(p.Report(), "<QueueDelay Initialised=\"No\" DelayPeriod=\"0\"/>");
    p.SetDelay(10);
    clock.Advance_ms(123);
    p.Write(*p.r1, {{"F0", "1"}});
    clock.Advance_ms(1'000);
    p.Write(*p.r1, {{"F0", "2"}});
    p.Write(*p.r2, {{"F0", "3"}});
    EXPECT_EQ(p.Report(),
              "<QueueDelay Initialised=\"Yes\" DelayPeriod=\"10\">"
              "<Record name=\"R1\" insertTime=\"08:00:00.123 15/01/2027\"/>"
              "<Record name=\"R2\" insertTime=\"08:00:01.123 15/01/2027\"/></QueueDelay>\n");
}

}  // namespace
}  // namespace dxptest
