// The data side of the data fault-tolerance manager on its own: which schema changes the active
// side records and sends at a transaction's end, how tracked values go out one record per call,
// and which images a backup that tracks the schema always asks for.

#include <HandlerFrame/FtolHost.h>
#include <HandlerFrame/OvrelFtolData.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvldata::CDataXactInfo;

struct Host : ovrel::IFtolHost, ovrel::IOvrelFtolDataSink {
    explicit Host(bool active) : active(active) {
        handler = &data.Handlers().Add("IH");
        handler->Properties().SetPropertyLong(nvldata::CHandler::prop_LayerCount, 2, true);
        auto& rs = handler->RecordSets().Add("RS");
        auto& dyn = handler->RecordSets().Add("DYN");
        dyn.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        for (auto* set : {&rs, &dyn}) set->FieldDefs().Add("BID");
        rs.Records().Add("R1");
        rs.Records().Add("R2");
    }
    nvldata::CRecordSet& Set(const char* name) { return handler->RecordSets().GetByName(name); }

    bool IsHandlerActivated() const override { return active; }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetHandler() override { return handler; }
    btl::BTLEventManager& GetEvtMgr() override { throw std::logic_error("no event loop"); }
    bool GetFtolPipeAddress(btl::BTLIpcAddress&, bool&, std::size_t) const override {
        return false;
    }
    std::vector<std::string> GetFtolPartnerAddresses() const override { return {}; }
    void FlushPersistentData(const nvldata::CRecordSet&) override {}
    std::uint64_t GetInputLayer() const override { return 1; }

    void SendDataXact(std::int32_t type, nvldata::CDataXact& xact) override {
        std::string text;
        nvldata::ApplyToProto proto(text);
        xact.Apply(&proto, false);
        sent.push_back(std::to_string(type) + " " + text);
    }
    void RequestImage(const std::string& recordSet, const std::string& record) override {
        requests.push_back(recordSet + "/" + record);
    }
    void OnXactComplete() override { ++completed; }

    bool active;
    nvldata::CData data{true};
    nvldata::CHandler* handler = nullptr;
    std::vector<std::string> sent;
    std::vector<std::string> requests;
    int completed = 0;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(OvrelFtolData, TheActiveSideSendsSchemaChangesOfDynamicRecordSetsAtTheEnd) {
    plexaro::testing::LogCapture log;
    Host host(true);
    ovrel::COvrelFtolData ftol(host, host, false);
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_DataUpdate);
        host.Set("RS").Records().Add("R3");  // static record set: not recorded
    }
    EXPECT_EQ(0, host.completed) << "nothing is heard before tracking starts";
    ftol.StartTracking();
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_DataUpdate);
        auto& record = host.Set("DYN").Records().Add("D1");
        record.Properties().SetPropertyBool(nvldata::CRecord::prop_Reserved4, true, true);
        record.Properties().SetPropertyLong(nvldata::CRecord::prop_StatusId, 7, true);
        host.Set("RS").Records().GetByName("R1").GetField(0).SetValue(1, nvldata::CValue(5));
    }
    ASSERT_EQ(1u, host.sent.size());
    const std::string& schema = host.sent[0];
    EXPECT_EQ('5', schema[0]) << schema;
    EXPECT_TRUE(Has(schema, "<Add Record D1>")) << schema;
    EXPECT_TRUE(Has(schema, "pid 4 = true")) << schema;
    EXPECT_FALSE(Has(schema, "pid 2 ")) << "the status item is the handler's own: " << schema;
    EXPECT_FALSE(Has(schema, "R1")) << "values follow by the trackers: " << schema;
    EXPECT_EQ(1, host.completed);

    // The value goes out by itself, once, with its current value.
    host.sent.clear();
    EXPECT_TRUE(ftol.SendNextUpdate());
    ASSERT_EQ(1u, host.sent.size());
    EXPECT_TRUE(Has(host.sent[0], "R1")) << host.sent[0];
    EXPECT_FALSE(ftol.SendNextUpdate());

    // A transaction that only changes values sends no schema message; an initial configuration
    // sends nothing at its end.
    host.sent.clear();
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_DataUpdate);
        host.Set("RS").Records().GetByName("R2").GetField(0).SetValue(1, nvldata::CValue(6));
    }
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_InitialConfig);
        host.Set("DYN").Records().Add("D2");
    }
    EXPECT_TRUE(host.sent.empty()) << host.sent.front();
    EXPECT_EQ(3, host.completed);
}

TEST(OvrelFtolData, ABackupTrackingTheSchemaAsksForImagesOfWhatAppears) {
    plexaro::testing::LogCapture log;
    Host host(false);
    ovrel::COvrelFtolData ftol(host, host, true);
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_ConfigChange);
        host.Set("RS").Records().Add("R3");
        host.Set("DYN").Records().Add("D1");  // dynamic records come with the data
    }
    EXPECT_EQ((std::vector<std::string>{"RS/R3"}), host.requests);
    host.requests.clear();
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_ConfigChange);
        host.Set("RS").FieldDefs().Add("ASK");
    }
    EXPECT_EQ(3u, host.requests.size());
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(0, host.completed);
}

TEST(OvrelFtolData, APartnerTransactionThatFailsStaysAppliedUpToTheFault) {
    plexaro::testing::LogCapture log;
    Host host(false);
    ovrel::COvrelFtolData ftol(host, host, false);
    nvldata::CDataXact xact;
    const nvldata::CValue seven(7);
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "IH");
    xact.BeginEdit(nvldata::CDataXact::ent_RecordSet, "RS");
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "R1");
    xact.UpdateField(0, 1, seven);
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "MISSING");
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    xact.EndEdit(nvldata::CDataXact::ent_Handler);
    ftol.ApplyPartnerData(CDataXactInfo::type_DataUpdate, xact);
    EXPECT_EQ(7, host.Set("RS").Records().GetByName("R1").GetField(0).GetValue(1).GetLong());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Failed to apply data update from fault tolerant partner - "
                           "[CNotFoundException: MISSING]."));
    EXPECT_FALSE(host.data.IsXactInProgress());
}

}  // namespace
