// The engine through a scripted owner: group life, the publication rule, the internal date
// record and the configuration errors it refuses.

#include <gtest/gtest.h>

#include <memory>

#include "PFSTestEngine.h"

namespace {

using pfs_test::LogCapture;
using pfs_test::TestEngine;

CPFSFormatDef Cell(int page, int row, int col, int len, int dp = 2, int just = 0) {
    return CPFSFormatDef(page, row, col, len, 0, 0, just, 1, dp);
}

// One page "QUOTES" of 4 × 20: a title, EUR= BID at row 1 and the internal date at row 3.
CPFSPageGroupDef* QuoteGroup(const char* name = "G1", int maxUpdtFreq = 5) {
    auto* group = new CPFSPageGroupDef(name, "CH", 1, "SEG", 0, 1, 0, 1, maxUpdtFreq, 0, 4, 20);
    auto* page = new CPFSPageDef(0, "QUOTES");
    page->AddCellDef(new CPFSStaticCellDef("XYZ", Cell(0, 0, 0, 10, 102)));
    page->AddCellDef(new CPFSRecordCellDef("EUR=", "BID", Cell(0, 1, 0, 8)));
    page->AddCellDef(
        new CPFSRecordCellDef("PFS_INTRN_VALUES", "PFS_PAGE_DATE", Cell(0, 3, 0, 11, -2)));
    group->AddPageDef(page);
    group->SetRecordSetName("RS");
    return group;
}

TEST(PFSEngine, PublishesByTheDelayAndTheMaximumUpdateFrequency) {
    LogCapture log;
    TestEngine engine;
    engine.clock.Set(1'800'000'000, 0);
    engine.SetField("EUR=", "BID", "0.125");
    engine.PFSActivatePageGroup(QuoteGroup());
    EXPECT_EQ(engine.PFSIsKnownPageGroup("G1"), 1);
    EXPECT_EQ(engine.PFSIsKnownPageGroup("g1"), 0);
    EXPECT_EQ(engine.Journal("chain CH 1 SEG"), 1);
    EXPECT_EQ(engine.requestPageNames.front(), "QUOTES");
    EXPECT_TRUE(engine.published.empty());

    engine.clock.Advance(0, 500);
    engine.SetField("EUR=", "BID", "0.125");
    EXPECT_TRUE(engine.published.empty());
    engine.clock.Advance(0, 499);
    engine.OnPFSTimerTick();
    EXPECT_TRUE(engine.published.empty());
    engine.clock.Advance(0, 1);
    engine.OnPFSTimerTick();
    ASSERT_EQ(engine.published.size(), 1u);
    const auto& first = engine.published[0];
    EXPECT_EQ(first.recordSet, "RS");
    EXPECT_EQ(first.changedRows.at("ROW02"), "<ID XYZ>            ");
    EXPECT_EQ(first.changedRows.at("ROW03"), "0.13                ");
    EXPECT_EQ(first.changedRows.count("ROW04"), 0u);

    // Changed again at once: the delay passes after 1 s, the frequency only after 5 s.
    engine.SetField("EUR=", "BID", "1.5");
    engine.clock.Advance(3, 0);
    engine.OnPFSTimerTick();
    EXPECT_EQ(engine.published.size(), 1u);
    engine.clock.Advance(2, 0);
    engine.OnPFSTimerTick();
    ASSERT_EQ(engine.published.size(), 2u);
    EXPECT_EQ(engine.published[1].changedRows.size(), 1u);
    EXPECT_EQ(engine.published[1].changedRows.at("ROW03"), "1.50                ");
    engine.OnPFSTimerTick();
    EXPECT_EQ(engine.published.size(), 2u);

    // With no delay a page goes out at the update itself.
    engine.PFSInitialize(0, 10);
    engine.clock.Advance(5, 0);
    engine.SetField("EUR=", "BID", "2");
    EXPECT_EQ(engine.published.size(), 3u);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_DEBUG, "Initializing PFS Engine"), 1);
}

TEST(PFSEngine, GroupLifeAndItsLogLines) {
    LogCapture log;
    TestEngine engine;
    engine.PFSActivatePageGroup(QuoteGroup());
    engine.PFSActivatePageGroup(QuoteGroup());
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Illegal attempt to create a Page Group with non-unique name [G1].Ignoring "
                        "second instance. Please verify configuration."),
              1);
    EXPECT_EQ(engine.Journal("request EUR="), 1);

    // An equal definition changes nothing.
    engine.journal.clear();
    engine.PFSReconfigurePageGroup(QuoteGroup(), "G1");
    EXPECT_TRUE(engine.journal.empty());
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_DEBUG,
                        "No need to reconfigure page group G1 because the "
                        "configuration did not change."),
              1);

    // A changed one: old pages go out blank, the chain and subscriptions close, the new group
    // subscribes afresh.
    engine.PFSReconfigurePageGroup(QuoteGroup("G2"), "G1");
    ASSERT_EQ(engine.published.size(), 1u);
    EXPECT_EQ(engine.published[0].rows[0], std::string(20, ' '));
    EXPECT_EQ(engine.journal[0], "closechain CH");
    EXPECT_EQ(engine.Journal("close EUR="), 2);  // the old token's close, the new one's
    EXPECT_EQ(engine.Journal("request EUR="), 1);
    EXPECT_EQ(engine.PFSIsKnownPageGroup("G1"), 0);
    EXPECT_EQ(engine.PFSIsKnownPageGroup("G2"), 1);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_DEBUG, "Reconfiguring page group G1. New name is G2"), 1);

    engine.PFSReconfigurePageGroup(QuoteGroup("G3"), "NONE");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Illegal attempt to reconfigure non-existent page "
                        "group [NONE] will be ignored. Please verify "
                        "configuration."),
              1);

    // A restore subscribes everything again.
    engine.journal.clear();
    engine.Restore();
    EXPECT_EQ(engine.Journal("close EUR="), 1);
    EXPECT_EQ(engine.Journal("request EUR="), 1);

    engine.journal.clear();
    engine.PFSDeactivatePageGroup("NONE");
    EXPECT_TRUE(engine.journal.empty());
    engine.PFSDeactivatePageGroup("G2");
    EXPECT_EQ(engine.Journal("closechain CH"), 1);
    EXPECT_EQ(engine.Journal("close EUR="), 1);

    engine.PFSActivatePageGroup(QuoteGroup("G4"));
    engine.journal.clear();
    engine.PFSDeactivateAllPageGroups();
    EXPECT_EQ(engine.Journal("closechain CH"), 0);
    EXPECT_EQ(engine.Journal("close EUR="), 1);
    EXPECT_EQ(engine.PFSIsKnownPageGroup("G4"), 0);
}

TEST(PFSEngine, RefusesDefinitionsThatNameMissingPages) {
    LogCapture log;
    TestEngine engine;
    // Checks 3 pages but defines 1.
    auto* tooMany = new CPFSPageGroupDef("A", "CH", 0, "REC", 0, 3, 0, 1, 0, 0, 4, 20);
    tooMany->AddPageDef(new CPFSPageDef(0, "P"));
    engine.PFSActivatePageGroup(tooMany);
    // A record cell on page 1 of a one-page group.
    auto* badCell = new CPFSPageGroupDef("B", "CH", 0, "REC", 0, 1, 0, 1, 0, 0, 4, 20);
    auto* page = new CPFSPageDef(0, "P");
    page->AddCellDef(new CPFSRecordCellDef("R", "F", Cell(1, 0, 0, 4)));
    badCell->AddPageDef(page);
    engine.PFSActivatePageGroup(badCell);
    // A page too large to hold.
    auto* huge = new CPFSPageGroupDef("C", "CH", 0, "REC", 0, 0, 0, 1, 0, 0, 100000, 100000);
    engine.PFSActivatePageGroup(huge);

    EXPECT_EQ(engine.PFSIsKnownPageGroup("A") + engine.PFSIsKnownPageGroup("B") +
                  engine.PFSIsKnownPageGroup("C"),
              0);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Page group [A] checks 3 pages but defines only 1"),
              1);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Page group [B] page [P] refers to a page index"), 1);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Page group [C] has an unusable page size"), 1);
    EXPECT_TRUE(engine.journal.empty());
    engine.OnPFSTimerTick();
}

TEST(PFSEngine, InternalDateRecord) {
    LogCapture log;
    TestEngine engine;
    engine.clock.Set(1'797'508'800, 0);  // 2026-12-17 12:00 UTC
    engine.PFSActivatePageGroup(QuoteGroup());
    engine.clock.Advance(2, 0);
    engine.OnPFSTimerTick();
    // Before the first timer step the date is empty; this step sets it and publishes.
    ASSERT_FALSE(engine.published.empty());
    EXPECT_EQ(engine.published.back().rows[3], "17 DEC 2026         ");
    engine.clock.Advance(86400, 0);
    engine.OnPFSTimerTick();
    engine.clock.Advance(6, 0);
    engine.OnPFSTimerTick();
    EXPECT_EQ(engine.published.back().rows[3], "18 DEC 2026         ");
    // The internal record never reaches the owner.
    EXPECT_EQ(engine.Journal("request PFS_INTRN_VALUES"), 0);

    // The same token twice keeps one entry; closing clears its client pointer.
    struct Token : CPFSRecordToken {
        int updates = 0;
        void OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) override {
            ++updates;
            EXPECT_STREQ(values.first()->GetName(), "PFS_PAGE_DATE");
        }
        bool IsCustomRecord() override { return true; }
    } token;
    CPFSInternalSubscriptions& subs = *engine.GetIntrnSubs();
    token.SetClientPtr(&token);
    subs.OnPFSRequestRecord("RS", "P", "PFS_INTRN_VALUES", &token);
    subs.OnPFSRequestRecord("RS", "P", "PFS_INTRN_VALUES", &token);
    EXPECT_EQ(token.updates, 1);
    EXPECT_EQ(token.GetClientPtr(), nullptr);
    engine.clock.Advance(86400, 0);
    engine.OnPFSTimerTick();
    EXPECT_EQ(token.updates, 2);
    token.SetClientPtr(&token);
    subs.OnPFSCloseRecord("RS", "PFS_INTRN_VALUES", &token);
    EXPECT_EQ(token.GetClientPtr(), nullptr);
    engine.clock.Advance(86400, 0);
    engine.OnPFSTimerTick();
    EXPECT_EQ(token.updates, 2);
}

TEST(PFSEngine, FreezePeriodStaysWithinItsRange) {
    TestEngine engine;
    EXPECT_EQ(CPFSEngine::GetChainFreezePeriod(), 10);
    for (int bad : {0, -5, 121}) {
        engine.PFSInitialize(1, bad);
        EXPECT_EQ(CPFSEngine::GetChainFreezePeriod(), 10);
    }
    engine.PFSInitialize(1, 120);
    EXPECT_EQ(CPFSEngine::GetChainFreezePeriod(), 120);
    engine.PFSInitialize(1, 10);
    EXPECT_EQ(CPFSEngine::GetCurrentEngine(), &engine);
}

TEST(PFSEngine, GroupsLeftAtDestructionAreFreedWithoutCallbacks) {
    {
        // The owner forgets to shut down: the base destructor frees the group, and the tokens'
        // closes reach nobody (the owner's part is gone).
        auto engine = std::make_unique<TestEngine>();
        engine->shutdownOnDestroy = false;
        engine->PFSActivatePageGroup(QuoteGroup());
        engine->SetChain("CH", {"M1", "M2"});
    }
    EXPECT_EQ(CPFSEngine::GetCurrentEngine(), nullptr);
}

}  // namespace
