#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "PLXPageStripEngine/PageStripEngCfg.h"
#include "PlexaroTesting/TempInstallation.h"
#include "StripTestSupport.h"

namespace {

namespace fs = std::filesystem;
using striptest::QuoteDef;
using striptest::ToText;

class CfgTest : public ::testing::Test {
protected:
    void WriteFile(const fs::path& p, const std::string& bytes) {
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    plexaro::testing::TempInstallation home;
    striptest::LogCapture log;
    striptest::Rules rules;
};

TEST_F(CfgTest, EmptyTextGivesNoDefinitionAndKeepsPages) {
    CPageStripEngCfg cfg("Quotes", "", {"P1", "P2"}, 1);
    EXPECT_EQ(cfg.GetPSD(), nullptr);
    EXPECT_STREQ(cfg.GetError(), "");
    ASSERT_EQ(cfg.GetPageCount(), 2u);
    EXPECT_EQ(cfg.GetPage(1), "P2");
    EXPECT_THROW(cfg.GetPage(2), qz::QZBoundsErr);
}

TEST_F(CfgTest, FieldNamesComeFromTheSampleImageWhenAsked) {
    auto def = QuoteDef();
    for (size_t i = 0; i < striptest::QuotePage().size(); ++i)
        def->GetImgVec()[i] = striptest::QuotePage()[i].c_str();
    CPageStripEngCfg without("Q", ToText(*def), {}, 0);
    EXPECT_EQ(without.GetFieldCount(), 0u);
    CPageStripEngCfg with("Q", ToText(*def), {}, 1);
    ASSERT_EQ(with.GetFieldCount(), 2u);
    std::set<std::string> fields{with.GetField(0).data(), with.GetField(1).data()};
    EXPECT_EQ(fields, (std::set<std::string>{"BID", "ASK"}));
}

TEST_F(CfgTest, UnreadableTextsLeaveNoDefinitionAndSayWhy) {
    const std::string good = ToText(*QuoteDef());
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {good.substr(0, good.size() - 1), "Failed to load page stripping definition - ["},
        {"08" + good.substr(2), kPageStripNewerVersionText},
    };
    for (const Case& c : cases) {
        CPageStripEngCfg cfg("Q", c.text, {}, 0);
        EXPECT_EQ(cfg.GetPSD(), nullptr);
        EXPECT_NE(std::string(cfg.GetError()).find(c.error), std::string::npos) << cfg.GetError();
        EXPECT_TRUE(log.Has(c.error));
    }
}

TEST_F(CfgTest, ExportThenImportGivesTheSameDefinition) {
    CPageStripEngCfg cfg("Q", ToText(*QuoteDef()), {"P1"}, 0);
    const fs::path file = home.Path("page1.PageStripDef");
    ASSERT_EQ(cfg.ExportPSD(file.c_str()), 1);
    EXPECT_EQ(fs::file_size(file), ToText(*QuoteDef()).size() / 2);
    CPageStripEngCfg back("", "", {}, 0);
    ASSERT_EQ(back.ImportPSD(file.c_str()), 1);
    EXPECT_STREQ(back.GetName(), "page1");
    EXPECT_EQ(ToText(*back.GetPSD()), ToText(*cfg.GetPSD()));

    qz::QZString text;
    std::string name;
    std::vector<std::string> pages{"kept"};
    cfg.ToString(text, name, pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"kept", "P1"}));
    EXPECT_EQ(name, "Q");

    CPageStripEngCfg none("", "", {}, 0);
    EXPECT_EQ(none.ExportPSD(file.c_str()), 0);
    EXPECT_STREQ(none.GetError(), "Invalid page stripping format");
}

TEST_F(CfgTest, ImportNamesAndFailures) {
    const std::string bytes = [] {
        const std::string hex = ToText(*QuoteDef());
        std::string b;
        for (size_t i = 0; i < hex.size(); i += 2)
            b += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return b;
    }();
    fs::create_directories(home.Path("a.b"));
    struct Case {
        const char* file;
        std::string content;
        int result;
        const char* name;
        const char* error;
    } cases[] = {
        {"page1.PageStripDef", bytes, 1, "page1", ""},
        {"a.b/noext", bytes, 1, "Unknown", ""},
        {"empty.PageStripDef", "", 0, "Unknown", "Unable to open file"},
        {"short.PageStripDef", bytes.substr(0, 100), 0, "Unknown", "Unable to open file"},
        {"newer.PageStripDef", "\x08" + bytes.substr(1), 0, "Unknown", kPageStripNewerVersionText},
    };
    for (const Case& c : cases) {
        WriteFile(home.Path(c.file), c.content);
        CPageStripEngCfg cfg("", "", {}, 0);
        EXPECT_EQ(cfg.ImportPSD(home.Path(c.file).c_str()), c.result) << c.file;
        EXPECT_STREQ(cfg.GetName(), c.name) << c.file;
        EXPECT_STREQ(cfg.GetError(), c.error) << c.file;
    }
    CPageStripEngCfg missing("", "", {}, 0);
    EXPECT_EQ(missing.ImportPSD(home.Path("nope").c_str()), 0);
    EXPECT_STREQ(missing.GetError(), "Unable to open file");
}

TEST_F(CfgTest, ImportWithFieldListReportsAFailedCheck) {
    CPageStripDef twoLabelRows(80, 24);
    CExtractRegion* bad = twoLabelRows.AddRegion(0, 0, 10, 10);
    bad->AddRow(1, 0)->HasLabel(0);
    bad->AddRow(2, 1)->HasLabel(0);
    CPageStripEngCfg holder("", ToText(twoLabelRows), {}, 0);
    const fs::path file = home.Path("bad.PageStripDef");
    ASSERT_EQ(holder.ExportPSD(file.c_str()), 1);
    CPageStripEngCfg with("", "", {}, 1);
    EXPECT_EQ(with.ImportPSD(file.c_str()), 1);
    EXPECT_STREQ(with.GetError(),
                 "Multiple label rows found. Only one label row is allowed in an extract region.");
    EXPECT_EQ(with.GetFieldCount(), 0u);
    CPageStripEngCfg without("", "", {}, 0);
    EXPECT_EQ(without.ImportPSD(file.c_str()), 1);
    EXPECT_STREQ(without.GetError(), "");
}

}  // namespace
