// Chains on a live data model: link records are requested, followed and sampled; a chain snaps
// after identical samples and is applied to its record set; status items show it.

#include <HandlerFrame/ChainInfo.h>
#include <HandlerFrame/ChainSubscriber.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include "ChainTestModel.h"

namespace {

using nvlhand::CChainInfo;
using nvlhand::impl::CChainSubscriber;
using plexaro::testing::LogCapture;
using Strings = std::list<std::string>;

constexpr std::int64_t T0 = 1'700'000'000;

TEST(ChainInfoTest, StatusFollowsTheWorstFlag) {
    CChainInfo info;
    EXPECT_TRUE(info.IsNew());
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eCleared);
    info.SetError(CChainInfo::eBadNextLR, true);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eWarning);
    info.SetError(CChainInfo::eCircularReference, true);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eError);
    EXPECT_TRUE(info.IsStatusUpdate());
    info.SaveCurrentStatus();
    EXPECT_FALSE(info.IsStatusUpdate());
    info.SetError(CChainInfo::eCircularReference, false);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eWarning);
    info.SetError(CChainInfo::eBadNextLR, false);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eOK);
    info.SetError(CChainInfo::eErrorKind4, true);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eWarning);
    info.UpdateCStatusIfGreater(CChainInfo::eOK);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eWarning);
    info.UpdateCStatusIfGreater(CChainInfo::eError);
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eError);
    info.ClearError();
    EXPECT_EQ(info.GetCStatus(), CChainInfo::eCleared);
    EXPECT_FALSE(info.IsStatusUpdate());
    EXPECT_FALSE(info.IsBadNextLR() || info.IsCircularReference() || info.IsOtherError());
}

struct ChainFixture : ::testing::Test {
    LogCapture log;
    chaintest::Host host;
    nvlhand::IChainCustomiser customiser;
    nvldata::CRecordSet& rs = host.AddRecordSet("RS", 200);
    nvlhand::ChainConfig config;
    std::unique_ptr<CChainSubscriber> subscriber;

    ChainFixture() {
        config.chainName = "0#CHAIN";
        host.chainConfig = [this](nvldata::CRecordSet&, nvlhand::ChainConfig& c) { c = config; };
        subscriber = std::make_unique<CChainSubscriber>(host);
    }
    ~ChainFixture() override { subscriber.reset(); }

    std::string Status(std::uint64_t id) const {
        CChainInfo* info = subscriber->GetStatusPageManager().GetChainInfo(*links());
        nvlstatus::CStatusDataItem* item = host.status.GetStatusDataItem(info->GetIdRecSet());
        if (item == nullptr) return "<no host>";
        nvlstatus::CStatusDataItem* sub = item->GetSubItem(id, true);
        if (sub == nullptr) return "<none>";
        switch (sub->GetDataType()) {
            case nvlstatus::CNVLStatusVariant::type_String: {
                std::string s;
                sub->GetData(s);
                return s;
            }
            case nvlstatus::CNVLStatusVariant::type_Int: {
                std::int32_t v = 0;
                sub->GetData(v);
                return std::to_string(v);
            }
            case nvlstatus::CNVLStatusVariant::type_ULong: {
                std::uint32_t v = 0;
                sub->GetData(v);
                return std::to_string(v);
            }
            case nvlstatus::CNVLStatusVariant::type_Time: {
                std::int64_t v = 0;
                sub->GetData(v);
                return std::to_string(v);
            }
            default:
                return "<type " + std::to_string(sub->GetDataType()) + ">";
        }
    }
    nvldata::CRecordSet* links() const { return subscriber->GetLinkRecordSet(rs); }
    CChainInfo& info() const { return *subscriber->GetStatusPageManager().GetChainInfo(*links()); }
};

TEST_F(ChainFixture, LinksAreFollowedAndTheChainSnapsAfterIdenticalSamples) {
    nvldata::CRecordSet& linkSet = subscriber->OpenChain(customiser, rs);
    EXPECT_EQ(linkSet.GetName(), "Chain:RS");
    EXPECT_EQ(linkSet.GetFieldDefCount(), 15u);
    EXPECT_EQ(host.finalised, 1);
    EXPECT_EQ(Status(info().GetIdChainName()), "0#CHAIN");
    EXPECT_EQ(Status(info().GetIdStatus()), "0");

    subscriber->Tick(T0);  // requests the first link
    EXPECT_EQ(host.Names(linkSet), Strings({"0#CHAIN"}));
    host.WriteLink(linkSet, "0#CHAIN", {"A", "B", "  "}, "1#CHAIN");
    EXPECT_EQ(host.Names(linkSet), Strings({"0#CHAIN", "1#CHAIN"}));
    host.WriteLink(linkSet, "1#CHAIN", {"C"}, "");

    subscriber->Tick(T0 + 11);  // first sample
    subscriber->Tick(T0 + 22);  // second
    EXPECT_TRUE(host.Names(rs).empty());
    subscriber->Tick(T0 + 33);  // third: snapped
    EXPECT_EQ(host.Names(rs), Strings({"A", "B", "C"}));
    EXPECT_EQ(rs.Records().GetByName("C").GetField("DYN_REC_INDEX").GetValue(1).IsNull(), true);
    EXPECT_EQ(Status(info().GetIdNumberOfRecs()), "3");
    EXPECT_EQ(Status(info().GetIdAddCount()), "3");
    EXPECT_EQ(Status(info().GetIdStatus()), "1");

    // A changed chain restarts the count.
    host.WriteLink(linkSet, "1#CHAIN", {"D"}, "");
    subscriber->Tick(T0 + 44);
    subscriber->Tick(T0 + 55);
    EXPECT_EQ(host.Names(rs), Strings({"A", "B", "C"}));
    subscriber->Tick(T0 + 66);
    EXPECT_EQ(host.Names(rs), Strings({"A", "B", "D"}));
    EXPECT_EQ(Status(info().GetIdDroppedCount()), "1");

    // New numbering snaps the same chain again at the next matching sample, without a walk.
    config.populateDynRecIndex = true;
    subscriber->OpenChain(customiser, rs);
    subscriber->Tick(T0 + 67);
    EXPECT_EQ(rs.Records().GetByName("D").GetField("DYN_REC_INDEX").GetValue(1).GetRawString(),
              "3");
    EXPECT_EQ(host.Names(linkSet), Strings({"0#CHAIN", "1#CHAIN"}));

    // A changed next link drops the old one and its followers and requests the new one.
    host.WriteLink(linkSet, "0#CHAIN", {"A", "B"}, "2#CHAIN");
    EXPECT_EQ(host.Names(linkSet), Strings({"0#CHAIN", "2#CHAIN"}));
    host.WriteLink(linkSet, "2#CHAIN", {"E"}, "");
    subscriber->Tick(T0 + 78);
    subscriber->Tick(T0 + 89);
    subscriber->Tick(T0 + 100);
    EXPECT_EQ(host.Names(rs), Strings({"A", "B", "E"}));

    subscriber->CloseChain(rs);
    EXPECT_EQ(host.handler.RecordSets().FindByName("Chain:RS"), nullptr);
}

TEST_F(ChainFixture, CircularChainStopsTheWalkAndShowsAnError) {
    config.samplesNeeded = 1;
    nvldata::CRecordSet& linkSet = subscriber->OpenChain(customiser, rs);
    subscriber->Tick(T0);
    host.WriteLink(linkSet, "0#CHAIN", {"A"}, "1#CHAIN");
    host.WriteLink(linkSet, "1#CHAIN", {"B"}, "0#CHAIN");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Detected circular reference to [0#CHAIN] in the chain link [1#CHAIN]"),
              1);
    subscriber->Tick(T0 + 11);
    EXPECT_EQ(host.Names(rs), Strings({"A", "B"}));
    EXPECT_EQ(info().GetCStatus(), CChainInfo::eError);
    EXPECT_EQ(Status(info().GetIdStatus()), "3");
}

TEST_F(ChainFixture, MissingLinkIsWarnedSnapsEmptyAndIsRebuilt) {
    config.samplesNeeded = 2;
    nvldata::CRecordSet& linkSet = subscriber->OpenChain(customiser, rs);
    subscriber->Tick(T0);
    subscriber->Tick(T0 + 11);
    subscriber->Tick(T0 + 22);  // two empty samples: snapped empty
    EXPECT_TRUE(info().IsBadNextLR());
    EXPECT_EQ(Status(info().GetIdStatus()), "2");
    subscriber->Tick(T0 + 31);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN, "Failed to retrieve chain link [0#CHAIN], retrying."),
              1);
    // After 300 s without names the chain is dropped and requested again.
    host.data.XactBegin(nvldata::CDataXactInfo::type_DataUpdate, nullptr, 0);
    host.data.XactEnd();
    subscriber->Tick(T0 + 302);
    EXPECT_EQ(host.Names(linkSet), Strings({"0#CHAIN"}));
    host.WriteLink(linkSet, "0#CHAIN", {"X"}, "");
    subscriber->Tick(T0 + 313);
    subscriber->Tick(T0 + 324);
    EXPECT_EQ(host.Names(rs), Strings({"X"}));
    EXPECT_FALSE(info().IsBadNextLR());
}

TEST_F(ChainFixture, RefreshWithoutChainOnlyLogs) {
    subscriber->RefreshChain(rs);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "LOGIC ERROR: Failed to refresh chain for record set [RS] - no chain open"),
              1);
    EXPECT_EQ(host.handler.RecordSets().FindByName("Chain:RS"), nullptr);
}

TEST_F(ChainFixture, StatusPageIsBuiltOnceAndReset) {
    subscriber->OpenChain(customiser, rs);
    const std::uint64_t nameId = info().GetIdChainName();
    EXPECT_NE(nameId, CChainInfo::c_idNone);
    info().SetNRecords(7);
    subscriber->GetStatusPageManager().DisplayChainRecCount(*links());
    EXPECT_EQ(Status(info().GetIdNumberOfRecs()), "7");
    subscriber->GetStatusPageManager().CreateChainStatusPage(rs, "0#CHAIN", *links());
    EXPECT_EQ(info().GetIdChainName(), nameId);
    EXPECT_EQ(Status(info().GetIdNumberOfRecs()), "0");

    // A record set without a status item gets no page.
    nvldata::CRecordSet& bare = host.AddRecordSet("Bare");
    subscriber->GetStatusPageManager().CreateChainStatusPage(bare, "X", bare);
    EXPECT_FALSE(subscriber->GetStatusPageManager().HasChainInfo(bare));
}

}  // namespace
