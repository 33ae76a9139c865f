#include "PageModel.h"
#include "RegionRegister.h"
#include "Regions.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace pctest;
using namespace nvl::pagebuilder;
using nvldata::CValue;

namespace {

// Records every text a region queues as "col:text:stamp".
class RegionSink : public IRegionSink {
public:
    void AddRegion(const std::shared_ptr<IRegion>& region) override { store.insert(region); }
    void RemoveRegion(const std::shared_ptr<IRegion>& region) override { store.erase(region); }
    void QueueText(nvldata::CField&, const CValue& value, std::uint32_t col, bool stamp) override {
        texts.push_back(std::to_string(col) + ":" + value.GetRawString() + ":" +
                        (stamp ? "T" : "F"));
    }
    bool IsRecordQueuePending(const nvldata::CRecord&) override { return pending; }
    void SendInitialUpdates() override {}

    std::set<std::shared_ptr<IRegion>> store;
    std::vector<std::string> texts;
    bool pending = true;
};

class Regions : public ::testing::Test {
protected:
    void SetUp() override {
        CLocalDataSetup& setup = CLocalDataSetup::Get();
        setup.recordKey =
            static_cast<std::int64_t>(model.data.RecordLocalDataRegistrar().Register());
        setup.fieldDefKey =
            static_cast<std::int64_t>(model.data.FieldDefLocalDataRegistrar().Register());
        setup.registered = true;
        model.AddSource("A", "ALPHA", 7, 1);
    }
    void TearDown() override {
        sink.store.clear();
        CLocalDataSetup::DestroyInstance();
    }
    nvldata::CField& RowField() {
        return model.pages->Records().GetByName("PAGE1").GetField("ROW01");
    }
    std::shared_ptr<IRegion> Make(std::int32_t type, const nvldata::CRecord* record,
                                  const nvldata::CFieldDef* def, const std::string* prev,
                                  const std::string* next, const std::string* text) {
        RegionFormat format;
        format.width = 6;
        return CreateRegion(sink, type, RowField(), 4, format, record, def, prev, next, text);
    }

    PageModel model;
    RegionSink sink;
};

TEST_F(Regions, FactoryMakesTheKindTheTypeAndItsInputsAllow) {
    const std::string page = "PAGE2";
    const std::string text = "HELLO";
    const std::string empty;
    const nvldata::CRecord* a = &model.prices->Records().GetByName("A");
    const nvldata::CFieldDef* name = model.prices->FieldDefs().FindByName("NAME");
    const struct {
        const char* what;
        std::int32_t type;
        const nvldata::CRecord* record;
        const nvldata::CFieldDef* def;
        const std::string* prev;
        const std::string* next;
        const std::string* text;
        bool made;
    } cases[] = {
        {"placeholder", -1, nullptr, nullptr, nullptr, nullptr, nullptr, true},
        {"source field", 0, a, name, nullptr, nullptr, nullptr, true},
        {"source record missing, no text", 0, nullptr, name, nullptr, nullptr, nullptr, false},
        {"static text", 0, nullptr, nullptr, nullptr, nullptr, &text, true},
        {"empty static text", 0, nullptr, nullptr, nullptr, nullptr, &empty, false},
        {"next page", 1, nullptr, nullptr, nullptr, &page, nullptr, true},
        {"next page on the last page", 1, nullptr, nullptr, &page, nullptr, nullptr, false},
        {"previous page on the first page", 2, nullptr, nullptr, nullptr, &page, nullptr, false},
        {"date/time", 3, nullptr, nullptr, nullptr, nullptr, nullptr, true},
        {"unknown type", 9, a, name, &page, &page, &text, false},
    };
    for (const auto& c : cases) {
        sink.store.clear();
        const bool made = Make(c.type, c.record, c.def, c.prev, c.next, c.text) != nullptr;
        EXPECT_EQ(made, c.made) << c.what;
        EXPECT_EQ(sink.store.size(), c.made ? 1u : 0u) << c.what;
    }
}

TEST_F(Regions, TextsAreWrittenOnceAndBlankedOnlyAfterWriting) {
    const std::string page = "PAGE2";
    const std::string text = "HELLO";
    const std::string wide = "\xe6\x97\xa5";  // one character, two columns, three bytes
    const nvldata::CRecord* a = &model.prices->Records().GetByName("A");
    const nvldata::CFieldDef* name = model.prices->FieldDefs().FindByName("NAME");
    const struct {
        const char* what;
        std::shared_ptr<IRegion> region;
        std::string shown;
        std::string blank;
    } cases[] = {
        {"static", Make(0, nullptr, nullptr, nullptr, nullptr, &text), "4:HELLO:T", "4:     :F"},
        {"page link", Make(1, nullptr, nullptr, nullptr, &page, nullptr), "4:<PAGE2:T",
         "4:      :F"},
        {"source field", Make(0, a, name, nullptr, nullptr, nullptr), "4:ALPHA :T", "4:      :F"},
        {"wide static text blanks its columns", Make(0, nullptr, nullptr, nullptr, nullptr, &wide),
         "4:" + wide + ":T", "4:  :F"},
    };
    for (const auto& c : cases) {
        sink.texts.clear();
        c.region->Clear();
        EXPECT_TRUE(sink.texts.empty()) << c.what << ": nothing to blank";
        c.region->SendInitialUpdate();
        c.region->SendInitialUpdate();
        EXPECT_EQ(sink.texts, (std::vector<std::string>{c.shown})) << c.what;
        c.region->Clear();
        c.region->SendInitialUpdate();
        EXPECT_EQ(sink.texts, (std::vector<std::string>{c.shown, c.blank, c.shown})) << c.what;
    }
}

TEST_F(Regions, SourceRegionsWaitForAValueAndFollowIt) {
    nvldata::CRecord& b = model.prices->Records().Add("B");
    const nvldata::CFieldDef& bid = *model.prices->FieldDefs().FindByName("BID");
    auto region = Make(0, &b, &bid, nullptr, nullptr, nullptr);
    region->SendInitialUpdate();
    EXPECT_TRUE(sink.texts.empty()) << "null source: not ready, nothing written";
    EXPECT_FALSE(region->IsReady());
    // The region is found through the registers of its source record and field definition.
    RegionList found;
    FindFieldRegions(b, bid, found);
    ASSERT_EQ(found, RegionList{region.get()});
    region->Update(CValue());  // a null update is written: all blanks once padded
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"4:      :T"}));
    region.reset();
    sink.store.clear();
    found.clear();
    FindFieldRegions(b, bid, found);
    EXPECT_TRUE(found.empty()) << "destruction leaves the registers";
}

TEST_F(Regions, DateTimeTextsDoNotAskForAnotherTimeStamp) {
    auto region = Make(3, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(region->IsReady());
    region->UpdateTime(CValue(std::string("12:00:00"), CValue::orh_ASCII));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"4:12:00::F"}));
    EXPECT_TRUE(region->IsReady());
    region->Detach();  // stays registered for the time refresh
    RegionList found;
    FindFieldRegions(RowField().GetRecord(), RowField().GetFieldDef(), found);
    EXPECT_EQ(found, RegionList{region.get()});
}

}  // namespace
