// The readable audit log: the layout of each kind of event in "Audit.txt", string mode for
// change descriptions, and a folder that cannot be made.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AuditTestSupport.h"
#include "ConfigAudit/AuditTextWriter.h"

namespace {

using audittest::Time;
using plexaro::testing::ReadFile;
namespace fs = std::filesystem;

// The prefix of every line of an event at 09:05:03.007 on 4 February 2031.
const std::string P = "\n09:05:03.007\t04/02/2031\t";
const btl::SYSTEMTIME kWhen = Time(2031, 2, 4, 9, 5, 3, 7);

class AuditTextWriterTest : public ::testing::Test {
protected:
    AuditTextWriterTest() { nvlconst::DestroyInstance(); }
    ~AuditTextWriterTest() override { nvlconst::DestroyInstance(); }

    std::string Text() const { return ReadFile(audittest::AuditsFolder() / "Audit.txt"); }

    plexaro::testing::TempInstallation install_;
};

TEST_F(AuditTextWriterTest, CommandEventRunsFromItsTimeLineToItsEndLine) {
    ASSERT_FALSE(fs::exists(audittest::AuditsFolder()));
    CAuditTextWriter writer;
    IAuditCommandLog* log =
        writer.CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, "operator", &kWhen);
    log->SetCommandType("Handler suspension:Suspend handler");
    log->AddCommandTarget("Out", "Quotes", "EUR");
    log->AddCommandTarget("Out", "", "EUR");  // no record set: the record is not shown either
    log->AddCommandParameter("Level", "4");
    writer.CloseChangeLog();

    EXPECT_EQ(Text(), P + "Audit Event : ( User : operator , Action: Handler Command )" + P +
                          "\tCommand :Handler suspension:Suspend handler" + P +
                          "\t\tTarget :Out.Quotes.EUR" + P + "\t\tTarget :Out" + P +
                          "\t\tParam( Level ) : 4" + P + "End of Audit Event\n");

    // The next event is appended.
    writer.CreateAuditCommandLog(CAuditChangeTypes::KernelCommand, "", &kWhen);
    writer.CloseChangeLog();
    EXPECT_TRUE(Text().ends_with("End of Audit Event\n" + P +
                                 "Audit Event : ( User :  , Action: Kernel Command )" + P +
                                 "End of Audit Event\n"))
        << Text();
}

TEST_F(AuditTextWriterTest, ChangeEventWritesItemsValuesAndValueSets) {
    CAuditTextWriter writer;
    IAuditConfigChangeLog* log =
        writer.CreateAuditChangeLog(CAuditChangeTypes::DynamicConfig, "editor", &kWhen);
    IAuditConfigChangeItem* item = log->AddChangeItem();
    item->SetIdentification("Field", "OutA/Pages/BID", IAuditConfigChangeItem::Added);
    item = log->AddChangeItem();
    item->SetIdentification("Comment", "OutA/Pages/BID", IAuditConfigChangeItem::Edited);
    item->AddChangeValue("Comment", "new", "old");
    item->AddChangeValue("Comment", "first", "");
    item->AddChangeValueSet({}, {{"Host", "a"}, {"Port", "1"}});
    item->AddChangeValueSet({{"Host", "b"}}, {});
    item->AddAuditValue("not for a change log");
    writer.CloseChangeLog();

    EXPECT_EQ(Text(), P + "Audit Event : ( User : editor , Action: Dynamic Configuration Event )" +
                          P + "Field at OutA/Pages/BID Added" + P +
                          "Comment at OutA/Pages/BID Edited" + P + "\tComment set to new from old" +
                          P + "\tComment set to first" + P + "\t\tValue set changed to" + P +
                          "\t\t\tHost : a " + P + "\t\t\tPort : 1 " + P +
                          "\t\tValue set changed from" + P + "\t\t\tHost : b " + P +
                          "End of Audit Event\n");
}

TEST_F(AuditTextWriterTest, FeatureEventsTakeOnlyTheirTexts) {
    CAuditTextWriter writer;
    IAuditConfigChangeLog* log =
        writer.CreateAuditChangeLog(CAuditChangeTypes::HandlerAndKernelFeatures, "", &kWhen);
    IAuditConfigChangeItem* item = log->AddChangeItem();
    item->SetIdentification("Handler", "OutA", IAuditConfigChangeItem::Added);
    item->AddAuditValue("Handler OutA of class TESTO");
    item->AddAuditValue("Kernel runs 3 handlers");
    writer.CloseChangeLog();
    EXPECT_EQ(Text(), P + "Audit Event : ( User :  , Action: Audit Handlers and Kernel features )" +
                          P + "\tHandler OutA of class TESTO" + P + "\tKernel runs 3 handlers" + P +
                          "End of Audit Event\n");
}

TEST_F(AuditTextWriterTest, StringModeDescribesChangesWithoutTouchingTheFile) {
    std::string description;
    CAuditTextWriter writer(0, CTextFileWriter::c_defaultFileName, &description);
    for (int round = 0; round < 2; ++round) {
        IAuditConfigChangeLog* log =
            writer.CreateAuditChangeLog(CAuditChangeTypes::DynamicConfig, "editor");
        IAuditConfigChangeItem* item = log->AddChangeItem();
        item->SetIdentification("Record", "OutA/Pages/EUR", IAuditConfigChangeItem::Renamed);
        item->AddChangeValue("Name", "EUR", "USD");
        writer.CloseChangeLog();
    }
    EXPECT_EQ(description,
              "\nRecord at OutA/Pages/EUR Renamed\n\tName set to EUR from USD"
              "\nRecord at OutA/Pages/EUR Renamed\n\tName set to EUR from USD");
    EXPECT_FALSE(fs::exists(audittest::AuditsFolder() / "Audit.txt"));
}

TEST_F(AuditTextWriterTest, KeepOpenModeTruncatesOnceAndKeepsEveryEvent) {
    fs::create_directories(audittest::AuditsFolder());
    std::ofstream(audittest::AuditsFolder() / "Dump.txt") << "earlier run";
    {
        CAuditTextWriter writer(1, "Dump.txt");
        ASSERT_TRUE(writer.Open());
        for (int i = 0; i < 2; ++i) {
            writer.CreateAuditCommandLog(CAuditChangeTypes::HandlerRestart, "u", &kWhen);
            writer.CloseChangeLog();
        }
    }
    const std::string event =
        P + "Audit Event : ( User : u , Action: Handler Restart )" + P + "End of Audit Event\n";
    EXPECT_EQ(ReadFile(audittest::AuditsFolder() / "Dump.txt"), event + event);
}

TEST_F(AuditTextWriterTest, AFolderThatCannotBeMadeIsLogged) {
    plexaro::testing::LogCapture log;
    // A file stands where the audits folder belongs.
    std::ofstream(install_.Path("audits")) << "in the way";
    CAuditTextWriter writer;
    EXPECT_FALSE(writer.Open());
    writer.CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, "u", &kWhen);
    writer.CloseChangeLog();
    EXPECT_GE(log.Count(btl::LOG_LEVEL_ERROR, "does not exist and could not be created."), 1);
}

}  // namespace
