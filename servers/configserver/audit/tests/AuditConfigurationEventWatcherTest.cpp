// The configuration event watcher through a text writer in string mode: one change item per
// added, edited, renamed and removed item, in notification order, with changed-only edits,
// and the whole log through the file writer.

#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <string>

#include "AuditTestSupport.h"
#include "ConfigAudit/AuditConfigurationEventWatcher.h"
#include "ConfigAudit/AuditTextWriter.h"

namespace {

using nvlcfg::CField;
using nvlcfg::CHandler;

class AuditConfigurationEventWatcherTest : public ::testing::Test {
protected:
    AuditConfigurationEventWatcherTest() { nvlconst::DestroyInstance(); }
    ~AuditConfigurationEventWatcherTest() override { nvlconst::DestroyInstance(); }

    plexaro::testing::TempInstallation install_;
    nvlcfg::CConfig config_{true};
};

TEST_F(AuditConfigurationEventWatcherTest, ChangesBecomeItemsInTheirOrder) {
    std::string text;
    CAuditTextWriter writer(0, CTextFileWriter::c_defaultFileName, &text);
    CAuditConfigurationEventWatcher watcher(writer, true);
    ASSERT_TRUE(watcher.Start("editor", config_));

    CHandler& handler = config_.Handlers().Add("OutA");
    nvlcfg::CRecordSet& pages = handler.RecordSets().Add("Pages");
    CField& bid = pages.Fields().Add("BID");
    bid.Properties().SetString(CField::Comment, "bid price", true);
    bid.Properties().SetString(CField::Comment, "bid price", true);  // unchanged: not audited
    pages.Records().Add("P1");
    pages.Records().Rename("P1", "P2");
    pages.Fields().Remove("BID");
    watcher.Stop();

    EXPECT_EQ(text,
              "\nHandler at OutA Added"
              "\nRecordSet at OutA/Pages Added"
              "\nField at OutA/Pages/BID Added"
              "\nComment at OutA/Pages/BID Edited"
              "\n\tComment set to bid price from (Null)"
              "\nRecord at OutA/Pages/P1 Added"
              "\nRecord at OutA/Pages/P2 Renamed"
              "\n\tName set to P2 from P1"
              "\nField at OutA/Pages/BID Removed");

    // Once stopped, the watcher hears nothing more.
    handler.RecordSets().Add("Later");
    EXPECT_EQ(text.find("Later"), std::string::npos);
}

TEST_F(AuditConfigurationEventWatcherTest, EveryEditIsRecordedForTheAuditLog) {
    CHandler& handler = config_.Handlers().Add("OutA");
    CField& bid = handler.RecordSets().Add("Pages").Fields().Add("BID");
    bid.Properties().SetString(CField::Comment, "bid", false);

    CAuditTextWriter writer;
    CAuditConfigurationEventWatcher watcher(writer, false);
    watcher.Start("editor", config_);
    bid.Properties().SetString(CField::Comment, "ask", true);
    bid.Properties().SetString(CField::Comment, "bid", true);
    watcher.Stop();

    const std::string text = plexaro::testing::ReadFile(audittest::AuditsFolder() / "Audit.txt");
    EXPECT_NE(text.find("Audit Event : ( User : editor , Action: Dynamic Configuration Event )"),
              std::string::npos);
    size_t items = 0;
    for (size_t at = text.find("Comment at OutA/Pages/BID Edited"); at != std::string::npos;
         at = text.find("Comment at OutA/Pages/BID Edited", at + 1))
        ++items;
    EXPECT_EQ(items, 2u) << text;
    EXPECT_NE(text.find("\tComment set to ask from bid"), std::string::npos) << text;
    EXPECT_NE(text.find("\tComment set to bid from ask"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("End of Audit Event\n"));
}

TEST_F(AuditConfigurationEventWatcherTest, PrivateSettingsOfAnUnknownClassShowOnlyTheirItem) {
    CHandler& handler = config_.Handlers().Add("OutX");
    handler.Properties().SetString(CHandler::Class, "NOSUCHCLASS", false);
    nvlcfg::CRecordSet& pages = handler.RecordSets().Add("Pages");

    std::string text;
    CAuditTextWriter writer(0, CTextFileWriter::c_defaultFileName, &text);
    CAuditConfigurationEventWatcher watcher(writer, false);
    watcher.Start("editor", config_);
    handler.Properties().SetString(CHandler::PrivCfg, "<property name=\"Mode\" value=\"2\"/>",
                                   true);
    pages.Properties().SetString(nvlcfg::CRecordSet::PrivCfg,
                                 "<property name=\"Mode\" value=\"2\"/>", true);
    watcher.Stop();
    CHcdManager::DestroyInstance();

    // No summary for the class: the items, and no value sets.
    EXPECT_EQ(text.find("Value set"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("\nHandler at OutX Edited\n")) << text;
    EXPECT_NE(text.find(" at OutX/Pages Edited"), std::string::npos) << text;
}

}  // namespace
