// Page building through real processes: a page-building handler fills its page records from
// its source records, and an output handler that maps those page records receives their rows
// through the Kernel and prints them.

#include "PageSystemSupport.h"

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/PageBuilderLayoutProps.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
using plexaro::testing::pages::Feed;
using plexaro::testing::pages::RowField;
using plexaro::testing::pages::WaitForLogMatch;

constexpr auto kSoon = 20s;
constexpr auto kReconnect = 45s;
constexpr std::int32_t kPageBuilding = 0x10000000;

// One dynamic area over PRICES filling rows 1 to 3 of each page: the name in columns 0 to 9,
// the bid right-aligned in columns 12 to 21.
std::string Layout() {
    CPageBuilderLayoutProps::Config layout;
    layout.startupdelay = 0;
    layout.updateinterval = 1;
    CPageBuilderLayoutProps::DynamicArea area;
    area.id = 1;
    area.position = {1, 0};
    area.width = 40;
    area.height = 3;
    area.sourcerecordset = "PRICES";
    layout.areas = {area};
    CPageBuilderLayoutProps::Region name;
    name.position = {1, 0};
    name.width = 10;
    name.sourcefield = "NAME";
    CPageBuilderLayoutProps::Region bid;
    bid.position = {1, 12};
    bid.width = 10;
    bid.formatting.alignment = 'R';
    bid.sourcefield = "BID";
    layout.regions = {name, bid};
    CPageBuilderLayoutProps props;
    props.SetConfig(layout);
    return props.toXML();
}

TEST(PageBuildingSystem, PrintOutHandPrintsTheRowsOfThePageBuildersPages) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    const std::string script = installation.Path("prices.script").string();
    {
        std::ofstream out(script);
        out << "PRICES S1 NAME EUR\nPRICES S1 BID 1.25\nPRICES S2 NAME USD\nPRICES S2 BID 0.5\n"
               "PRICES S4 NAME JPY\nPRICES S4 BID 150\n";
    }
    setenv("PLEXARO_TEST_SCRIPT", script.c_str(), 1);
    const std::string feed = installation.Path("prices.feed").string();
    setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);

    // Page fields name the stretch of a row (row, column from 1, length) that an output
    // handler maps.
    plexaro::testing::FakeRecordSet pages{"PAGES", {}, {"PAGE1", "PAGE2"}};
    for (int row = 1; row <= 3; ++row)
        pages.mappedFields.push_back({"LINE" + std::to_string(row), "", "", row, 1, 22});
    pages.pageBased = true;
    pages.pageWidth = 40;
    pages.pageHeight = 4;
    plexaro::testing::FakeRecordSet screen{"Screen", {}, {"First", "Second"}};
    screen.sources = {{"S1", "Builder", "PAGES"}};
    for (int row = 1; row <= 3; ++row)
        screen.mappedFields.push_back(
            {"LINE" + std::to_string(row), "S1", "LINE" + std::to_string(row)});
    screen.mappings = {{"First", "S1", "PAGE1"}, {"Second", "S1", "PAGE2"}};
    server.SetHandlers({FakeHandler{"Builder",
                                    1,
                                    1 | kPageBuilding,
                                    {pages, {"PRICES", {"NAME", "BID"}, {"S1", "S2", "S3", "S4"}}}},
                        FakeHandler{"Out", 2, 2, {screen}}});
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Builder");
        xact.BeginEdit(nvlcfg::RecordSet, "PAGES");
        xact.EditProperty(nvlcfg::CRecordSet::PageBuildBased, true);
        xact.EditProperty(nvlcfg::CRecordSet::PageBuildCfg, Layout());
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });

    FakeKernelDataLinks kernel({1, 2});
    HandlerProcess builder("ScriptInHand", 1, "Builder");
    HandlerProcess out("PrintOutHand", 2, "Out");
    ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << builder.Log();
    EXPECT_TRUE(builder.WaitForLog("Completed page building setup.", kSoon)) << builder.Log();

    // Records fill page 1's three rows in name order, then page 2's.
    EXPECT_TRUE(
        WaitForLogMatch(out, "Printed Screen First LINE1 = \\[EUR\\s+1\\.25\\]", kReconnect))
        << builder.Log() << out.Log();
    EXPECT_TRUE(WaitForLogMatch(out, "Printed Screen First LINE2 = \\[USD\\s+0\\.5\\]", kSoon))
        << out.Log();
    EXPECT_TRUE(WaitForLogMatch(out, "Printed Screen Second LINE1 = \\[JPY\\s+150\\]", kSoon))
        << out.Log();

    // A source change reaches the printed row at the next update.
    Feed(feed, {"PRICES S2 BID 0.75"});
    EXPECT_TRUE(WaitForLogMatch(out, "Printed Screen First LINE2 = \\[USD\\s+0\\.75\\]", kSoon))
        << out.Log();

    for (HandlerProcess* handler : {&builder, &out}) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
    }
    unsetenv("PLEXARO_TEST_SCRIPT");
    unsetenv("PLEXARO_TEST_FEED");
}

}  // namespace
