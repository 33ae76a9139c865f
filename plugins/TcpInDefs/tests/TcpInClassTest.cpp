// The TCPI class as the kit's loader finds it in the built TcpInDefs.hcd beside this program.
#include "TcpInConfig.h"

#include <HcdKit/HcdClassicBases.h>
#include <HcdKit/HcdManager.h>

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLLogging.h>
#include <XmlConfigStore/PrivateProperty.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

const char* const kDefaultHandler =
    "03040000000000000037373737000000000A000000000000003C00000000000000";

class TcpInClassTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        btl::InitializeLoggingDir("", false, "", true, true);
        manager_ = CHcdManager::Instance();
    }
    static void TearDownTestSuite() {
        CHcdManager::DestroyInstance();
        btl::ShutdownLogging();
    }
    CHcdWrapper* Tcpi() const { return manager_->GetHcdWrapper("TCPI"); }

    // A bag holding `text` under `name` as the kit stores it: followed by its checksum.
    static CPrivateProperty Bag(std::initializer_list<std::pair<const char*, std::string>> items) {
        CPrivateProperty bag("Item");
        for (const auto& [name, text] : items) {
            std::string stored = text;
            if (!stored.empty()) btl::AppendChecksum(stored);
            bag.AddProperty(name);
            bag.SetValueToProperty(name, stored);
        }
        return bag;
    }
    static Lines List(const HcdSummaryList& list) { return Lines(list.begin(), list.end()); }

    static CHcdManager* manager_;
};

CHcdManager* TcpInClassTest::manager_ = nullptr;

TEST_F(TcpInClassTest, IdentityAndPageTypes) {
    btl::BTLPList<CHcdIdentity, btl::NotPersistent> classes;
    manager_->GetHandlerClassList(classes);
    ASSERT_EQ(classes.size(), 1u);
    const CHcdIdentity* identity = *classes.begin();
    EXPECT_STREQ(identity->GetClassNameA(), "TCPI");
    EXPECT_STREQ(identity->GetLongName(), "TCP Input");
    EXPECT_EQ(identity->GetHandlerType(), 0x41171);
    EXPECT_EQ(identity->GetExtendedFeatures(), 0);
    EXPECT_EQ(identity->GetNumFtolPorts(), 0u);

    ASSERT_NE(Tcpi(), nullptr);
    // No change checks: every change to a TCPI handler restarts it.
    EXPECT_EQ(manager_->GetHcdConfigChangesAction("TCPI"), nullptr);
    EXPECT_EQ(Tcpi()->GetUpgrading(), nullptr);
    ASSERT_NE(Tcpi()->GetDataPersistence(), nullptr);
    HcdDescriptionLines described;
    EXPECT_EQ(Tcpi()->GetDataPersistence()->GetRecordPersistDataDescription(described, 0, false,
                                                                            nullptr, 0),
              0u);
    EXPECT_THROW(Tcpi()->GetDataPersistence()->GetFieldPersistDataDescription(described, 1, false,
                                                                              nullptr, 0),
                 IHcdDataPersistence::CFormatException);

    PageTypeInfo* table = nullptr;
    ASSERT_EQ(Tcpi()->GetGeneric()->GetPageTypeInfo(table), 2);
    EXPECT_STREQ(table[0].name, "Small - 64x14 Page");
    EXPECT_EQ(table[0].rows, 64);  // width first
    EXPECT_EQ(table[0].columns, 14);
    EXPECT_STREQ(table[1].name, "Large - 80x25 Page");
    EXPECT_EQ(table[1].rows, 80);
    EXPECT_EQ(table[1].columns, 25);
    EXPECT_EQ(Tcpi()->GetGeneric()->GetHelpID(), 108);
    EXPECT_EQ(Tcpi()->GetValidation()->GetMaxFields(true, true), -1);
    std::string error;
    EXPECT_TRUE(
        Tcpi()->GetValidation()->IsFieldValid("ANY", false, true, error, Bag({}), "", nullptr));
}

TEST_F(TcpInClassTest, HandlerSummaries) {
    CTcpInHandlerConfig on;
    on.port = "8000";
    on.activityLogging = 1;
    on.maxActivityLogMB = 250;
    on.disconnectIfNoMessages = 1;
    on.inactivityTimeoutSec = 30;
    on.clearIfNoConnections = 1;
    const qz::QZString written = on.Write();
    const std::string onText(written.data(), written.length());
    struct Case {
        std::string stored;
        Lines lines;
    } cases[] = {
        {"", {{"Not", "Configured"}}},
        {kDefaultHandler,
         {{"TCP Port", "7777"},
          {"Activity Logging", "Disabled"},
          {"Maximum Activity Log", "10MB"},
          {"Connection Inactivity Timeout", "Disabled"},
          {"Clear if no connections?", "No"}}},
        {onText,
         {{"TCP Port", "8000"},
          {"Activity Logging", "Enabled"},
          {"Maximum Activity Log", "250MB"},
          {"Connection Inactivity Timeout", "30 seconds"},
          {"Clear if no connections?", "Yes"}}},
        // Version 1: the later items show their defaults.
        {"01040000000000000038303030",
         {{"TCP Port", "8000"},
          {"Activity Logging", "Disabled"},
          {"Maximum Activity Log", "10MB"},
          {"Connection Inactivity Timeout", "Disabled"},
          {"Clear if no connections?", "No"}}},
        // A text cut short shows as not configured.
        {"0304000000000000003737", {{"Not", "Configured"}}},
    };
    for (const Case& c : cases) {
        HcdSummaryList lines;
        EXPECT_TRUE(
            Tcpi()->GetSummary()->GetHandConfigSummary(Bag({{"BinaryConfig", c.stored}}), lines));
        EXPECT_EQ(List(lines), c.lines) << c.stored;
    }
}

TEST_F(TcpInClassTest, RecordSetSummaries) {
    CTcpInDynamicConfig chained;
    chained.timestampRules["BID"] = "TIME";
    chained.chainName = "CHAIN";
    CTcpInPageConfig padded;
    padded.rowPrefix = "LINE_";
    padded.padRowNumbers = 1;
    auto text = [](const qz::QZString& s) { return std::string(s.data(), s.length()); };
    const std::string noChain = text(CTcpInDynamicConfig().Write());
    struct Case {
        std::int32_t pageType;
        bool dynamic;
        std::string recordSet, page;
        Lines lines;
    } cases[] = {
        {-1, true, "", "", {{"Record Set", "Not configured"}}},
        {-1, true, text(chained.Write()), "", {{"Chain Name", " CHAIN"}}},
        {-1, true, noChain, "", {{"Chain Name", " "}}},
        // Dynamic records are asked about first, whatever the page type.
        {0, true, noChain, text(padded.Write()), {{"Chain Name", " "}}},
        {1, false, "", "", {{"Record Set", "Not configured"}}},
        {0,
         false,
         "",
         text(padded.Write()),
         {{"Field Prefix", " LINE_"}, {"Pad Row Numbers", "Yes"}}},
        {1,
         false,
         "",
         text(CTcpInPageConfig().Write()),
         {{"Field Prefix", " ROW_"}, {"Pad Row Numbers", "No"}}},
        // A static record set has no summary of this class.
        {-1, false, text(chained.Write()), "", {}},
    };
    for (const Case& c : cases) {
        HcdSummaryList lines{{"stale", "line"}};
        Tcpi()->GetSummary()->GetRecordSetConfigSummary(
            Bag({{"RecsetBinaryConfig", c.recordSet}, {"PageBinaryConfig", c.page}}), lines,
            c.pageType, c.dynamic, false);
        EXPECT_EQ(List(lines), c.lines) << c.pageType << " " << c.dynamic << " " << c.recordSet;
    }
}

TEST_F(TcpInClassTest, RowRecordsOfPageTypes) {
    auto* definition = dynamic_cast<IHCDClassicStatic*>(Tcpi());
    ASSERT_NE(definition, nullptr);
    CTcpInPageConfig padded;
    padded.padRowNumbers = 1;
    struct Case {
        int pageType;
        qz::QZString page;
        std::size_t count;
        const char* first;
        const char* last;
        std::int32_t length;
    } cases[] = {
        {1, padded.Write(), 25, "ROW_01", "ROW_25", 80},
        {0, CTcpInPageConfig().Write(), 14, "ROW_1", "ROW_14", 64},
        {0, qz::QZString(), 14, "1", "14", 64},  // unconfigured: no prefix, no padding
        {2, padded.Write(), 0, "", "", 0},
        {-1, padded.Write(), 0, "", "", 0},
    };
    for (const Case& c : cases) {
        std::list<PageTypeRecord> rows;
        definition->PageTypeRecords(c.pageType, c.page, rows);
        ASSERT_EQ(rows.size(), c.count) << c.pageType;
        if (rows.empty()) continue;
        EXPECT_EQ(rows.front().name, c.first);
        EXPECT_EQ(rows.back().name, c.last);
        std::int32_t row = 0;
        for (const PageTypeRecord& record : rows) {
            EXPECT_EQ(record.row, row++);
            EXPECT_EQ(record.column, 0);
            EXPECT_EQ(record.length, c.length);
            EXPECT_EQ(record.extra, 0);
            EXPECT_EQ(record.text, "");
        }
    }
}

TEST_F(TcpInClassTest, NoPagesInThisBuild) {
    CPropertyPage* page = nullptr;
    CPrivateProperty handler = Bag({{"BinaryConfig", kDefaultHandler}});
    EXPECT_FALSE(Tcpi()->GetPropPage()->GetHandConfigPropPage(page, handler));
    EXPECT_EQ(page, nullptr);
    EXPECT_FALSE(
        Tcpi()->GetPropPage()->GetTmplConfigPropPage(page, 0, Bag({}), false, false, nullptr));
    EXPECT_EQ(page, nullptr);
}

}  // namespace
