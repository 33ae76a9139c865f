// The handler notifier on live models: schema changes of dynamic records reach each interested
// handler in one transaction per handler when the data transaction ends, in the order the
// handlers were first touched; what the refresh exclusions, the transaction type, array
// properties and renames leave out.

#include "HandlerNotifier.h"

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvldata::CDataXactInfo;
using nvlhand::impl::CHandlerNotifier;

struct RecordingSink : nvlhand::impl::IHandlerNotifierSink {
    void SendHandlerXact_(std::int32_t id, CDataXactInfo::EXactType type,
                          const nvldata::CDataXact& xact) override {
        sent.push_back(std::to_string(id) + " " + nvldata::GetXactTypeName(type) + " " +
                       nvldata::GetXactTraceText(xact));
    }
    void TryHandlerPull_() override { ++pulls; }
    void PushHandlerXact_(std::int32_t id, CDataXactInfo::EXactType type,
                          const nvldata::CDataXact& xact) override {
        SendHandlerXact_(id, type, xact);
    }
    std::vector<std::string> sent;
    int pulls = 0;
};

struct Model {
    nvlcfg::CConfig config;
    nvldata::CData data{true};
    RecordingSink sink;
    nvldata::CHandler& handler = data.Handlers().Add("In");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    nvldata::CRecordSet& dynamic = handler.RecordSets().Add("Dyn");
    nvldata::CRecordSet& fixed = handler.RecordSets().Add("Fixed");
    std::unique_ptr<CHandlerNotifier> notifier;

    Model() {
        nvldata::CScopedDataXact scope(data, CDataXactInfo::type_InitialConfig);
        const std::vector<std::int32_t> ids = {3, 2};
        for (nvldata::CRecordSet* rs : {&dynamic, &fixed}) {
            rs->Properties().SetPropertyArray(nvldata::CRecordSet::prop_InterestedHandlers,
                                              ids.data(), ids.size(), true);
        }
        dynamic.Properties().SetPropertyLong(nvldata::CRecordSet::prop_RecordSetId, 11, true);
        dynamic.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        fixed.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, false, true);
        dynamic.FieldDefs().Add("BID");
        notifier = std::make_unique<CHandlerNotifier>(sink, config, data, "In");
    }
};

TEST(HandlerNotifier, DynamicRecordChangesGoToEachInterestedHandlerAtTheEnd) {
    Model m;
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_DataUpdate);
        m.dynamic.Records().Add("R1");
        m.fixed.Records().Add("S1");  // static records travel with the configuration
        EXPECT_TRUE(m.sink.sent.empty());
    }
    ASSERT_EQ(m.sink.sent.size(), 2u);
    // Both handlers get the same addition, by record set ID, in the order the set lists them.
    EXPECT_EQ(m.sink.sent[0].substr(0, 18), "2 type_DataUpdate ");
    EXPECT_EQ(m.sink.sent[1].substr(0, 18), "3 type_DataUpdate ");
    for (const std::string& sent : m.sink.sent) {
        EXPECT_NE(sent.find("<Edit Handler In>"), std::string::npos) << sent;
        EXPECT_NE(sent.find("<Edit RecordSet 11>"), std::string::npos) << sent;
        EXPECT_NE(sent.find("<Add Record R1>"), std::string::npos) << sent;
        EXPECT_EQ(sent.find("S1"), std::string::npos) << sent;
    }
    EXPECT_EQ(m.sink.pulls, 1);

    m.sink.sent.clear();
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_DataUpdate);
        m.dynamic.Records().Remove("R1");
    }
    ASSERT_EQ(m.sink.sent.size(), 2u);
    EXPECT_NE(m.sink.sent[0].find("Remove Record \"R1\""), std::string::npos) << m.sink.sent[0];
}

TEST(HandlerNotifier, WhatIsLeftOut) {
    Model m;
    {
        // The configuration's own transactions (initial image) send nothing.
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_InitialConfig);
        m.dynamic.Records().Add("R0");
    }
    EXPECT_TRUE(m.sink.sent.empty());

    // A handler being refreshed for the record set gets no increments of it; the other does.
    nvlcfg::CImageNotificationList refreshing;
    refreshing.push_back(nvlcfg::CImageNotification("Dyn", 3));
    m.notifier->SetRefreshExclusions(&refreshing);
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_ConfigChange);
        m.dynamic.Records().Add("R1");
    }
    m.notifier->ClearRefreshExclusions();
    ASSERT_EQ(m.sink.sent.size(), 1u);
    EXPECT_EQ(m.sink.sent[0].substr(0, 20), "2 type_ConfigChange ");

    // Array properties (the interested-handler lists) do not travel; the interest cache follows.
    m.sink.sent.clear();
    EXPECT_FALSE(m.notifier->IsInterested(7));
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_DataUpdate);
        const std::vector<std::int32_t> seven = {7};
        m.dynamic.Records().GetByName("R1").Properties().SetPropertyArray(
            nvldata::CRecord::prop_InterestedHandlers, seven.data(), 1, true);
        m.fixed.Properties().SetPropertyArray(nvldata::CRecordSet::prop_InterestedHandlers,
                                              seven.data(), 1, true);
    }
    EXPECT_TRUE(m.sink.sent.empty());
    EXPECT_TRUE(m.notifier->IsInterested(7));

    // A rename cannot be repeated to peers: it is reported and nothing is sent.
    plexaro::testing::LogCapture log;
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_DataUpdate);
        m.dynamic.Records().Rename("R1", "R2");
    }
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "LOGIC ERROR: OnRecordRename called in handler"), 1);
    EXPECT_TRUE(m.sink.sent.empty());
}

TEST(HandlerNotifier, AnImageWaitsUntilTheInterestedHandlersAreKnown) {
    nvlcfg::CConfig config;
    nvldata::CData data{true};
    RecordingSink sink;
    plexaro::testing::LogCapture log;
    CHandlerNotifier notifier(sink, config, data, "In");
    bool known = true;
    // This handler is not in the data model yet: the build fails twice and says so.
    EXPECT_FALSE(notifier.IsInterestedForImage(2, known));
    EXPECT_FALSE(known);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Failed to build interested handlers cache"), 2);
    nvldata::CHandler& handler = data.Handlers().Add("In");
    handler.AllocateLayer("Outgoing Data");
    {
        nvldata::CScopedDataXact scope(data, CDataXactInfo::type_InitialConfig);
        const std::vector<std::int32_t> two = {2};
        handler.RecordSets().Add("A").Properties().SetPropertyArray(
            nvldata::CRecordSet::prop_InterestedHandlers, two.data(), 1, true);
    }
    EXPECT_TRUE(notifier.IsInterestedForImage(2, known));
    EXPECT_TRUE(known);
    EXPECT_FALSE(notifier.IsInterestedForImage(3, known));
    EXPECT_TRUE(known);
}

TEST(HandlerNotifier, AMovedPageFieldResendsItsNewRowToEachInterestedHandler) {
    Model m;
    std::string row1, row2;
    nvlconst::BuildHandlerPageRowFieldName(1, row1);
    nvlconst::BuildHandlerPageRowFieldName(2, row2);
    nvldata::CRecordSet& page = m.handler.RecordSets().Add("Page");
    {
        nvldata::CScopedDataXact scope(m.data, CDataXactInfo::type_InitialConfig);
        page.Properties().SetPropertyLong(nvldata::CRecordSet::prop_RecordSetId, 12, true);
        page.FieldDefs().Add(row1);
        const std::vector<std::int32_t> two = {2}, three = {3};
        nvldata::CFieldDef& second = page.FieldDefs().Add(row2);
        second.Properties().SetPropertyArray(nvldata::CFieldDef::prop_InterestedHandlers,
                                             two.data(), 1, true);
        for (const char* name : {"P1", "P2"}) {
            nvldata::CRecord& record = page.Records().Add(name);
            record.Properties().SetPropertyArray(
                nvldata::CRecord::prop_InterestedHandlers,
                std::string(name) == "P1" ? two.data() : three.data(), 1, true);
            record.GetField(row2).SetValueASCIIString(0, std::string("row2 of ") + name);
        }
    }
    // The configuration moves a field of the page-based record set to row 2.
    nvlcfg::CHandler& config = m.config.Handlers().Add("In");
    nvlcfg::CRecordSet& pageConfig = config.RecordSets().Add("Page");
    pageConfig.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBased, true, true);
    nvlcfg::CField& field = pageConfig.Fields().Add("WIN");
    m.notifier->FinishConfigXact();  // the record set was added before this transaction
    field.Properties().SetPropertyLong(nvlcfg::CField::Row, 2, true);
    m.sink.sent.clear();
    m.notifier->SendPageFieldResyncs();
    ASSERT_EQ(m.sink.sent.size(), 1u);
    const std::string& sent = m.sink.sent[0];
    EXPECT_EQ(sent.substr(0, 18), "2 type_DataResync ") << sent;
    EXPECT_NE(sent.find("<Edit RecordSet 12>"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"row2 of P1\""), std::string::npos) << sent;
    EXPECT_EQ(sent.find("P2"), std::string::npos) << sent;  // handler 2 does not get that record
    m.sink.sent.clear();
    m.notifier->SendPageFieldResyncs();  // sent once
    EXPECT_TRUE(m.sink.sent.empty());
}

}  // namespace
