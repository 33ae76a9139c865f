#include "ConfigBuilder.h"
#include "PageModel.h"
#include "Watchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pctest;
using namespace nvl::pagebuilder;

namespace {

class WatcherSink : public IConfigWatcherSink {
public:
    void ClearRecordSet(const std::string& name) override { calls.push_back("clear " + name); }
    void RebuildRecordSet(const nvlcfg::CRecordSet& rs) override {
        calls.push_back("rebuild " + rs.GetName());
    }
    std::vector<std::string> calls;
};

TEST(ConfigWatcher, PageBuilderChangesClearAndRebuildOncePerTransaction) {
    using Calls = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<void(PageModel&)> change;
        Calls expected;
    } cases[] = {
        {"two records and a layout edit",
         [](PageModel& m) {
             m.configPages->Records().Add("PAGE4");
             m.configPages->Records().Add("PAGE5");
             m.SetRecordSetLayout(Layout{});
         },
         {"clear PAGES", "rebuild PAGES"}},
        {"page layout edit",
         [](PageModel& m) { m.SetPageLayout("PAGE1", Layout{}); },
         {"clear PAGES", "rebuild PAGES"}},
        {"other record property",
         [](PageModel& m) {
             m.configPages->Records().GetByName("PAGE1").Properties().SetPropertyString(
                 nvlcfg::CRecord::Comment, "note", true);
         },
         {}},
        {"other record set property",
         [](PageModel& m) {
             m.configPages->Properties().SetPropertyLong(nvlcfg::CRecordSet::PageType, 1, true);
         },
         {}},
        {"record of another record set",
         [](PageModel& m) { m.configHandler->RecordSets().GetByName("PRICES").Records().Add("X"); },
         {}},
        {"page record removed: rebuild only",
         [](PageModel& m) { m.configPages->Records().Remove("PAGE3"); },
         {"rebuild PAGES"}},
        {"another handler's record set of the same name",
         [](PageModel& m) {
             nvlcfg::CRecordSet& rs = m.config.Handlers().Add("OTHER").RecordSets().Add("PAGES");
             rs.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBuildBased, true, true);
             rs.Records().Add("P");
         },
         {}},
        {"record set added then removed",
         [](PageModel& m) {
             nvlcfg::CRecordSet& rs = m.configHandler->RecordSets().Add("MORE");
             rs.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBuildBased, true, true);
             rs.Records().Add("P");
             m.configHandler->RecordSets().Remove("MORE");
         },
         {}},
    };
    for (const auto& c : cases) {
        PageModel model;
        WatcherSink sink;
        CConfigWatcher watcher(*model.configHandler, sink);
        c.change(model);
        model.config.NotifyXactComplete();
        EXPECT_EQ(sink.calls, c.expected) << c.name;
        sink.calls.clear();
        model.config.NotifyXactComplete();
        EXPECT_TRUE(sink.calls.empty()) << c.name << ": sets empty between transactions";
    }
}

TEST(PageOrder, PagesSortByPageOrderThenByNameWithNumbersAsNumbers) {
    nvlcfg::CConfig config;
    nvlcfg::CRecordSet& rs = config.Handlers().Add("H").RecordSets().Add("PAGES");
    const auto entry = [&](const std::string& name, std::int32_t order) {
        nvlcfg::CRecord* record = rs.Records().FindByName(name);
        if (record == nullptr) record = &rs.Records().Add(name);
        auto layout = std::make_shared<CPageBuilderLayoutProps>();
        Layout config;
        config.pageorder = order;
        layout->SetConfig(config);
        return PageListEntry{record, layout};
    };
    const struct {
        PageListEntry a, b;
        bool before;
    } cases[] = {
        {entry("PAGE2", 5), entry("PAGE10", 5), true},
        {entry("PAGE10", 5), entry("PAGE2", 5), false},
        {entry("Z", -1), entry("A", 0), true},
        {entry("A", 2147483647), entry("Z", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparePages(c.a, c.b), c.before)
            << c.a.record->GetName() << " " << c.b.record->GetName();
}

TEST(PageOrder, SettingsText) {
    RecordSetSettings settings;
    EXPECT_EQ(ToString(settings), "Startup delay [10s], Update interval [0s], Allow Partial [Y]");
    settings.allowPartial = false;
    settings.updateInterval_s = 3;
    EXPECT_EQ(ToString(settings), "Startup delay [10s], Update interval [3s], Allow Partial [N]");
}

}  // namespace
