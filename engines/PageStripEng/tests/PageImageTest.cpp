#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "PLXPageStripEngine/PageImage.h"
#include "PlexaroTesting/TempInstallation.h"
#include "StripTestSupport.h"

namespace {

namespace fs = std::filesystem;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

class PageImageTest : public ::testing::Test {
protected:
    void SetUp() override { CPageImageData::SetPersistDir(home.Path("images").c_str()); }
    void TearDown() override { CPageImageData::SetPersistDir(""); }
    fs::path ImageFile(const std::string& page) const {
        return home.Path("images") / (std::to_string(::getpid()) + "_" + page + ".img");
    }
    TempInstallation home;
    striptest::LogCapture log;
};

TEST_F(PageImageTest, PersistedImageFileHasHeaderAndBlankText) {
    {
        CPageImage image("P1", 24, 80);
        image.GetData()->SetRowData(0, 0, "Hello");
    }
    const std::string bytes = ReadFile(ImageFile("P1"));
    ASSERT_EQ(bytes.size(), 24u * 80u + 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x0D\x0A", 4));
    EXPECT_EQ(bytes.substr(4, 7), "Hello  ");
    EXPECT_EQ(bytes.find_first_not_of(' ', 9), std::string::npos);
}

TEST_F(PageImageTest, EachRunStartsFromAnEmptyFile) {
    fs::create_directories(home.Path("images"));
    std::string stale(4 + 2 * 4, 'Z');
    stale.replace(0, 4, std::string("\x01\x00\x0D\x0A", 4));
    {
        FILE* f = std::fopen(ImageFile("P1").c_str(), "wb");
        std::fwrite(stale.data(), 1, stale.size(), f);
        std::fclose(f);
    }
    CPageImage image("P1", 2, 4);
    qz::QZString row;
    image.GetExtract(0, 0, 4, row);
    EXPECT_EQ(row, "    ");
}

TEST_F(PageImageTest, PersistMemoryKeepsOnlyAMatchingFile) {
    const std::string path = home.Path("mem.img").string();
    struct Case {
        const char* name;
        std::string content;
        int expect;
    } cases[] = {
        {"matching", std::string("\x01\x00\x0D\x0A", 4) + "ABCD", 0},
        {"other version", std::string("\x02\x00\x0D\x0A", 4) + "ABCD", 1},
        {"other size", std::string("\x01\x00\x0D\x0A", 4) + "ABCDE", 1},
        {"missing", "", 1},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(path, ec);
        if (!c.content.empty()) {
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(c.content.data(), 1, c.content.size(), f);
            std::fclose(f);
        }
        CPersistMemory mem;
        EXPECT_EQ(mem.Alloc(path.c_str(), 4, 1), c.expect) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(mem.GetData()), 4),
                  c.expect == 0 ? "ABCD" : std::string(4, '\0'))
            << c.name;
    }
}

TEST_F(PageImageTest, UnusableFolderFallsBackToMemoryWithAnErrorLine) {
    const fs::path blocker = home.Path("blocker");
    FILE* f = std::fopen(blocker.c_str(), "wb");
    std::fclose(f);
    CPageImageData::SetPersistDir(blocker.c_str());
    CPageImage image("P1", 2, 4);
    EXPECT_EQ(image.GetData()->IsPersisted(), 0);
    EXPECT_TRUE(log.Has("Failed to open/create memory file"));
    EXPECT_EQ(image.GetData()->SetRowData(1, 0, "WXYZ"), 1);
}

TEST_F(PageImageTest, RowDataBoundsAreChecked) {
    CPageImage image("P1", 3, 10);
    CPageImageData& d = *image.GetData();
    struct Case {
        int row, col;
        const char* text;
        int expect;
    } writes[] = {
        {0, 0, "0123456789", 1}, {2, 9, "X", 1},  {2, 10, "", 1},  {2, 10, "X", 0},
        {3, 0, "X", 0},          {-1, 0, "X", 0}, {0, -1, "X", 0}, {1, 5, "toolong", 0},
    };
    for (const Case& c : writes)
        EXPECT_EQ(d.SetRowData(c.row, c.col, c.text), c.expect) << c.row << "," << c.col;
    EXPECT_TRUE(
        log.Has("Page stripping error: CPageImageData::SetRowData( 1, 5, \"toolong\" ) "
                "out of bounds"));
    struct Read {
        int row, col, len, expect;
        const char* text;
    } reads[] = {
        {0, 2, 3, 1, "234"},   {0, 10, 0, 1, ""},    {0, 8, 3, 0, "keep"},
        {0, 0, -1, 0, "keep"}, {5, 0, 1, 0, "keep"},
    };
    for (const Read& r : reads) {
        qz::QZString out("keep");
        EXPECT_EQ(d.GetRowData(r.row, r.col, r.len, out), r.expect) << r.row << "," << r.col;
        EXPECT_EQ(out, r.text);
    }
}

TEST_F(PageImageTest, UpdatesMarkWhatTheyWrite) {
    CPageImage image("P1", 4, 40);
    CPageDelta delta(4, 40);
    striptest::ScriptedUpdate update({{2, 5, "abc"}, {1, 38, "toolong"}, {3, 0, ""}});
    image.ApplyUpdate(&update, delta);
    EXPECT_EQ(delta.IsRowDirty(2), 1);
    EXPECT_EQ(delta.IsRowDirty(1), 0) << "a refused fragment marks nothing";
    EXPECT_EQ(delta.IsRowDirty(3), 0) << "an empty fragment marks nothing";
    EXPECT_EQ(delta.IsRangeDirty(0, 2, 5), 0);
    EXPECT_EQ(delta.IsRangeDirty(7, 2, 1), 1);
    EXPECT_EQ(delta.IsRangeDirty(8, 2, 1), 0);
    EXPECT_EQ(delta.IsRangeDirty(0, 0, 40, 4), 1);
    EXPECT_EQ(delta.IsRowDirty(4), 0);
    EXPECT_TRUE(log.Has("CRowDelta::SetRangeDirty( 38, 7 ) illegal for 40-column row"));
    EXPECT_TRUE(log.Has("CPageDelta::IsRowDirty( 4 ) out of range (illegal row)"));

    CPageDelta whole(4, 40);
    image.ApplyUpdate(PAGE_UPDATE_REFRESH, whole);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(whole.IsRangeDirty(0, r, 40), 1);
    qz::QZString row;
    image.GetExtract(2, 0, 10, row);
    EXPECT_EQ(row, "     abc  ");
}

TEST_F(PageImageTest, PreviewTakesItsWidthFromTheFirstRow) {
    CPageImage preview(CTextVec{"ABC", "DEFG"});
    EXPECT_EQ(preview.GetRows(), 2);
    EXPECT_EQ(preview.GetCols(), 3);
    EXPECT_STREQ(preview.GetPageName(), "[preview]");
    qz::QZString row;
    preview.GetExtract(1, 0, 3, row);
    EXPECT_EQ(row, "   ");
    EXPECT_THROW(CPageImage(CTextVec{}), qz::QZBoundsErr);
}

}  // namespace
