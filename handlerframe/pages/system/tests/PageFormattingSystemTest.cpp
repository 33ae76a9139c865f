// Page formatting in a real handler process: the handler's page formatting configuration,
// applied when its engine registers and after every configuration transaction, lays a record
// and a snapped chain out on the page record's rows; a dynamic change of the configuration
// reconfigures the page groups.

#include "PageSystemSupport.h"

#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
using plexaro::testing::pages::Feed;
using plexaro::testing::pages::RowField;
using plexaro::testing::pages::WaitForLogMatch;
using plexaro::testing::pages::WaitUntilTaken;

constexpr auto kSoon = 20s;

// Group `group` on page "P0": EUR= BID at page row `bidRow`; the ASK of the first member of
// chain "CHN" at page row 2.
std::string HandlerFormatting(const std::string& group, int bidRow) {
    CPFSConfigDef config;
    auto* groupDef = new CPFSPageGroupDef(group.c_str(), "CHN", 0, "REC", 0, 1, 1, 1, 0, 0, 24, 80);
    auto* page = new CPFSPageDef(0, "P0");
    page->AddCellDef(
        new CPFSRecordCellDef("EUR=", "BID", CPFSFormatDef(0, bidRow, 0, 10, 0, 0, 2, 1, 4)));
    page->AddCellDef(new CPFSChainCellDef(0, 0, "ASK", CPFSFormatDef(0, 2, 0, 10, 0, 0, 2, 1, 4)));
    groupDef->AddPageDef(page);
    config.AddPageGroupDef(groupDef);
    qz::CMemStreamBuf buffer;
    qz::CPortableOutputStream out(buffer);
    out << config;
    CHandlerPageFormattingProps props;
    CHandlerPageFormattingProps::Config settings;
    settings.pfsConfigName = "test";
    settings.pfsConfig = std::string(buffer.str(), buffer.out_waiting());
    props.SetConfig(settings);
    return props.toXML();
}

std::string RecordSetFormatting(bool enabled) {
    CRecordSetPageFormattingProps props;
    CRecordSetPageFormattingProps::Config settings;
    settings.enabled = enabled;
    props.SetConfig(settings);
    return props.toXML();
}

void PublishFormatting(FakeConfigServer& server, const std::string& group, int bidRow) {
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Fmt");
        xact.EditProperty(nvlcfg::CHandler::PageFormatting, HandlerFormatting(group, bidRow));
        xact.BeginEdit(nvlcfg::RecordSet, "Pages");
        xact.EditProperty(nvlcfg::CRecordSet::PageFormatting, RecordSetFormatting(true));
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
}

// Writes `lines` through the feed until `expected` (a log pattern) appears: the record sets
// the lines name are made by the engine, which may not have them yet.
bool FeedUntil(const HandlerProcess& handler, const std::string& feed,
               const std::vector<std::string>& lines, const std::string& expected) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Feed(feed, lines);
        if (!WaitUntilTaken(feed, kSoon)) return false;
        if (WaitForLogMatch(handler, expected, 1s)) return true;
    }
    return false;
}

TEST(PageFormattingSystem, RecordsAndChainsFillThePageAndAChangeReconfiguresTheGroups) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("Fmt", 6);
    const std::string feed = installation.Path("format.feed").string();
    setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    plexaro::testing::FakeRecordSet pages{"Pages", {}, {"P0"}};
    pages.pageBased = true;
    pages.pageWidth = 80;
    pages.pageHeight = 24;
    server.SetHandlers({FakeHandler{"Fmt", 1, 1, {pages}}});
    PublishFormatting(server, "G", 1);

    HandlerProcess fmt("PageTestHand", 1, "Fmt");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << fmt.Log();

    // The record a cell names: page row 1 is the page record's row field 3.
    const std::string row3 = "Seen Pages P0 " + RowField(3) + " = \\[";
    EXPECT_TRUE(FeedUntil(fmt, feed, {"Pages:Custom:G EUR= BID |1.5"}, row3 + "\\s*1\\.5000"))
        << fmt.Log();

    // The chain: its link record names member M0, whose ASK shows on page row 2.
    EXPECT_TRUE(FeedUntil(fmt, feed, {"PFSChain:Pages:P0 CHN LINK_1 |M0"},
                          "Seen PFSChain:Pages:P0 CHN LINK_1 = \\[M0\\]"))
        << fmt.Log();
    const std::string row4 = "Seen Pages P0 " + RowField(4) + " = \\[";
    EXPECT_TRUE(FeedUntil(fmt, feed, {"Pages:Chain:G M0 ASK |2.25"}, row4 + "\\s*2\\.2500"))
        << fmt.Log();

    // A dynamic change: group G gives way to group H, which shows the BID on page row 5.
    PublishFormatting(server, "H", 5);
    const std::string row7 = "Seen Pages P0 " + RowField(7) + " = \\[";
    EXPECT_TRUE(FeedUntil(fmt, feed, {"Pages:Custom:H EUR= BID |3.75"}, row7 + "\\s*3\\.7500"))
        << fmt.Log();
    EXPECT_TRUE(
        fmt.WaitForLog("Removed synthetic page-formatting record set [Pages:Custom:G]", kSoon))
        << fmt.Log();

    ASSERT_TRUE(fmt.SendStop(5000));
    EXPECT_EQ(0, fmt.Wait(kSoon)) << fmt.Log();
    unsetenv("PLEXARO_TEST_FEED");
}

}  // namespace
