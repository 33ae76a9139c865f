// The handler's update counts: counted per record update, rolled over at minute, hour and day
// boundaries of local time, shown on the handler's status page every 3 seconds.

#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/PerformanceDataPublisher.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using nvlhand::impl::CPerformanceDataPublisher;

// 2026-12-17 10:59:00 UTC.
constexpr std::int64_t k1059 = 1797505140;

struct PublisherFixture : ::testing::Test {
    PublisherFixture() {
        setenv("TZ", "UTC", 1);
        tzset();
        recordSet.FieldDefs().Add("BID");
        recordSet.FieldDefs().Add("ASK");
        for (const char* name : {"EUR", "USD"}) recordSet.Records().Add(name);
        status.InitialiseHandlerItem(1, 1, 0, false);
    }
    ~PublisherFixture() override {
        unsetenv("TZ");
        tzset();
    }
    // One record update that changes two fields.
    void Update(const char* record, int value) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        nvldata::CRecord& r = recordSet.Records().GetByName(record);
        r.GetField("BID").SetValueLong(0, value);
        r.GetField("ASK").SetValueLong(0, value + 1);
    }
    std::uint32_t Item(std::uint64_t id) {
        std::uint32_t value = 0;
        status.GetStatusRoot()->GetSubItem(id)->GetData(value);
        return value;
    }

    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("Quotes");
    nvlhand::CHandlerStatusManager status;
    CPerformanceDataPublisher publisher{data, 0, CPerformanceDataPublisher::Minute};
};

TEST_F(PublisherFixture, EachRecordUpdateCountsOnce) {
    publisher.OnTick(k1059, nullptr);
    for (int i = 0; i < 5; ++i) Update(i % 2 ? "EUR" : "USD", i);
    const nvlhand::impl::PerfData& counts = publisher.GetHandlerPerfData();
    EXPECT_EQ(5u, counts.updatesTotal);
    EXPECT_EQ(5u, counts.updatesThisMinute);
    EXPECT_EQ(5u, counts.updatesToday);
    EXPECT_EQ(5u, counts.updatesPerHour[10]);
    publisher.OnTick(k1059 + 1, nullptr);
    EXPECT_EQ(5u, publisher.GetHandlerPerfData().rate);
}

TEST_F(PublisherFixture, MinuteAndHourBoundariesRollTheCountsOver) {
    publisher.OnTick(k1059, nullptr);
    for (int i = 0; i < 4; ++i) Update("EUR", i);
    publisher.OnTick(k1059 + 60, nullptr);  // 11:00: a new hour
    const nvlhand::impl::PerfData& counts = publisher.GetHandlerPerfData();
    EXPECT_EQ(11, publisher.GetCurrentHour());
    EXPECT_EQ(4u, counts.updatesLastMinute);
    EXPECT_EQ(0u, counts.updatesThisMinute);
    EXPECT_EQ(4u, counts.maxMinute);
    EXPECT_EQ(k1059 + 60, counts.maxMinuteTime);
    EXPECT_EQ(4u, counts.maxHour);
    EXPECT_EQ(0u, counts.updatesPerHour[11]);
    Update("USD", 1);
    publisher.OnTick(k1059 + 120, nullptr);  // 11:01: a new minute
    EXPECT_EQ(1u, counts.updatesLastMinute);
    EXPECT_EQ(4u, counts.maxMinute);
    EXPECT_EQ(1u, counts.updatesPerHour[11]);
    EXPECT_EQ(5u, counts.updatesToday);
}

TEST_F(PublisherFixture, TheStatusPageShowsTheCountsEveryThreeSeconds) {
    publisher.OnTick(k1059, status.GetStatusRoot());
    Update("EUR", 1);
    Update("USD", 2);
    publisher.OnTick(k1059 + 1, status.GetStatusRoot());
    EXPECT_EQ(0u, Item(22));  // not refreshed yet
    publisher.OnTick(k1059 + 3, status.GetStatusRoot());
    EXPECT_EQ(2u, Item(22));
    EXPECT_EQ(2u, Item(102 + 10));
}

TEST(PerformanceDataPublisherSettings, StatsTypeTextsAreReadExactly) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    EXPECT_EQ(CPerformanceDataPublisher::Minute, CPerformanceDataPublisher::ReadStatsType("None"));
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"", 3}, {"DAY", 1}, {"HOUR", 2}, {"MINUTE", 3}, {"SECOND", 4}, {"hour", 0}, {"DAYS", 0}};
    for (const auto& [text, expected] : cases) {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("H"), true,
                                true);
        key.WriteString(text, "StatsType");
        EXPECT_EQ(expected, CPerformanceDataPublisher::ReadStatsType("H")) << text;
    }
    EXPECT_EQ(2, log.Count(btl::LOG_LEVEL_WARN,
                           "Invalid string specified for statistics generation.  Statistics "
                           "generation disabled."));
}

}  // namespace
