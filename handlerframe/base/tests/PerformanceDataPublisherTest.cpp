// The update statistics of a handler: the figures its status tree holds for each statistics
// type, the minute, hour and day closes driven by a scripted clock with the lines they leave
// in the shared weekly file, and the record groups that exist only while a record is watched.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLProcessUtils.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroTesting/ManualClock.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DataStatusSync.h"
#include "PerformanceDataPublisher.h"

namespace {

using nvlhand::impl::CStatsSettings;
using nvlhand::impl::EStatsType;
using nvlstatus::CStatusDataItem;

plexaro::testing::ManualClock g_clock;

class CTestHandler : public nvlhand::CHandlerBase {
public:
    CTestHandler() : CHandlerBase(7, "H", 2) {}
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
};

// A handler "H" with record set Prices (EUR, GBP) and the statistics of `settings`, ticked by
// hand.
class Statistics {
public:
    explicit Statistics(CStatsSettings settings) {
        setenv("TZ", "UTC", 1);
        tzset();
        publisher.GetStatsLog().SetClock(&g_clock);
        publisher.Start(settings, false);
        status.InitialiseHandlerItem(7, 1, 0, true);
        nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                       nvldata::CDataXactInfo::type_InitialConfig);
        nvlcfg::CRecordSet& prices =
            handler.GetConfigModel().Handlers().Add("H").RecordSets().Add("Prices");
        prices.Records().Add("EUR");
        prices.Records().Add("GBP");
    }

    nvldata::CRecordSet& Prices() { return handler.GetHandler()->RecordSets().GetByName("Prices"); }
    nvldata::CRecord& Record(const char* name) { return Prices().Records().GetByName(name); }
    void Count(const char* name, int times) {
        for (int k = 0; k < times; ++k) publisher.CountUpdate(Prices(), Record(name));
    }
    void Tick(std::time_t now) {
        g_clock.SetUtc_s(now);
        tick += 1000;
        publisher.Tick(now, tick);
    }
    CStatusDataItem& Root() { return *status.GetStatusRoot(); }
    CStatusDataItem* SetItem() { return sync.RecordSetItem(Prices()); }
    CStatusDataItem* RecordItem(const char* name) { return sync.RecordItem(Prices(), Record(name)); }

    plexaro::testing::TempInstallation installation;
    CTestHandler handler;
    btl::BTLEventManager evtMgr;
    nvlhand::CHandlerStatusManager status;
    nvlhand::impl::CPerformanceDataPublisher publisher{handler.GetDataModel(), status, evtMgr, "H"};
    nvlhand::impl::CDataStatusSync sync{handler.GetDataModel(), status, handler, "H"};
    std::uint32_t tick = 0;
};

std::set<std::uint64_t> GroupMembers(const CStatusDataItem& owner) {
    std::set<std::uint64_t> ids;
    const CStatusDataItem* group = owner.GetSubItem(std::uint64_t{9});
    if (group == nullptr) return ids;
    for (auto it = group->GetSubItemBegin(); it != group->GetSubItemEnd(); ++it) {
        ids.insert(it->second->GetIndex());
    }
    return ids;
}

std::uint32_t U32(const CStatusDataItem& owner, std::uint64_t id) {
    std::uint32_t value = 0xFFFFFFFF;
    if (const CStatusDataItem* item = owner.GetSubItem(id)) item->GetData(value);
    return value;
}

TEST(PerformanceDataPublisher, GroupsHoldTheFiguresOfTheStatisticsType) {
    struct Case {
        EStatsType type;
        std::set<std::uint64_t> handler;
        std::set<std::uint64_t> recordSet;
        std::set<std::uint64_t> record;
    };
    const std::set<std::uint64_t> always{25, 38, 39, 40, 68, 126, 140};
    auto with = [](std::set<std::uint64_t> base, std::set<std::uint64_t> more) {
        base.insert(more.begin(), more.end());
        return base;
    };
    const std::set<std::uint64_t> day{24, 31, 36, 20};
    const std::set<std::uint64_t> hour = with(day, {23, 30, 35});
    const std::set<std::uint64_t> minute = with(hour, {26, 29, 34});
    const Case cases[] = {
        {nvlhand::impl::eStatsNone, always, {}, {}},
        {nvlhand::impl::eStatsDay, with(always, day), with(day, {38, 39}), day},
        {nvlhand::impl::eStatsHour, with(always, hour), with(hour, {38, 39}), hour},
        {nvlhand::impl::eStatsMinute, with(always, minute), with(minute, {38, 39}), minute},
        {nvlhand::impl::eStatsSecond, with(always, minute), with(minute, {25, 38, 39}),
         with(minute, {25})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Statistics stats({c.type, nvlhand::impl::eStatsHour, false});
        EXPECT_EQ(c.handler, GroupMembers(stats.Root()));
        ASSERT_NE(nullptr, stats.SetItem());
        EXPECT_EQ(c.recordSet, GroupMembers(*stats.SetItem()));
        EXPECT_NE(nullptr, stats.SetItem()->GetSubItem(std::uint64_t{101}));
        EXPECT_EQ(54, stats.Root().GetSubItem(std::uint64_t{9})->GetControlID());

        // A record's groups exist while it is watched; what the handler added survives.
        CStatusDataItem& eur = *stats.RecordItem("EUR");
        EXPECT_EQ(nullptr, eur.GetSubItem(std::uint64_t{101}));
        const std::uint64_t own = eur.AllocateID();
        ASSERT_TRUE(eur.AddSubItem(new CStatusDataItem(own, 0, 0, nvlstatus::Other,
                                                       nvlstatus::posRecordSubItem, &eur,
                                                       stats.status.GetNotifier()),
                                   own));
        // A suspended record shows so to the client that opens it.
        stats.Record("EUR").Properties().SetPropertyBool(nvldata::CRecord::prop_CacheStatus, true,
                                                         false);
        eur.AddRecipient(5);
        stats.status.OnRecordSubscriptionOpened(eur);
        EXPECT_EQ(c.record, GroupMembers(eur));
        CStatusDataItem* suspended = eur.GetSubItem(std::uint64_t{128});
        ASSERT_NE(nullptr, suspended);
        EXPECT_EQ(102, suspended->GetControlID());
        bool flag = false;
        suspended->GetData(flag);
        EXPECT_TRUE(flag);
        eur.RemoveRecipient(5);
        stats.status.OnRecordSubscriptionClosed(eur);
        EXPECT_EQ(nullptr, eur.GetSubItem(std::uint64_t{9}));
        EXPECT_EQ(nullptr, eur.GetSubItem(std::uint64_t{101}));
        EXPECT_EQ(nullptr, eur.GetSubItem(std::uint64_t{128}));
        EXPECT_EQ(nullptr, eur.GetSubItem(std::uint64_t{22}));
        EXPECT_NE(nullptr, eur.GetSubItem(own));
        // Watched again, the groups come back.
        eur.AddRecipient(6);
        stats.status.OnRecordSubscriptionOpened(eur);
        EXPECT_NE(nullptr, eur.GetSubItem(std::uint64_t{101}));
        EXPECT_EQ(c.record, GroupMembers(eur));
    }
}

// Monday 14 December 2026, 23:58:58 UTC.
constexpr std::time_t kMonday2358 = 1797292738;

std::vector<std::string> StatsLines() {
    std::tm local{};
    gmtime_r(&kMonday2358, &local);
    char name[32];
    std::strftime(name, sizeof name, "DATA-%Yw%W.txt", &local);
    std::ifstream in(std::filesystem::path(btl::GetInstallRootPath()) / "Stats" / name,
                     std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PerformanceDataPublisher, MinuteHourAndDayCloseWithTheirFileLines) {
    Statistics stats({nvlhand::impl::eStatsMinute, nvlhand::impl::eStatsMinute, false});
    stats.Tick(kMonday2358 - 1);  // the day of the real clock closes: nothing counted yet
    ASSERT_TRUE(StatsLines().size() <= 3u);
    const std::size_t before = StatsLines().size();

    stats.Count("EUR", 3);
    stats.Count("GBP", 1);
    stats.Tick(kMonday2358);  // a second
    EXPECT_EQ(4u, U32(stats.Root(), 25));

    stats.Count("EUR", 2);
    stats.Tick(kMonday2358 + 2);  // 23:59:00, a minute
    EXPECT_EQ(6u, U32(stats.Root(), 26));
    EXPECT_EQ(6u, U32(stats.Root(), 29));
    EXPECT_EQ(4u, U32(stats.Root(), 38));
    EXPECT_EQ(6u, U32(*stats.SetItem(), 26));

    stats.Count("GBP", 1);
    stats.Tick(kMonday2358 + 62);  // Tuesday 00:00:00: the day closes, and with it hour 23
    EXPECT_EQ(0u, U32(stats.Root(), 24));
    EXPECT_EQ(7u, U32(stats.Root(), 31));
    EXPECT_EQ(7u, U32(stats.Root(), 30));
    EXPECT_EQ(7u, U32(stats.Root(), 20));
    EXPECT_EQ(1u, U32(stats.Root(), 26));
    EXPECT_EQ(7u, U32(*stats.SetItem(), 31));

    const std::vector<std::string> lines = StatsLines();
    ASSERT_EQ(before + 5, lines.size());
    const std::regex whole(R"(^\d\d-\d\d-\d{4},\d\d:\d\d:\d\d,H,(EUR|GBP|\*),\d+\r$)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
    const std::vector<std::string> expected{
        "14-12-2026,23:59:00,H,EUR,5\r", "14-12-2026,23:59:00,H,GBP,1\r",
        "15-12-2026,00:00:00,H,*,7\r", "15-12-2026,00:00:00,H,EUR,0\r",
        "15-12-2026,00:00:00,H,GBP,1\r"};
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + static_cast<long>(before),
                                                 lines.end()));
}

TEST(PerformanceDataPublisher, NoStatisticsCountAndWriteNothing) {
    Statistics stats({nvlhand::impl::eStatsNone, nvlhand::impl::eStatsMinute, true});
    stats.Count("EUR", 5);
    stats.Tick(kMonday2358);
    stats.Tick(kMonday2358 + 2);
    stats.Tick(kMonday2358 + 62);
    EXPECT_EQ(0u, stats.publisher.GetRecordPerfData(stats.Record("EUR")).total);
    EXPECT_EQ(0u, stats.publisher.GetHandlerPerfData().total);
    EXPECT_TRUE(StatsLines().empty());
    EXPECT_EQ(0u, U32(stats.Root(), 25));
}

}  // namespace
