// Status pages (rows in the handler's status tree, refreshed every fourth tick from the
// handler's text) and the page strip pieces (record data turned into page fragments, stripped
// values written into the input layer in one transaction).

#include "ClassicTestHandler.h"
#include "PageStrip.h"
#include "StatusPages.h"

#include <HandlerFrame/HandlerStatusManager.h>
#include <PLXPageStripEngine/PageStripDef.h>
#include <PlexaroConst/NvlConst.h>
#include <XmlConfigStore/PageStrippingProps.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

using classictest::AddRecordSet;
using classictest::Configure;
using classictest::CRecordingHandler;
using nvlclassic::impl::CStatusPages;
using Events = std::vector<std::string>;

std::string Row(nvlstatus::CStatusDataItem* row) {
    std::string text;
    row->GetData(text);
    return text;
}

class ClassicPages : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    CRecordingHandler handler{nvlclassic::HXBG_INPUT};
};

TEST_F(ClassicPages, StatusPagesRefreshOnTheFirstAndEveryFourthTick) {
    nvlhand::CHandlerStatusManager manager;
    manager.InitialiseHandlerItem(7, 1, 0, false);
    CStatusPages pages(handler, &manager);
    pages.Create({"First", 3});
    pages.Create({"Second", 1});
    ASSERT_EQ(2u, pages.GetPageCount());
    nvlstatus::CStatusDataItem* first = pages.GetPageItem(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, pages.GetPageItem(2));
    EXPECT_EQ(nvlstatus::posHandlerSubItem, first->GetHierarchyPosition());
    std::string title;
    first->GetData(title);
    EXPECT_EQ("First", title);

    std::vector<nvlstatus::CStatusDataItem*> rows;
    for (auto it = first->GetSubItemBegin(); it != first->GetSubItemEnd(); ++it) {
        rows.push_back(it->second);
    }
    ASSERT_EQ(3u, rows.size());
    std::string naming;
    rows[1]->GetSubItem(std::uint64_t{133})->GetData(naming);
    EXPECT_EQ(std::to_string(first->GetIndex()) + "_" + std::to_string(rows[1]->GetIndex()),
              naming);

    handler.statusText = {"A\n\nB\n", "L1\nL2"};
    std::vector<int> asked;
    for (int tick = 1; tick <= 9; ++tick) {
        handler.events.clear();
        pages.Refresh();
        if (!handler.events.empty()) asked.push_back(tick);
    }
    EXPECT_EQ((std::vector<int>{1, 5, 9}), asked);
    EXPECT_EQ("A", Row(rows[0]));
    EXPECT_EQ("B", Row(rows[1]));
    EXPECT_EQ("", Row(rows[2]));

    handler.statusText = {"L1\nL2\nL3\nL4", ""};
    for (int tick = 0; tick < 4; ++tick) pages.Refresh();
    EXPECT_EQ("L1", Row(rows[0]));
    EXPECT_EQ("L3", Row(rows[2]));
}

TEST_F(ClassicPages, AHandlerWithoutPagesIsNeverAsked) {
    handler.Real().OnStartup();
    handler.events.clear();
    for (int tick = 0; tick < 5; ++tick) handler.Real().OnTimerTick();
    EXPECT_EQ(Events(5, "Timer"), handler.events);
    EXPECT_EQ(nullptr, handler.GetHandlerStatusPage(0));
}

TEST_F(ClassicPages, ConstructorPagesAreMadeAtStartup) {
    nvlclassic::StatusPageDef defs[] = {{"Links", 2}};
    CRecordingHandler paged(nvlclassic::HXBG_INPUT, defs, 1);
    paged.statusText = {"up\ndown"};
    paged.Real().OnStartup();
    ASSERT_NE(nullptr, paged.GetHandlerStatusPage(0));
    paged.events.clear();
    paged.Real().OnTimerTick();
    EXPECT_EQ((Events{"Timer", "StatusPage 0"}), paged.events);
}

TEST_F(ClassicPages, PageUpdatesYieldOneFragmentPerDecodedRow) {
    nvlclassic::CVSRecordData page("PAGE1", nullptr, 0, 0, nullptr);
    page.AddFieldData(new nvlclassic::CVSFieldData("ROW1", "HELLO", 4, 0));
    page.AddFieldData(new nvlclassic::CVSFieldData("NOTAROW", "skipped"));
    page.AddFieldData(new nvlclassic::CVSFieldData("ROW2", "\xe6\x97\xa5\xe6\x9c\xac", 0, 0,
                                                   nvldata::CValue::orh_Japanese));
    nvlclassic::impl::CVSPageUpdate update(page, handler);
    std::vector<std::string> fragments;
    while (update.MoveNext() != 0) {
        int row = -1;
        int column = -1;
        qz::QZString text;
        if (update.GetFragment(row, column, text) == 0) continue;
        fragments.push_back(std::to_string(row) + ":" + std::to_string(column) + ":" + text.data());
    }
    // Two wide characters become four display columns.
    EXPECT_EQ((Events{"1:4:HELLO", "2:0:????"}), fragments);
}

struct XactCounter : nvldata::IDataChangeXact {
    int ended = 0;
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override { ++ended; }
};

TEST_F(ClassicPages, StrippedValuesAreWrittenInOneTransaction) {
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        AddRecordSet(node, "QUOTES", {"BID", "ASK"}, {}, true);
    });
    XactCounter xacts;
    handler.Data().GetChangeNotifier().RegisterXact(xacts);
    {
        nvlclassic::impl::CPageStripApplicator applicator(handler.Data(), handler.Node(),
                                                          nvlhand::CHandlerBase::GetInputLayer());
        applicator.OnPSAdd("QUOTES", "IBM");
        applicator.OnPSData("QUOTES", "IBM", "BID", "101.5");
        applicator.OnPSData("QUOTES", "IBM", "NOSUCH", "1");
        applicator.OnPSData("QUOTES", "IBM", "ASK", "102");
        applicator.OnPSAdd("QUOTES", "IBM");
    }
    handler.Data().GetChangeNotifier().DeregisterXact(xacts);
    EXPECT_EQ(1, xacts.ended);
    nvldata::CRecord& record =
        handler.Node().RecordSets().GetByName("QUOTES").Records().GetByName("IBM");
    EXPECT_EQ("101.5", record.GetField("BID").GetValueString(1));
    EXPECT_EQ("102", record.GetField("ASK").GetValueString(1));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Page stripping OnPSData( QUOTES, IBM, NOSUCH, 1 ) failed - "));
    EXPECT_EQ(1,
              log.Count(btl::LOG_LEVEL_ERROR, "Page stripping OnPSAdd( QUOTES, IBM ) failed - "));

    // Without a page strip engine every page service answers no.
    nvlclassic::CVSRecordData page("PAGE1", nullptr, 0, 0, nullptr);
    EXPECT_EQ(0, handler.PSUpstream(page));
    EXPECT_EQ(0, handler.IsPSKnownPage("PAGE1"));
    nvlclassic::CPageNameVector names{"kept"};
    handler.GetPSPages(names);
    EXPECT_EQ(1u, names.size());
    EXPECT_EQ(0, handler.IsPFKnownPage("IBM"));
}

}  // namespace

namespace {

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

TEST_F(ClassicPages, AStrippedRecordSetTurnsPageUpdatesIntoFieldValues) {
    CPageStrippingProps stripping;
    stripping.SetConfig({true, "quotes.psd", QuoteDefinition(), {"P1"}});
    const std::string xml = stripping.toXML();
    Configure(handler.Real(), [&](nvlcfg::CHandler& node) {
        nvlcfg::CRecordSet& quotes = AddRecordSet(node, "QUOTES", {"BID", "ASK"}, {}, true);
        quotes.Properties().SetPropertyString(nvlcfg::CRecordSet::PageStripping, xml, true);
        AddRecordSet(node, "PLAIN", {"F"}, {"R"});
    });
    handler.Real().OnStartup();

    EXPECT_EQ(1, handler.IsPSKnownPage("P1"));
    nvlclassic::CPageNameVector pages{"kept"};
    handler.GetPSPages(pages);
    EXPECT_EQ((nvlclassic::CPageNameVector{"kept", "P1"}), pages);
    const std::filesystem::path folder = std::filesystem::path(nvlconst::GetFileLocationCache()) /
                                         (handler.Real().GetHandlerName() + "-PAGEIMG");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;

    nvlclassic::CVSRecordData page("P1", nullptr, 0, 0, nullptr);
    page.AddFieldData(new nvlclassic::CVSFieldData("ROW2", "          BID       ASK", 0, 0));
    page.AddFieldData(new nvlclassic::CVSFieldData("ROW3", "EUR       1.1000    1.1002", 0, 0));
    page.AddFieldData(new nvlclassic::CVSFieldData("ROW4", "USD       0.9000", 0, 0));
    EXPECT_EQ(1, handler.PSUpstream(page));
    auto& records = handler.Node().RecordSets().GetByName("QUOTES").Records();
    ASSERT_NE(nullptr, records.FindByName("EUR"));
    EXPECT_EQ("1.1002", records.GetByName("EUR").GetField("ASK").GetValueString(1));
    EXPECT_EQ("0.9000", records.GetByName("USD").GetField("BID").GetValueString(1));

    nvlclassic::CVSRecordData unknown("P2", nullptr, 0, 0, nullptr);
    EXPECT_EQ(0, handler.PSUpstream(unknown));
    EXPECT_FALSE(std::filesystem::is_empty(folder)) << "the page image is kept";
}

}  // namespace

namespace {

TEST_F(ClassicPages, PageFormattedPagesAreKnownFromTheConfiguration) {
    CRecordSetPageFormattingProps formatting;
    formatting.SetConfig({true, "layout"});
    const std::string enabled = formatting.toXML();
    Configure(handler.Real(), [&](nvlcfg::CHandler& node) {
        nvlcfg::CRecordSet& pages = AddRecordSet(node, "PAGES", {"ROW_1"}, {"PAGE1"});
        pages.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBased, true, true);
        pages.Properties().SetPropertyString(nvlcfg::CRecordSet::PageFormatting, enabled, true);
        nvlcfg::CRecordSet& plain = AddRecordSet(node, "FLAT", {"F"}, {"PAGE2"});
        plain.Properties().SetPropertyString(nvlcfg::CRecordSet::PageFormatting, enabled, true);
        nvlcfg::CRecordSet& unformatted = AddRecordSet(node, "RAW", {"ROW_1"}, {"PAGE3"});
        unformatted.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBased, true, true);
    });
    handler.Real().OnStartup();
    EXPECT_EQ(1, handler.IsPFKnownPage("PAGE1"));
    EXPECT_EQ(1, handler.IsPFKnownPage("PAGES", "PAGE1"));
    EXPECT_EQ(0, handler.IsPFKnownPage("PAGE2")) << "not page based";
    EXPECT_EQ(0, handler.IsPFKnownPage("RAW", "PAGE3")) << "no page formatting in use";
    EXPECT_EQ(0, handler.IsPFKnownPage("NOSUCH", "PAGE1"));

    // The index holds every record of a record set that uses page formatting, page based or
    // not, as the configuration stood at start-up.
    qz::QZString templateName;
    EXPECT_EQ(1, handler.GetTemplateForPFSPage("PAGE2", templateName));
    EXPECT_STREQ("FLAT", templateName.data());
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        node.RecordSets().GetByName("PAGES").Records().Add("LATER");
    });
    EXPECT_EQ(0, handler.GetTemplateForPFSPage("LATER", templateName));
    EXPECT_EQ(1, handler.IsPFKnownPage("LATER"));
}

}  // namespace
