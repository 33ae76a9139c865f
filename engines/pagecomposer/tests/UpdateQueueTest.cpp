#include "PageModel.h"
#include "UpdateQueues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pctest;
using namespace nvl::pagebuilder;
using nvldata::CValue;

namespace {

class QueueSink : public IUpdateQueueSink {
public:
    void OnPageReady(nvldata::CRecord& page) override {
        events.push_back("ready " + page.GetName());
    }
    void OnTimeStamp(nvldata::CRecord& page) override {
        events.push_back("time " + page.GetName());
    }
    std::vector<std::string> events;
};

class UpdateQueues : public ::testing::Test {
protected:
    void Make(std::int32_t delay, std::int32_t interval, bool partial, std::int32_t pageType = -1) {
        RecordSetSettings settings;
        settings.startupDelay_s = delay;
        settings.updateInterval_s = interval;
        settings.allowPartial = partial;
        manager.AddRecordSet(*model.pages, settings, pageType);
        recorder.Reset();
    }
    nvldata::CField& Field(int row) {
        return model.pages->Records().GetByName("PAGE1").GetField("ROW0" + std::to_string(row));
    }
    void Text(int row, const std::string& text, int col, bool stamp = false,
              CValue::EOrigReprHint hint = CValue::orh_ASCII) {
        manager.AddText(Field(row), CValue(text, hint), col, stamp);
    }
    void ReadyRows(std::initializer_list<int> rows) {
        for (int row : rows) manager.SetRowReady(Field(row));
    }
    void TickAt(std::int64_t offset) {
        model.SetNow(t0 + offset);
        manager.OnTimerTick();
    }
    std::vector<std::string> Page1Writes() const {
        std::vector<std::string> out;
        for (const auto& w : recorder.writes)
            if (w.rfind("PAGE1", 0) == 0) out.push_back(w.substr(6));
        return out;
    }

    PageModel model;
    WriteRecorder recorder{model.data};
    QueueSink sink;
    CUpdateQueueManager manager{sink, model.data, model.clock};
    std::int64_t t0 = model.Now();
};

std::string Row(std::vector<std::pair<int, std::string>> texts) {
    std::string row(c_cols, ' ');
    for (const auto& [col, text] : texts) row.replace(col, text.size(), text);
    return row;
}

TEST_F(UpdateQueues, ReadyRowsGoOutWholeOncePerFlush) {
    Make(10, 2, true);
    Text(1, "AB", 0);
    Text(1, "CD", 5);  // two texts, one row write
    Text(2, "XY", 0);  // row 2 is not ready: held back
    ReadyRows({1});
    TickAt(1);
    EXPECT_TRUE(Page1Writes().empty());
    TickAt(2);
    EXPECT_EQ(Page1Writes(), (std::vector<std::string>{"ROW01=" + Row({{0, "AB"}, {5, "CD"}})}));
    recorder.Reset();
    // The image stays: a later text rewrites the whole row with the other columns kept.
    Text(1, "Z", 1);
    TickAt(3);
    EXPECT_TRUE(Page1Writes().empty());
    TickAt(4);
    EXPECT_EQ(Page1Writes(), (std::vector<std::string>{"ROW01=" + Row({{0, "AZ"}, {5, "CD"}})}));
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(UpdateQueues, StartupDelayForcesThePageReady) {
    const struct {
        std::int32_t delay;
        std::int64_t notYet;
        std::int64_t forced;
    } cases[] = {{0, 0, 1}, {5, 5, 6}};
    for (const auto& c : cases) {
        sink.events.clear();
        t0 = model.Now();
        Make(c.delay, 0, true);
        Text(3, "P", 2);
        TickAt(c.notYet);
        EXPECT_TRUE(sink.events.empty()) << c.delay;
        TickAt(c.forced);
        EXPECT_EQ(sink.events,
                  (std::vector<std::string>{"ready PAGE1", "ready PAGE2", "ready PAGE3"}))
            << c.delay;
        EXPECT_EQ(model.Row("PAGE1", 3), Row({{2, "P"}})) << c.delay;
        EXPECT_EQ(model.Row("PAGE1", 1), Row({})) << "rows start as blanks";
        model.clock.Advance_s(100);
    }
}

TEST_F(UpdateQueues, IntervalZeroSwitchesToDirectWrites) {
    const struct {
        bool partial;
        std::string expected;
    } cases[] = {{true, Row({{0, "AB"}, {3, "Q"}})}, {false, Row({{0, "AB"}, {3, "Q"}})}};
    for (const auto& c : cases) {
        t0 = model.Now();
        Make(0, 0, c.partial);
        Text(1, "AB", 0);
        TickAt(1);  // forced ready, flushed, then direct
        EXPECT_EQ(model.Row("PAGE1", 1), Row({{0, "AB"}}));
        recorder.Reset();
        Text(1, "Q", 3, true);
        EXPECT_EQ(model.Row("PAGE1", 1), c.expected) << c.partial;
        EXPECT_EQ(recorder.xacts, 1) << "each text in its own transaction";
        EXPECT_EQ(sink.events.back(), "time PAGE1") << "time stamp asked inside it";
        model.clock.Advance_s(100);
    }
}

TEST_F(UpdateQueues, NonAsciiTextsOnQutexPagesAreMergedAsJapanese) {
    const struct {
        std::int32_t pageType;
        CValue::EOrigReprHint hint;
        CValue::EOrigReprHint expected;
    } cases[] = {{1, CValue::orh_Unicode, CValue::orh_Japanese},
                 {0, CValue::orh_Unicode, CValue::orh_Japanese},
                 {1, CValue::orh_ASCII, CValue::orh_ASCII},
                 {-1, CValue::orh_Unicode, CValue::orh_Unicode}};
    for (const auto& c : cases) {
        t0 = model.Now();
        Make(0, 5, true, c.pageType);
        Text(1, "AB", 0, false, c.hint);
        ReadyRows({1});
        TickAt(5);
        nvldata::CField& field = Field(1);
        EXPECT_EQ(field.GetValue(1).GetOrigReprHint(), c.expected) << c.pageType;
        model.clock.Advance_s(100);
    }
}

TEST_F(UpdateQueues, SettingUpAgainReplacesTheQueues) {
    Make(10, 1, true);
    Text(1, "OLD", 0);
    Make(10, 1, true);
    ReadyRows({1});
    TickAt(1);
    EXPECT_EQ(model.Row("PAGE1", 1), Row({})) << "new queue, blank image";
    manager.RemoveRecordSet(*model.pages);
    Text(1, "GONE", 0);  // no queue: dropped
    TickAt(5);
    EXPECT_EQ(model.Row("PAGE1", 1), Row({}));
}

}  // namespace
