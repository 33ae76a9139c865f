// Chain members over the slots of a page group: snapping, over-capacity, page breaks, member
// values and the detail queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PFSTestEngine.h"

namespace {

using pfs_test::LogCapture;
using pfs_test::TestEngine;

// `pages` pages of `cols` slot columns × `rows` slot rows; every slot shows its member's NAME
// (10 wide at column slot × 10) on the row of its slot row.
CPFSPageGroupDef* ChainGroup(int pages, int cols, int rows, const char* name = "CG") {
    auto* group =
        new CPFSPageGroupDef(name, "CHN", 0, "REC", 0, pages, rows, cols, 0, 0, rows, cols * 10);
    for (int p = 0; p < pages; ++p) {
        auto* page = new CPFSPageDef(p, ("P" + std::to_string(p)).c_str());
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                page->AddCellDef(new CPFSChainCellDef(
                    r, c, "NAME", CPFSFormatDef(p, r, c * 10, 10, 0, 0, 0, 0, -2)));
            }
        }
        group->AddPageDef(page);
    }
    group->SetRecordSetName("RS");
    return group;
}

std::vector<std::string> Members(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back("M" + std::to_string(i));
    return names;
}

void ScriptNames(TestEngine& engine, const std::vector<std::string>& names) {
    for (const auto& n : names) engine.records[n]["NAME"] = n;
}

// Lets freezes and delays pass and publishes; returns page p's row r, cell c text (trimmed).
std::string SlotText(TestEngine& engine, int p, int r, int c) {
    engine.clock.Advance(30, 0);
    engine.OnPFSTimerTick();
    const pfs_test::PublishedPage* page = engine.LastPublished("P" + std::to_string(p));
    if (page == nullptr) return "<unpublished>";
    std::string text =
        page->rows.at(static_cast<size_t>(r)).substr(static_cast<size_t>(c) * 10, 10);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(PFSPageLayout, FillsSlotsPageByPageColumnByColumnAndWarnsAboutTheRest) {
    LogCapture log;
    TestEngine engine;
    const auto names = Members(0, 12);
    ScriptNames(engine, names);
    engine.PFSActivatePageGroup(ChainGroup(2, 2, 3));
    engine.SetChain("CHN", names);

    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN,
                        "The chain CHN associated with page group CG has more records than can be "
                        "accommodated by the specified configuration.There are 13 chain elements "
                        "and 12 slots to host them."),
              1);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_INFO, "Chain record updated for page group CG."), 1);
    struct {
        int page, row, col;
        const char* member;
    } const expected[] = {{0, 0, 0, "M0"}, {0, 2, 0, "M2"}, {0, 0, 1, "M3"}, {0, 2, 1, "M5"},
                          {1, 0, 0, "M6"}, {1, 2, 0, "M8"}, {1, 0, 1, "M9"}, {1, 2, 1, "M11"}};
    for (const auto& e : expected) {
        EXPECT_EQ(SlotText(engine, e.page, e.row, e.col), e.member) << e.member;
    }
    // The member without a slot is still subscribed; its values go nowhere.
    EXPECT_EQ(engine.Journal("request M12"), 1);
    engine.SetField("M12", "NAME", "M12");

    // The same list again changes nothing; a reordered one lays everything out again.
    engine.journal.clear();
    engine.SetChain("CHN", names);
    EXPECT_TRUE(engine.journal.empty());
    std::vector<std::string> reordered(names.rbegin(), names.rend());
    engine.SetChain("CHN", reordered);
    EXPECT_EQ(engine.Journal("close M0"), 2);  // the old member's close and the new one's
    EXPECT_EQ(SlotText(engine, 0, 0, 0), "M12");
    EXPECT_EQ(SlotText(engine, 1, 2, 1), "M1");
}

TEST(PFSPageLayout, MemberValuesFindTheirCellByKey) {
    LogCapture log;
    TestEngine engine;
    // One page, 2 columns of 4 rows; a BID cell only in slot row 3, column 1.
    auto* group = new CPFSPageGroupDef("K", "CHN", 0, "REC", 0, 1, 4, 2, 0, 0, 4, 30);
    auto* page = new CPFSPageDef(0, "P0");
    auto* bid = new CPFSChainCellDef(3, 1, "BID", CPFSFormatDef(0, 3, 20, 8, 0, 0, 2, 0, 2));
    EXPECT_STREQ(bid->GetKey(), "00.03.01.BID");
    page->AddCellDef(bid);
    // Two cells with one key: only the later one is written.
    page->AddCellDef(new CPFSChainCellDef(0, 0, "ASK", CPFSFormatDef(0, 0, 0, 5, 0, 0, 0, 0, -2)));
    page->AddCellDef(new CPFSChainCellDef(0, 0, "ASK", CPFSFormatDef(0, 1, 0, 5, 0, 0, 0, 0, -2)));
    group->AddPageDef(page);
    engine.PFSActivatePageGroup(group);
    engine.SetChain("CHN", Members(0, 7));

    engine.SetField("M7", "BID", "1.0051");  // slot row 3, column 1
    engine.SetField("M6", "BID", "9");       // slot row 2, column 1: no such cell
    engine.SetField("M0", "ASK", "A0");
    engine.clock.Advance(30, 0);
    engine.OnPFSTimerTick();
    const auto* published = engine.LastPublished("P0");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->rows[3], std::string(20, ' ') + "    1.01  ");
    EXPECT_EQ(published->rows[0], std::string(30, ' '));
    EXPECT_EQ(published->rows[1].substr(0, 5), "A0   ");
    EXPECT_EQ(published->rows[2], std::string(30, ' '));
}

TEST(PFSPageLayout, PageBreaksStartNewPages) {
    LogCapture log;
    TestEngine engine;
    ScriptNames(engine, Members(1, 3));
    engine.PFSActivatePageGroup(ChainGroup(3, 1, 3));
    engine.SetChain("CHN", Members(1, 3));
    ASSERT_EQ(SlotText(engine, 0, 1, 0), "M2");

    // "1" on M2 breaks before it.
    engine.SetField("M2", "PFS_PGBRK", "1");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_INFO, "Page breaking changed for page group CG."), 1);
    EXPECT_EQ(SlotText(engine, 0, 0, 0), "M1");
    EXPECT_EQ(SlotText(engine, 0, 1, 0), "");
    EXPECT_EQ(SlotText(engine, 1, 0, 0), "M2");
    EXPECT_EQ(SlotText(engine, 1, 1, 0), "M3");

    // The same flag again lays nothing out.
    engine.journal.clear();
    engine.SetField("M2", "PFS_PGBRK", "1");
    EXPECT_EQ(engine.Journal("close M1"), 0);

    // A flagged first member leaves page 0 without members.
    engine.SetField("M1", "PFS_PGBRK", "1");
    EXPECT_EQ(SlotText(engine, 0, 0, 0), "");
    EXPECT_EQ(SlotText(engine, 1, 0, 0), "M1");
    EXPECT_EQ(SlotText(engine, 2, 0, 0), "M2");
    EXPECT_EQ(SlotText(engine, 2, 1, 0), "M3");

    // "Y" clears the flag.
    engine.SetField("M1", "PFS_PGBRK", "Y");
    EXPECT_EQ(SlotText(engine, 0, 0, 0), "M1");
    EXPECT_EQ(SlotText(engine, 1, 0, 0), "M2");
    EXPECT_EQ(SlotText(engine, 1, 1, 0), "M3");

    // More breaks than pages: the members left over are reported.
    engine.SetField("M3", "PFS_PGBRK", "1");
    engine.SetField("M1", "PFS_PGBRK", "1");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN,
                        "has more records than can be accommodated by the specified page and page "
                        "breaking configuration. There are 3 chain elements and 9 page slots"),
              1);
}

TEST(PFSPageLayout, DetailQueries) {
    TestEngine engine;
    auto* group = new CPFSPageGroupDef("D", "CHN", 0, "REC", 0, 1, 2, 1, 0, 0, 4, 40);
    auto* page = new CPFSPageDef(0, "P0");
    for (const char* field : {"BID", "ASK", "BID", "ASK"}) {
        page->AddCellDef(
            new CPFSChainCellDef(0, 0, field, CPFSFormatDef(0, 0, 0, 7, 0, 0, 0, 0, 2)));
    }
    page->AddCellDef(
        new CPFSRecordCellDef("EUR=", "BID", CPFSFormatDef(0, 1, 0, 9, 0, 0, 0, 0, 2)));
    page->AddCellDef(
        new CPFSRecordCellDef("GBP=", "BID", CPFSFormatDef(0, 2, 0, 3, 0, 0, 0, 0, 2)));
    page->AddCellDef(new CPFSRecordCellDef("PFS_INTRN_VALUES", "PFS_PAGE_DATE",
                                           CPFSFormatDef(0, 3, 0, 11, 0, 0, 0, 0, -2)));
    group->AddPageDef(page);
    engine.PFSActivatePageGroup(group);
    engine.SetChain("CHN", {"M1"});

    CPFSRecordToken* member = nullptr;
    CPFSRecordToken* record = nullptr;
    for (auto& [token, name] : engine.subscribed) (name == "M1" ? member : record) = token;
    ASSERT_TRUE(member && record);

    PFSChainCellDetailsSet chainCells;
    engine.GetPFSChainCellDetails(member, chainCells);
    ASSERT_EQ(chainCells.size(), 2u);
    EXPECT_EQ((*chainCells.begin())->GetFieldName(), "ASK");
    EXPECT_EQ((*chainCells.begin())->GetFieldLength(), 7);

    PFSRecordCellDetailsSet recordCells;
    engine.GetPFSRecordCellDetails(record, recordCells);
    ASSERT_EQ(recordCells.size(), 1u);  // BID once; the internal record left out
    EXPECT_EQ((*recordCells.begin())->GetRecordName(), "EUR=");
    EXPECT_EQ((*recordCells.begin())->GetFieldLength(), 9);

    std::string chain = "-", name = "-";
    engine.GetPFSRecordDetails(member, chain, name);
    EXPECT_EQ(chain + name, "--");
    engine.GetPFSChainDetails(member, chain, name);
    EXPECT_EQ(chain, "CHN");
    EXPECT_EQ(name, "D");
    PFSRecordCellDetailsSet none;
    engine.GetPFSRecordCellDetails(member, none);
    EXPECT_TRUE(none.empty());

    // BID, BID, ASK: the walk stops at the first repeat.
    TestEngine other;
    auto* g2 = new CPFSPageGroupDef("E", "CHN", 0, "REC", 0, 1, 2, 1, 0, 0, 4, 40);
    auto* p2 = new CPFSPageDef(0, "P0");
    for (const char* field : {"BID", "BID", "ASK"}) {
        p2->AddCellDef(new CPFSChainCellDef(0, 0, field, CPFSFormatDef(0, 0, 0, 7, 0, 0, 0, 0, 2)));
    }
    g2->AddPageDef(p2);
    other.PFSActivatePageGroup(g2);
    other.SetChain("CHN", {"M1"});
    PFSChainCellDetailsSet bidOnly;
    other.GetPFSChainCellDetails(other.subscribed.begin()->first, bidOnly);
    ASSERT_EQ(bidOnly.size(), 1u);
    EXPECT_EQ((*bidOnly.begin())->GetFieldName(), "BID");
}

}  // namespace
