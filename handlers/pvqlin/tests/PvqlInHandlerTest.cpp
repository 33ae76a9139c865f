// The spreadsheet input handler object in this process: its value filter and its settings.

#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include <set>

#include "PvqlInHandler.h"
#include "Tc2iHandlerFixture.h"

using namespace tc2itest;
using namespace tcpitest;

namespace {

class TestPvqlIn : public CPvqlIn {
public:
    using CPvqlIn::OnStartup;
    using CPvqlIn::ReadSettings;
};

using PvqlInTest = HandlerFixture<TestPvqlIn>;

// A spreadsheet handler settings string, version 4.
std::string PvqlSettings(int port, int ignoreEmpty, int hashMode) {
    return B(4) + I(ignoreEmpty) + I(hashMode) + Filter({}) + I(0) + S(std::to_string(port)) +
           I(0) + I(100) + I(0);
}

TEST_F(PvqlInTest, EmptySettingsGiveTheDefaults) {
    const STc2iSettings settings = handler_->ReadSettings("");
    EXPECT_EQ(settings.port, "7789");
    EXPECT_TRUE(settings.validClients.empty());
    EXPECT_EQ(settings.overLengthValidation, 1);
    EXPECT_FALSE(handler_->IsIgnoredFieldValue("#N/A"));
    EXPECT_FALSE(handler_->IsClearingFieldValue("#N/A"));
}

TEST_F(PvqlInTest, HashValuesAreKeptStoredOrClearedByMode) {
    struct Row {
        int ignoreEmpty;
        int mode;
        const char* value;
        const char* expected;
    };
    const Row rows[] = {
        {0, 0, "#REF!", "#REF!"}, {0, 1, "#REF!", "1.5"}, {0, 2, "#REF!", ""},
        {1, 0, "", "1.5"},      {0, 0, "", ""},       {0, 1, "2", "2"},
    };
    Start(PvqlSettings(plexaro::testing::FreeTcpPort(), 0, 0));
    auto c = Ready();
    uint32_t id = 10;
    for (const auto& row : rows) {
        handler_->SetValueFilter(row.ignoreEmpty != 0, row.mode);
        id += 2;
        ASSERT_EQ(Exchange(*c, Command('F', id - 1, Body("|PRICES/ABC^BID=1.5$"))), Ack(id - 1, false));
        ASSERT_EQ(Exchange(*c, Command('F', id, Body(std::string("|PRICES/ABC^BID=") + row.value + "$"))),
                  Ack(id, false));
        EXPECT_EQ(Value("PRICES", "ABC", "BID"), row.expected)
            << "mode " << row.mode << " value " << row.value;
    }
    // An over-length '#' value is refused before it is ignored.
    handler_->SetValueFilter(false, 1);
    const std::string reason = "Overlength update [#VALUE!] for field [ASK] in record set [PRICES] rejected.";
    EXPECT_EQ(Exchange(*c, Command('F', 99, Body("|PRICES/ABC^ASK=#VALUE!$")), 13 + reason.size()),
              Nak(99, reason, false));
}

TEST_F(PvqlInTest, TheSettingsSetTheValueFilter) {
    Start(PvqlSettings(plexaro::testing::FreeTcpPort(), 1, 2));
    EXPECT_TRUE(handler_->IsIgnoredFieldValue(""));
    EXPECT_TRUE(handler_->IsClearingFieldValue("#DIV/0!"));
    EXPECT_FALSE(handler_->IsClearingFieldValue("1"));
}

}  // namespace

namespace {

// The spreadsheet handler's connection items sit under a status page of its own kind.
TEST_F(PvqlInTest, ConnectionItemsSitUnderTheSpreadsheetStatusPage) {
    handler_->GetHandlerStatusManager().InitialiseHandlerItem(7, 1, 0, false);
    Start(PvqlSettings(plexaro::testing::FreeTcpPort(), 0, 0));
    nvlstatus::CStatusDataItem* root = handler_->GetHandlerStatusManager().GetStatusRoot();
    const nvlstatus::CStatusDataItem* page = nullptr;
    for (auto it = root->GetSubItemBegin(); it != root->GetSubItemEnd(); ++it) {
        if (it->second->IsGroup() && it->second->GetMetadataID() == 201) page = it->second;
    }
    ASSERT_NE(page, nullptr);
    std::set<const nvlstatus::CStatusDataItem*> members;
    for (auto it = page->GetSubItemBegin(); it != page->GetSubItemEnd(); ++it) {
        members.insert(it->second);
    }
    const std::set<const nvlstatus::CStatusDataItem*> items = {
        root->GetSubItem(handler_->GetPortItemId(), true),
        root->GetSubItem(handler_->GetConnectedClientsItemId(), true),
        root->GetSubItem(handler_->GetTracingItemId(), true)};
    EXPECT_EQ(members, items);
    EXPECT_EQ(items.count(nullptr), 0u);
}

}  // namespace
