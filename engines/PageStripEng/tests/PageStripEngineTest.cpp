#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "PLXPageStripEngine/PageStripEng.h"
#include "PlexaroTesting/TempInstallation.h"
#include "StripTestSupport.h"

namespace {

namespace fs = std::filesystem;
using striptest::Fragment;
using striptest::QuoteDef;
using striptest::QuotePage;
using striptest::RecordingSink;
using striptest::ScriptedUpdate;
using striptest::ToText;
using Calls = std::vector<std::string>;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { CPageImageData::SetPersistDir(""); }
    const CPageStripDef* Add(const char* group, const CPageStripDef& def,
                             std::vector<std::string> pages) {
        return engine.AddPageGroupConfiguration(group, group, ToText(def), pages, 0);
    }
    int Apply(const char* page, std::vector<Fragment> f) {
        ScriptedUpdate u(std::move(f));
        return engine.ApplyPageUpdate(page, &u, &sink);
    }
    int ApplyRows(const char* page, const std::vector<std::string>& rows) {
        ScriptedUpdate u = striptest::Rows(rows);
        return engine.ApplyPageUpdate(page, &u, &sink);
    }
    fs::path ImageFile(const std::string& page) const {
        return home.Path("PageImages") / (std::to_string(::getpid()) + "_" + page + ".img");
    }

    plexaro::testing::TempInstallation home;
    striptest::LogCapture log;
    striptest::Rules rules;
    CPageStripEng engine;
    RecordingSink sink;
};

TEST_F(EngineTest, FirstUpdateAddsRecordsThenOnePartialWriteSendsOneValue) {
    ASSERT_NE(Add("Quotes", *QuoteDef(), {"P1"}), nullptr);
    ASSERT_EQ(ApplyRows("P1", QuotePage()), 1);
    ASSERT_EQ(sink.calls.size(), 6u);
    EXPECT_EQ(sink.Count("ADD "), 2u);
    EXPECT_EQ(sink.calls[0].substr(0, 4), "ADD ");
    EXPECT_EQ(sink.calls[1].substr(0, 4), "ADD ");
    EXPECT_EQ(Calls(sink.calls.begin() + 2, sink.calls.end()),
              (Calls{"DATA EUR BID 1.1000", "DATA EUR ASK 1.1002", "DATA USD BID 0.9000",
                     "DATA USD ASK 0.9005"}));
    EXPECT_EQ(sink.lastGroup, "Quotes");

    sink.calls.clear();
    ASSERT_EQ(Apply("P1", {{4, 20, "0.9007"}}), 1);
    EXPECT_EQ(sink.calls, (Calls{"DATA USD ASK 0.9007"}));
}

TEST_F(EngineTest, WrittenLabelsRestripTheirRowsAndRenameRecords) {
    Add("Quotes", *QuoteDef(), {"P1"});
    ApplyRows("P1", QuotePage());
    sink.calls.clear();
    Apply("P1", {{3, 0, "EUR"}});
    EXPECT_EQ(sink.calls, (Calls{"DATA EUR BID 1.1000", "DATA EUR ASK 1.1002"}))
        << "the same text rewritten re-strips the row and changes no record";

    sink.calls.clear();
    Apply("P1", {{3, 0, "GBP"}});
    EXPECT_EQ(sink.calls,
              (Calls{"DROP EUR", "ADD GBP", "DATA GBP BID 1.1000", "DATA GBP ASK 1.1002"}));

    sink.calls.clear();
    Apply("P1", {{2, 20, "OFR"}});
    EXPECT_EQ(sink.calls, (Calls{"DATA GBP OFR 1.1002", "DATA USD OFR 0.9005"}))
        << "a column label re-strips its band";
}

TEST_F(EngineTest, UnknownPagesAndGroupsChangeNothing) {
    EXPECT_EQ(Apply("nowhere", {{0, 0, "x"}}), 0);
    engine.DropPageGroup("nobody");
    EXPECT_TRUE(
        log.Has("Page Stripping Engine unable to drop page group [nobody] - page group "
                "not found"));
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(EngineTest, BadDefinitionsAreRefusedAndTheEngineRunsOn) {
    const std::string good = ToText(*QuoteDef());
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "unable to destream configuration for page group [empty]"},
        {"truncated", good.substr(0, good.size() / 2), "Failed to load page stripping definition"},
        {"newer", "08" + good.substr(2), "created using a newer version"},
        {"oversized", good.substr(0, 18) + "FFFFFFFFFFFFFF7F",
         "Page stripping definition is malformed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.AddPageGroupConfiguration(c.name, c.name, c.text, {c.name}, 0), nullptr)
            << c.name;
        EXPECT_TRUE(log.Has(c.error)) << c.name;
        EXPECT_FALSE(engine.IsPageKnown(c.name)) << c.name;
    }
    ASSERT_NE(Add("Quotes", *QuoteDef(), {"P1"}), nullptr);
    EXPECT_EQ(ApplyRows("P1", QuotePage()), 1);
    EXPECT_EQ(sink.Count("DATA "), 4u);
}

TEST_F(EngineTest, GroupsShareAPageOnlyAtOneSizeAndOneName) {
    ASSERT_NE(Add("A", *QuoteDef(), {"P1"}), nullptr);
    ASSERT_NE(Add("B", *QuoteDef(), {"P1"}), nullptr);
    EXPECT_EQ(Add("A", *QuoteDef(), {"P2"}), nullptr);
    EXPECT_TRUE(log.Has("page group [A] already exists"));
    EXPECT_FALSE(engine.IsPageKnown("P2"));
    CPageStripDef tall(80, 25);
    EXPECT_EQ(Add("C", tall, {"P3", "P1"}), nullptr);
    EXPECT_TRUE(log.Has("page group [C] of 25 rows by 80 columns cannot share page [P1]"));
    EXPECT_FALSE(engine.IsPageKnown("P3")) << "nothing of a refused group is registered";
    ApplyRows("P1", QuotePage());
    EXPECT_EQ(sink.Count("DATA "), 8u) << "both groups strip the page";
}

TEST_F(EngineTest, APageListedTwiceInOneGroupIsStrippedOnce) {
    ASSERT_NE(Add("Q", *QuoteDef(), {"P1", "P1"}), nullptr);
    ApplyRows("P1", QuotePage());
    EXPECT_EQ(sink.Count("DATA "), 4u);
    EXPECT_TRUE(log.Has("page [P1] is listed more than once for page group [Q]"));
}

TEST_F(EngineTest, PageNamesMayNotLeaveTheImageFolder) {
    ASSERT_NE(Add("A", *QuoteDef(), {"../escape", "a/b", "..", "ok"}), nullptr);
    EXPECT_FALSE(engine.IsPageKnown("../escape"));
    EXPECT_FALSE(engine.IsPageKnown("a/b"));
    EXPECT_FALSE(engine.IsPageKnown(".."));
    EXPECT_TRUE(engine.IsPageKnown("ok"));
    EXPECT_TRUE(log.Has("page name [a/b] of page group [A]"));
    EXPECT_FALSE(fs::exists(home.Path("escape.img")));
}

TEST_F(EngineTest, RecordsAreCountedAcrossTheGroupsPages) {
    Add("Q", *QuoteDef(), {"P1", "P2"});
    ApplyRows("P1", QuotePage());
    sink.calls.clear();
    ApplyRows("P2", QuotePage());
    EXPECT_EQ(sink.Count("ADD "), 0u) << "the second page yields records already added";
    sink.calls.clear();
    Apply("P1", {{3, 0, "GBP"}});
    EXPECT_EQ(sink.Count("DROP "), 0u) << "P2 still yields EUR";
    EXPECT_EQ(sink.Count("ADD GBP"), 1u);
    Apply("P2", {{3, 0, "CHF"}});
    EXPECT_EQ(sink.Count("DROP EUR"), 1u);

    sink.calls.clear();
    engine.RefreshAll(&sink);
    EXPECT_EQ(sink.Count("DATA "), 8u);
    EXPECT_EQ(sink.Count("ADD "), 0u);
    engine.DropPageGroup("Q");
    EXPECT_EQ(sink.Count("DROP "), 0u) << "dropping a group tells the sink nothing";
}

TEST_F(EngineTest, NamesAreKeptPerPage) {
    // Two regions; the pages differ in the second region's labels.
    auto def = QuoteDef();
    CExtractRegion* r2 = def->AddRegion(40, 2, 40, 2);
    r2->AddRow(def->GetNextDescID(), 0)->HasLabel(0);
    r2->AddRow(def->GetNextDescID(), 1);
    r2->AddCol(def->GetNextDescID(), 0, 10)->HasLabel(0);
    r2->AddCol(def->GetNextDescID(), 10, 10);
    Add("Q", *def, {"P1", "P2"});
    auto page = [](const char* second) {
        std::vector<std::string> rows = QuotePage();
        rows[2].resize(40, ' ');
        rows[2] += "          LAST";
        rows[3].resize(40, ' ');
        rows[3] += std::string(second) + "       42";
        return rows;
    };
    ApplyRows("P1", page("JPY"));
    ApplyRows("P2", page("CHF"));
    sink.calls.clear();
    Apply("P1", {{3, 0, "EUR"}});
    EXPECT_EQ(sink.Count("DROP "), 0u) << "P1's synchronisation must not use P2's names";
    EXPECT_EQ(sink.Count("ADD "), 0u);
}

TEST_F(EngineTest, DroppedPagesAreForgottenAndTheirFilesRemoved) {
    Add("Q", *QuoteDef(), {"P1"});
    ApplyRows("P1", QuotePage());
    ASSERT_TRUE(fs::exists(ImageFile("P1")));
    EXPECT_EQ(fs::file_size(ImageFile("P1")), 80u * 24u + 4u);
    engine.DropPageGroup("Q");
    EXPECT_FALSE(engine.IsPageKnown("P1"));
    EXPECT_EQ(engine.GetPages(), (CTextVec{"P1"}));
    EXPECT_FALSE(fs::exists(ImageFile("P1")));
    sink.calls.clear();
    engine.RefreshAll(&sink);
    EXPECT_TRUE(sink.calls.empty());
    const fs::path dump = home.Path("dump.txt");
    ASSERT_EQ(engine.DumpPageImages(dump.c_str()), 1);
    EXPECT_EQ(plexaro::testing::ReadFile(dump), "");
}

TEST_F(EngineTest, DumpWritesEveryRowOfEveryPage) {
    CPageStripDef small(4, 2);
    Add("S", small, {"P1"});
    Apply("P1", {{0, 0, "ABCD"}});
    const fs::path dump = home.Path("dump.txt");
    ASSERT_EQ(engine.DumpPageImages(dump.c_str()), 1);
    EXPECT_EQ(plexaro::testing::ReadFile(dump), "PAGE\tP1\nROW_1\tABCD\nROW_2\t    \n\n");
    EXPECT_EQ(engine.DumpPageImages(home.Path("no/such/dir/x").c_str()), 0);
}

TEST_F(EngineTest, BrokenCellsFailAloneWithAnErrorLine) {
    auto def = QuoteDef();
    CExtractRegion* r = def->GetExtractRegions()[0].get();
    r->GetColDescs()[1]->HasExtract(0);                  // BID: no extract at all
    r->GetColDescs()[2]->GetExtract()->Set("Base", 99);  // ASK: no such rule
    Add("Q", *def, {"P1"});
    ApplyRows("P1", QuotePage());
    EXPECT_EQ(sink.Count("DATA "), 0u);
    EXPECT_EQ(sink.Count("ADD "), 2u);
    EXPECT_TRUE(log.Has("Page stripping error: No extract rule to apply to [1.1000    ]"));
    EXPECT_TRUE(
        log.Has("Extract rule (module: Base, rule id: 99) not available. Unable to "
                "extract [1.1002    ]."));
}

TEST_F(EngineTest, RuleErrorsNameTheCellFromOne) {
    auto def = std::make_unique<CPageStripDef>(20, 2);
    CExtractRegion* r = def->AddRegion(0, 0, 20, 1);
    CRowDesc* row = r->AddRow(def->GetNextDescID(), 0);
    row->GetLabel()->SetType(CLabel::eStatic);
    row->GetLabel()->SetStaticText("R");
    CColDesc* col = r->AddCol(def->GetNextDescID(), 10, 10);
    col->GetLabel()->SetType(CLabel::eStatic);
    col->GetLabel()->SetStaticText("F");
    Add("G", *def, {"P1"});
    Apply("P1", {{0, 10, "12 34"}});
    EXPECT_TRUE(
        log.Has("Error from extract rule (Simple Data) extracting [12 34     ] from P1 "
                "(row 1, column 11): Spaces found in data value"));
}

TEST_F(EngineTest, StaticFieldNamesTakeSeveralValuesOfOneCell) {
    auto def = std::make_unique<CPageStripDef>(40, 2);
    CExtractRegion* r = def->AddRegion(0, 0, 40, 1);
    CRowDesc* row = r->AddRow(def->GetNextDescID(), 0);
    row->GetLabel()->SetType(CLabel::eStatic);
    row->GetLabel()->SetStaticText("EURUSD");
    CColDesc* col = r->AddCol(def->GetNextDescID(), 0, 20);
    col->GetLabel()->SetType(CLabel::eStatic);
    col->GetExtract()->Set("Base", 4);
    r->GetFieldNaming()->Clear();
    r->GetFieldNaming()->AddElement("BID,ASK");
    Add("G", *def, {"P1"});
    Apply("P1", {{0, 0, "1.2345/50"}});
    EXPECT_EQ(sink.calls,
              (Calls{"ADD EURUSD", "DATA EURUSD BID 1.2345", "DATA EURUSD ASK 1.2350"}));
}

TEST_F(EngineTest, NamingCellsNameRecordsAndRenameThemWhenWritten) {
    auto def = QuoteDef();
    CNamingCell* cell = def->AddNamingCell(def->GetNextDescID(), 60, 0, 10, 1);
    CExtractRegion* r = def->GetExtractRegions()[0].get();
    r->GetRecordNaming()->Clear();
    r->GetRecordNaming()->AddElement(cell);
    r->GetRecordNaming()->AddElement("_");
    r->GetRecordNaming()->AddElement(CNamingElement::eRowLabel);
    Add("G", *def, {"P1"});
    std::vector<std::string> rows = QuotePage();
    rows[0] = std::string(60, ' ') + "SRC1";
    ApplyRows("P1", rows);
    EXPECT_EQ(sink.Count("ADD SRC1_EUR"), 1u);
    EXPECT_EQ(sink.Count("DATA SRC1_USD ASK 0.9005"), 1u);
    sink.calls.clear();
    Apply("P1", {{0, 60, "SRC2"}});
    EXPECT_EQ(sink.Count("DROP SRC1_"), 2u);
    EXPECT_EQ(sink.Count("ADD SRC2_"), 2u);
    EXPECT_EQ(sink.Count("DATA SRC2_"), 4u) << "the whole region is stripped again";
    sink.calls.clear();
    Apply("P1", {{0, 60, "    "}});
    EXPECT_EQ(sink.Count("DROP "), 2u);
    EXPECT_EQ(sink.Count("DATA "), 0u) << "an empty naming cell names nothing";
}

}  // namespace
