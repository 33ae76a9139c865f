// Page images: rows, change marks, publication marks and refused cells.

#include <PLXPageFormatEngine/PFSPageImage.h>
#include <PlexaroTesting/AllocationCounter.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "PFSTestEngine.h"

namespace {

TEST(PFSPageImage, WritesCellsIntoFixedWidthRows) {
    pfs_test::ManualClock clock;
    CPFSPageImage page("PG", 3, 12, 5, &clock);
    EXPECT_STREQ(page.GetRowName(0), "ROW02");
    EXPECT_STREQ(page.GetRowName(98), "ROW100");

    page.ApplyUpdate("1.5", CPFSFormatDef(0, 1, 2, 6, 0, 0, 2, 0, 2));
    // Justification outside 0 to 2 leaves a short text: the rest of the cell goes blank.
    page.ApplyUpdate("AAAAAAAAAAAA", CPFSFormatDef(0, 2, 0, 12, 0, 0, 0, 0, 2));
    page.ApplyUpdate("B", CPFSFormatDef(0, 2, 3, 4, 0, 0, 9, 0, 2));
    // A cell reaching past the row is cut at the page's edge.
    page.ApplyUpdate("XYZW", CPFSFormatDef(0, 0, 10, 4, 0, 0, 0, 0, 2));

    qz::QZString text;
    int changed = -1;
    page.GetRow(1, &text, &changed);
    EXPECT_STREQ(text, "    1.50    ");
    EXPECT_EQ(changed, 1);
    page.GetRow(2, &text, &changed);
    EXPECT_STREQ(text, "AAAB   AAAAA");
    page.GetRow(0, &text, &changed);
    EXPECT_STREQ(text, "          XY");
    EXPECT_EQ(page.GetNumUpdates(), 4);
    EXPECT_THROW(page.GetRow(3, &text, &changed), qz::QZBoundsErr);
}

// A damaged configuration can give a cell a length near 2^31 at the row's end: the page shows
// what that length places on it, and formatting costs the page's width, not the length.
TEST(PFSPageImage, AHugeCellLengthCostsNoMoreThanThePageWidth) {
    CPFSPageImage page("PG", 3, 12, 0);
    plexaro::testing::AllocationCounter counter;
    page.ApplyUpdate("LEFT", CPFSFormatDef(0, 0, 8, INT32_MAX, 0, 0, 0, 0, -2));
    page.ApplyUpdate("CENTRE", CPFSFormatDef(0, 1, 8, INT32_MAX, 0, 0, 1, 0, -2));
    page.ApplyUpdate("RIGHT", CPFSFormatDef(0, 2, 0, INT32_MAX - 1, 0, 0, 2, 0, -2));
    EXPECT_LT(counter.LargestRequestBytes(), 4096u);

    qz::QZString text;
    page.GetRow(0, &text, nullptr);
    EXPECT_STREQ(text, "        LEFT");
    page.GetRow(1, &text, nullptr);
    EXPECT_STREQ(text, "            ");
    page.GetRow(2, &text, nullptr);
    EXPECT_STREQ(text, "            ");
}

TEST(PFSPageImage, RefusesCellsOutsideThePage) {
    pfs_test::LogCapture log;
    CPFSPageImage page("PG", 2, 5, 0);
    const CPFSFormatDef outside[] = {
        {0, 2, 0, 1, 0, 0, 0, 0, 2},  {0, -1, 0, 1, 0, 0, 0, 0, 2}, {0, 0, 5, 1, 0, 0, 0, 0, 2},
        {0, 0, -1, 1, 0, 0, 0, 0, 2}, {0, 0, 0, -3, 0, 0, 0, 0, 2},
    };
    for (const auto& fmt : outside) page.ApplyUpdate("X", fmt);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Page [PG]: cell at row 2, column 0, length 1 lies "
                        "outside the 2 x 5 page"),
              1);
    EXPECT_EQ(pfs_test::CapturedLog().size(), 1u);
    EXPECT_EQ(page.GetPagePending(), 0);
    EXPECT_EQ(page.GetNumUpdates(), 0);
    qz::QZString text;
    int changed = 0;
    page.GetRow(0, &text, &changed);
    EXPECT_STREQ(text, "     ");
    EXPECT_EQ(changed, 0);
}

TEST(PFSPageImage, PublicationMarks) {
    pfs_test::ManualClock clock(1000, 250);
    CPFSPageImage page("PG", 2, 4, 0, &clock);
    EXPECT_EQ(page.GetPageUpdated().AsTime_t(), 0);

    page.ClearPage();
    int changed = 0;
    page.GetRow(1, nullptr, &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(page.GetPagePending(), 0);

    page.ApplyUpdate("A", CPFSFormatDef(0, 0, 0, 1, 0, 0, 0, 0, 2));
    EXPECT_EQ(page.GetPagePending(), 1);
    EXPECT_TRUE(page.GetPendingStarted() == PFTimeStamp(1000, 250));
    clock.Advance(2, 0);
    page.ApplyUpdate("B", CPFSFormatDef(0, 0, 0, 1, 0, 0, 0, 0, 2));
    EXPECT_TRUE(page.GetPendingStarted() == PFTimeStamp(1000, 250));

    page.FreezePage(10);
    EXPECT_TRUE(page.GetPendingStarted() == PFTimeStamp(1012, 250));
    page.FreezePage(121);
    page.FreezePage(-1);
    EXPECT_TRUE(page.GetPendingStarted() == PFTimeStamp(1012, 250));

    const CPFSPageImage& constPage = page;
    constPage.SetPageUpdated();
    EXPECT_EQ(page.GetPagePending(), 0);
    EXPECT_TRUE(page.GetPageUpdated() == PFTimeStamp(1002, 250));
    page.GetRow(0, nullptr, &changed);
    EXPECT_EQ(changed, 0);
}

TEST(PFTimeStamp, OrdersBySecondsThenMilliseconds) {
    EXPECT_TRUE(PFTimeStamp(5, 1) > PFTimeStamp(5, 0));
    EXPECT_TRUE(PFTimeStamp(6, 0) > PFTimeStamp(5, 999));
    EXPECT_TRUE(PFTimeStamp(5, 0) >= PFTimeStamp(5, 0));
    EXPECT_FALSE(PFTimeStamp(5, 0) > PFTimeStamp(5, 0));
    PFTimeStamp now;
    now.UpdateTime();
    EXPECT_GT(now.AsTime_t(), 1600000000);
    EXPECT_EQ(now.AsString().length(), 12u);
}

}  // namespace
