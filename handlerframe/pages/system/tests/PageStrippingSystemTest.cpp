// Page stripping in real handler processes: pages written into the source pages of a
// page-stripped record set become records and values of that record set, which reach an output
// handler through the Kernel; a definition the engine refuses leaves the handler running, and a
// good one later strips again.

#include "PageSystemSupport.h"

#include <PLXPageStripEngine/PageStripDef.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/PageStrippingProps.h>

#include <gtest/gtest.h>

#include <cstdlib>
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
using plexaro::testing::pages::WaitUntilTaken;

constexpr auto kSoon = 20s;
constexpr auto kReconnect = 45s;

// An 80 by 24 page: from row 2 (0-based), a label row naming the BID and ASK columns, then
// rows labelled by their first ten columns.
std::string QuoteDefinition() {
    CPageStripDef def(80, 24);
    CExtractRegion* region = def.AddRegion(0, 2, 40, 3);
    region->AddRow(def.GetNextDescID(), 0)->HasLabel(0);
    region->AddRow(def.GetNextDescID(), 1);
    region->AddRow(def.GetNextDescID(), 2);
    region->AddCol(def.GetNextDescID(), 0, 10)->HasLabel(0);
    region->AddCol(def.GetNextDescID(), 10, 10);
    region->AddCol(def.GetNextDescID(), 20, 10);
    qz::QZString text;
    def.toString(text);
    return std::string(text.data(), text.length());
}

std::string Stripping(const std::string& definition) {
    CPageStrippingProps props;
    CPageStrippingProps::Config config;
    config.enabled = true;
    config.definitionFile = "quotes.psd";
    config.binaryConfig = definition;
    config.pages = {"P1", "P2"};
    props.SetConfig(config);
    return props.toXML();
}

void PublishStripping(FakeConfigServer& server, const std::string& definition) {
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Strip");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, true);
        xact.EditProperty(nvlcfg::CRecordSet::PageStripping, Stripping(definition));
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
}

std::string Row(int row, const std::string& text) {
    return "PageStrip:Quotes P1 " + RowField(row) + " |" + text;
}

TEST(PageStrippingSystem, StrippedPagesBecomeRecordsThatReachTheOutput) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    const std::string feed = installation.Path("strip.feed").string();
    setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);

    plexaro::testing::FakeRecordSet screen{"Screen", {}, {"E", "U"}};
    screen.sources = {{"S1", "Strip", "Quotes"}};
    screen.mappedFields = {{"BID", "S1", "BID"}, {"ASK", "S1", "ASK"}};
    screen.mappings = {{"E", "S1", "EUR"}, {"U", "S1", "USD"}};
    server.SetHandlers({FakeHandler{"Strip", 1, 1, {{"Quotes", {"BID", "ASK"}, {}}}},
                        FakeHandler{"Out", 2, 2, {screen}}});
    PublishStripping(server, QuoteDefinition());

    FakeKernelDataLinks kernel({1, 2});
    HandlerProcess strip("PageTestHand", 1, "Strip");
    HandlerProcess out("PrintOutHand", 2, "Out");
    ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << strip.Log();
    ASSERT_TRUE(kernel.WaitForLinkedCount(2, kReconnect)) << strip.Log() << out.Log();

    Feed(feed, {Row(3, "          BID       ASK"), Row(4, "EUR       1.1000    1.1002"),
                Row(5, "USD       0.9000    0.9005")});
    EXPECT_TRUE(strip.WaitForLog("Seen Quotes EUR BID = [1.1000]", kSoon)) << strip.Log();
    EXPECT_TRUE(strip.WaitForLog("Seen Quotes USD ASK = [0.9005]", kSoon)) << strip.Log();
    EXPECT_TRUE(out.WaitForLog("Printed Screen E BID = [1.1000]", kReconnect))
        << strip.Log() << out.Log();
    EXPECT_TRUE(out.WaitForLog("Printed Screen U ASK = [0.9005]", kSoon)) << out.Log();

    // A changed row is stripped again.
    ASSERT_TRUE(WaitUntilTaken(feed, kSoon));
    Feed(feed, {Row(4, "EUR       1.2000    1.1002")});
    EXPECT_TRUE(out.WaitForLog("Printed Screen E BID = [1.2000]", kSoon)) << out.Log();

    for (HandlerProcess* handler : {&strip, &out}) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
    }
    unsetenv("PLEXARO_TEST_FEED");
}

TEST(PageStrippingSystem, ARefusedDefinitionLeavesTheHandlerRunning) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    const std::string feed = installation.Path("strip.feed").string();
    setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    server.SetHandlers({FakeHandler{"Strip", 1, 1, {{"Quotes", {"BID", "ASK"}, {}}}}});
    PublishStripping(server, "not a page strip definition");

    HandlerProcess strip("PageTestHand", 1, "Strip");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << strip.Log();
    EXPECT_TRUE(strip.WaitForLog("Page stripping of record set [Quotes] is off", kSoon))
        << strip.Log();

    // A good definition, published dynamically, strips again.
    PublishStripping(server, QuoteDefinition());
    // The pages exist once the handler has applied it; until then the feed is refused.
    bool stripped = false;
    for (int attempt = 0; attempt < 20 && !stripped; ++attempt) {
        Feed(feed, {Row(3, "          BID       ASK"), Row(4, "GBP       1.3000    1.3002")});
        ASSERT_TRUE(WaitUntilTaken(feed, kSoon));
        stripped = strip.WaitForLog("Seen Quotes GBP ASK = [1.3002]", 1s);
    }
    EXPECT_TRUE(stripped) << strip.Log();

    ASSERT_TRUE(strip.SendStop(5000));
    EXPECT_EQ(0, strip.Wait(kSoon)) << strip.Log();
    unsetenv("PLEXARO_TEST_FEED");
}

}  // namespace
