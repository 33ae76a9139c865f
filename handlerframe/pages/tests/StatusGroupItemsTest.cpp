// Update counters copied into status items, by statistics level and item position.

#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/StatusGroupItems.h>
#include <PlexaroCore/StatusDataItem.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using nvlhand::impl::CStatisticsLevel;
using nvlhand::impl::PerfData;
using nvlstatus::CStatusDataItem;

PerfData Counters() {
    PerfData data;
    data.rate = 25;
    data.thisMinute = 22;
    data.lastMinute = 26;
    for (std::uint32_t hour = 0; hour < 24; ++hour) data.hours[hour] = 1000 + hour;
    data.today = 24;
    data.total = 20;
    data.peakMinute = 29;
    data.peakMinuteTime = 3400000000LL;
    data.peakHour = 30;
    data.peakHourTime = 3500000000LL;
    data.peakDay = 31;
    data.peakDayTime = 3600000000LL;
    return data;
}

// Records which sub-items were edited (notified).
struct EditRecorder : nvlstatus::CStatusChangeNotifier {
    std::set<std::uint64_t> edited;
    void OnStatusEdit(CStatusDataItem& item) override { edited.insert(item.GetIndex()); }
};

struct Tree {
    EditRecorder notifier;
    std::unique_ptr<CStatusDataItem> root;
    explicit Tree(nvlstatus::EHierarchyPosition position) {
        root = std::make_unique<CStatusDataItem>(7, 1, 0, nvlstatus::RecordSet, position, nullptr,
                                                 &notifier);
        std::vector<std::uint64_t> ids{20, 22, 23, 24, 25, 26, 29, 30, 31, 34, 35, 36};
        for (std::uint64_t hour = 0; hour < 24; ++hour) ids.push_back(102 + hour);
        // 31 is left out: a missing item is skipped.
        for (std::uint64_t id : ids) {
            if (id == 31) continue;
            root->AddSubItem(
                new CStatusDataItem(id, 1, 0, nvlstatus::Other, position, root.get(), &notifier),
                id);
        }
    }
    std::uint32_t Count(std::uint64_t id) const {
        std::uint32_t value = 0;
        root->GetSubItem(id)->GetData(value);
        return value;
    }
    std::int64_t Time(std::uint64_t id) const {
        std::int64_t value = 0;
        root->GetSubItem(id)->GetData(value);
        return value;
    }
};

TEST(StatusGroupItems, EachLevelSetsItsItemsAndThoseOfTheLevelsBelow) {
    const std::set<std::uint64_t> day{20, 24, 36};
    std::set<std::uint64_t> hour = day;
    hour.insert({23, 30, 35, 102 + 13});
    std::set<std::uint64_t> minute = hour;
    minute.insert({22, 26, 29, 34});
    std::set<std::uint64_t> second = minute;
    second.insert(25);
    const std::map<std::int32_t, std::set<std::uint64_t>> expected{
        {0, {}}, {1, day}, {2, hour}, {3, minute}, {4, second}, {5, {}}};
    for (const auto& [level, items] : expected) {
        Tree tree(nvlstatus::posRecordSet);
        nvlhand::impl::UpdateStatusGroupItems(CStatisticsLevel{level, 13}, *tree.root, Counters());
        EXPECT_EQ(items, tree.notifier.edited) << "level " << level;
    }
}

TEST(StatusGroupItems, ValuesComeFromTheirCounters) {
    Tree tree(nvlstatus::posRecord);
    nvlhand::impl::UpdateStatusGroupItems(CStatisticsLevel{4, 13}, *tree.root, Counters());
    EXPECT_EQ(25u, tree.Count(25));
    EXPECT_EQ(26u, tree.Count(26));
    EXPECT_EQ(29u, tree.Count(29));
    EXPECT_EQ(3400000000LL, tree.Time(34));
    EXPECT_EQ(22u, tree.Count(22));
    EXPECT_EQ(1013u, tree.Count(23));
    EXPECT_EQ(30u, tree.Count(30));
    EXPECT_EQ(3500000000LL, tree.Time(35));
    EXPECT_EQ(1013u, tree.Count(102 + 13));
    EXPECT_EQ(24u, tree.Count(24));
    EXPECT_EQ(3600000000LL, tree.Time(36));
    EXPECT_EQ(20u, tree.Count(20));
}

TEST(StatusGroupItems, TheHandlerItemKeepsItsRateAndItsHourlyGroupIsFilled) {
    Tree handlerItem(nvlstatus::posHandler);
    nvlhand::impl::UpdateStatusGroupItems(CStatisticsLevel{4, 0}, *handlerItem.root, Counters());
    EXPECT_EQ(0u, handlerItem.notifier.edited.count(25));
    EXPECT_EQ(1000u, handlerItem.Count(102));

    // The handler's own status tree: its hourly group holds 22 and the hours.
    nvlhand::CHandlerStatusManager manager;
    manager.InitialiseHandlerItem(3, 1, 0, true);
    nvlhand::impl::UpdateStatusGroupItems(CStatisticsLevel{3, 23}, *manager.GetStatusRoot(),
                                          Counters());
    std::uint32_t value = 0;
    manager.GetStatusRoot()->GetSubItem(std::uint64_t{22})->GetData(value);
    EXPECT_EQ(22u, value);
    manager.GetStatusRoot()->GetSubItem(std::uint64_t{125})->GetData(value);
    EXPECT_EQ(1023u, value);
}

}  // namespace
