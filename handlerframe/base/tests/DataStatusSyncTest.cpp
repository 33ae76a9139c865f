// The status items that follow the handler's node of the data model: one per record set and
// record of this handler only, with the handler choosing their control IDs, and gone with
// their record set.

#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataStatusSync.h"

namespace {

using nvlstatus::CStatusDataItem;

class CTestHandler : public nvlhand::CHandlerBase {
public:
    CTestHandler() : CHandlerBase(7, "H", 2) {}
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
    void OnSetRecordSetControlID(CStatusDataItem& item,
                                 const nvldata::CRecordSet& recordSet) override {
        item.SetControlId(301);
        recordSets.push_back(recordSet.GetName());
    }
    void OnSetRecordControlID(CStatusDataItem& item, const nvldata::CRecordSet&,
                              const nvldata::CRecord& record) override {
        item.SetControlId(303);
        records.push_back(record.GetName());
    }
    void OnStatusRecordSetRemove(const nvldata::CRecordSet& recordSet,
                                 CStatusDataItem&) override {
        removed.push_back(recordSet.GetName());
    }
    std::vector<std::string> removed;
    std::vector<std::string> recordSets;
    std::vector<std::string> records;
};

std::vector<CStatusDataItem*> RecordSetItems(const CStatusDataItem& root) {
    std::vector<CStatusDataItem*> found;
    for (auto it = root.GetSubItemBegin(); it != root.GetSubItemEnd(); ++it) {
        if (it->second->GetStatusItemType() == nvlstatus::RecordSet) found.push_back(it->second);
    }
    return found;
}

TEST(DataStatusSync, ItemsFollowTheOwnRecordSetsAndRecords) {
    plexaro::testing::TempInstallation installation;
    CTestHandler handler;
    nvlhand::CHandlerStatusManager status;
    status.InitialiseHandlerItem(7, 1, 0, true);
    nvlhand::impl::CDataStatusSync sync(handler.GetDataModel(), status, handler, "H");
    {
        nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                       nvldata::CDataXactInfo::type_InitialConfig);
        nvlcfg::CRecordSet& prices =
            handler.GetConfigModel().Handlers().Add("H").RecordSets().Add("Prices");
        prices.Records().Add("EUR");
        handler.GetConfigModel().Handlers().Add("Other").RecordSets().Add("Theirs");
    }
    CStatusDataItem* root = status.GetStatusRoot();
    const auto items = RecordSetItems(*root);
    ASSERT_EQ(1u, items.size());
    CStatusDataItem& setItem = *items[0];
    nvldata::CRecordSet& prices = handler.GetHandler()->RecordSets().GetByName("Prices");
    EXPECT_EQ(static_cast<std::int32_t>(setItem.GetIndex()),
              prices.Properties().GetPropertyLong(nvldata::CRecordSet::prop_StatusId));
    EXPECT_EQ(301, setItem.GetControlID());
    ASSERT_NE(nullptr, setItem.GetSubItem(std::uint64_t{10}));
    ASSERT_NE(nullptr, setItem.GetSubItem(std::uint64_t{101}));
    ASSERT_NE(nullptr, setItem.GetSubItem(std::uint64_t{128}));
    EXPECT_EQ(101, setItem.GetSubItem(std::uint64_t{128})->GetControlID());
    EXPECT_EQ(std::vector<std::string>{"EUR"}, handler.records);

    nvldata::CRecord* eur = prices.Records().FindByName("EUR");
    ASSERT_NE(nullptr, eur);
    CStatusDataItem* recordItem = sync.RecordItem(prices, *eur);
    ASSERT_NE(nullptr, recordItem);
    EXPECT_EQ(nvlstatus::Record, recordItem->GetStatusItemType());
    EXPECT_EQ(303, recordItem->GetControlID());

    // A second pass over what exists creates nothing new.
    sync.CreateItems(*handler.GetHandler());
    EXPECT_EQ(1u, RecordSetItems(*root).size());
    EXPECT_EQ(std::vector<std::string>{"EUR"}, handler.records);

    {
        nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                       nvldata::CDataXactInfo::type_Unknown);
        handler.GetConfigModel().Handlers().GetByName("H").RecordSets().Remove("Prices");
    }
    EXPECT_TRUE(RecordSetItems(*root).empty());
    EXPECT_EQ(std::vector<std::string>{"Prices"}, handler.removed);
}

}  // namespace
