// Values reaching pages allocate nothing once the paths are warm: record cells, chain member
// cells found by key, and the publication check.

#include <PlexaroTesting/AllocationCounter.h>
#include <gtest/gtest.h>

#include "PFSTestEngine.h"

namespace {

TEST(PFSHotPath, ValuesReachPagesWithoutAllocating) {
    pfs_test::TestEngine engine;
    auto* group = new CPFSPageGroupDef("H", "CHN", 0, "REC", 0, 1, 1, 1, 60, 0, 24, 80);
    auto* page = new CPFSPageDef(0, "P0");
    page->AddCellDef(
        new CPFSRecordCellDef("EUR=", "BID", CPFSFormatDef(0, 1, 0, 10, 0, 0, 2, 1, 4)));
    page->AddCellDef(new CPFSChainCellDef(0, 0, "ASK", CPFSFormatDef(0, 2, 0, 10, 0, 0, 2, 1, 4)));
    page->AddCellDef(new CPFSChainCellDef(0, 0, "ID", CPFSFormatDef(0, 3, 0, 20, 0, 0, 0, 0, 102)));
    group->AddPageDef(page);
    engine.PFSActivatePageGroup(group);
    engine.SetChain("CHN", {"M0"});
    CPFSRecordToken* record = nullptr;
    CPFSRecordToken* member = nullptr;
    for (auto& [token, name] : engine.subscribed) (name == "M0" ? member : record) = token;
    ASSERT_TRUE(record && member);

    legacy::CFieldValue bid("BID", "1.083456");
    legacy::CFieldValue ask("ASK", "1.083512");
    legacy::CFieldValue id("ID", "EURUSD");
    legacy::CFieldValue other("OTHER", "x");
    qz::TPtrDlist<legacy::CFieldValue> recordValues;
    recordValues.append(&other);
    recordValues.append(&bid);
    qz::TPtrDlist<legacy::CFieldValue> memberValues;
    memberValues.append(&ask);
    memberValues.append(&id);
    memberValues.append(&other);
    // The record names go by value: copies share their text.
    const qz::QZString recordName("EUR=");
    const qz::QZString memberName("M0");
    auto once = [&] {
        engine.OnPFSRecordUpdate(recordName, recordValues, record);
        engine.OnPFSRecordUpdate(memberName, memberValues, member);
        engine.OnPFSTimerTick();
    };
    once();
    engine.clock.Advance(1, 0);  // the page went out: later rounds find it throttled
    once();

    plexaro::testing::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) once();
    EXPECT_EQ(counter.Count(), 0u);
}

}  // namespace
