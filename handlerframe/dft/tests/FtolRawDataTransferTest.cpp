// The raw data transfer of a handler: one per handler, and the raw layer that its data
// fault-tolerance side carries beside the input layer in images and tracked changes.

#include <HandlerFrame/FtolHost.h>
#include <HandlerFrame/FtolManager.h>
#include <HandlerFrame/FtolRawDataTransfer.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/OvrelFtolData.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nvldata::CDataXactInfo;

class CRawHandler : public nvlhand::CHandlerBase, public nvlhand::IFtolRawDataTransferSendSink {
public:
    CRawHandler() : CHandlerBase(7, "H", 1) {}
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
    nvldata::CRecord* GetDataRecord(const std::string&) override { return nullptr; }
};

TEST(FtolRawDataTransfer, AHandlerHasOne) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    CRawHandler handler;
    nvlhand::CFtolRawDataTransfer* transfer = handler.RegisterFtolRawDataTransfer(&handler);
    ASSERT_NE(nullptr, transfer);
    EXPECT_EQ(nullptr, handler.RegisterFtolRawDataTransfer(&handler));
    // Outside a fault-tolerant pair there is no pipe: ticks and activation send nothing and
    // fail quietly.
    transfer->OnTimer();
    transfer->OnActivated();
    EXPECT_EQ(0u, transfer->GetFtolManager().GetSendLaterCount());
}

// A handler with an input layer (1) and a raw layer (2).
struct RawHost : ovrel::IFtolHost, ovrel::IOvrelFtolDataSink {
    RawHost() {
        handler = &data.Handlers().Add("IH");
        handler->Properties().SetPropertyLong(nvldata::CHandler::prop_LayerCount, 3, true);
        auto& rs = handler->RecordSets().Add("RS");
        rs.FieldDefs().Add("BID");
        rs.FieldDefs().Add("ASK");
        rs.Records().Add("R1");
        rs.Records().Add("R2");
    }
    nvldata::CRecord& Record(const char* name) {
        return handler->RecordSets().GetByName("RS").Records().GetByName(name);
    }

    bool IsHandlerActivated() const override { return true; }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetHandler() override { return handler; }
    btl::BTLEventManager& GetEvtMgr() override { throw std::logic_error("no event loop"); }
    bool GetFtolPipeAddress(btl::BTLIpcAddress&, bool&, std::size_t) const override {
        return false;
    }
    std::vector<std::string> GetFtolPartnerAddresses() const override { return {}; }
    void FlushPersistentData(const nvldata::CRecordSet&) override {}
    std::uint64_t GetInputLayer() const override { return 1; }
    std::int64_t GetRawDataLayer() const override { return 2; }

    void SendDataXact(std::int32_t type, nvldata::CDataXact& xact) override {
        std::string text;
        nvldata::ApplyToProto proto(text);
        xact.Apply(&proto, false);
        sent.push_back(std::to_string(type) + " " + text);
    }
    void RequestImage(const std::string&, const std::string&) override {}
    void OnXactComplete() override {}

    nvldata::CData data{true};
    nvldata::CHandler* handler = nullptr;
    std::vector<std::string> sent;
};

// Positions of the field updates of `layer` in a transaction's text.
std::vector<std::size_t> LayerUpdates(const std::string& text, int layer) {
    std::vector<std::size_t> found;
    const std::string key = " lid " + std::to_string(layer);
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        found.push_back(at);
    return found;
}

TEST(FtolRawDataTransfer, ImagesAndTrackedChangesCarryTheRawLayerAfterTheInputLayer) {
    plexaro::testing::LogCapture log;
    RawHost host;
    ovrel::COvrelFtolData ftol(host, host, true);
    ftol.SendInitialImage();
    ASSERT_EQ(1u, host.sent.size());
    EXPECT_EQ('6', host.sent[0][0]) << host.sent[0];
    // Two records of two fields, each in both layers.
    EXPECT_EQ(4u, LayerUpdates(host.sent[0], 1).size()) << host.sent[0];
    EXPECT_EQ(4u, LayerUpdates(host.sent[0], 2).size()) << host.sent[0];

    ftol.StartTracking();
    host.sent.clear();
    {
        nvldata::CScopedDataXact scope(host.data, CDataXactInfo::type_DataUpdate);
        host.Record("R1").GetField(0).SetValue(1, nvldata::CValue(5));
        host.Record("R1").GetField(1).SetValue(2, nvldata::CValue(6));
        host.Record("R2").GetField(0).SetValue(2, nvldata::CValue(7));
        host.Record("R2").GetField(0).SetValue(2, nvldata::CValue(8));
    }
    EXPECT_TRUE(host.sent.empty()) << "values only: no schema message";

    // R1 changed in both layers: one message, input layer first.
    ASSERT_TRUE(ftol.SendNextUpdate());
    ASSERT_EQ(1u, host.sent.size());
    const std::string& both = host.sent[0];
    EXPECT_EQ('5', both[0]) << both;
    ASSERT_EQ(1u, LayerUpdates(both, 1).size()) << both;
    ASSERT_EQ(1u, LayerUpdates(both, 2).size()) << both;
    EXPECT_LT(LayerUpdates(both, 1)[0], LayerUpdates(both, 2)[0]) << both;
    EXPECT_NE(std::string::npos, both.find("R1")) << both;

    // R2 changed only in the raw layer, twice: it goes once, with its current value.
    ASSERT_TRUE(ftol.SendNextUpdate());
    ASSERT_EQ(2u, host.sent.size());
    const std::string& raw = host.sent[1];
    EXPECT_NE(std::string::npos, raw.find("R2")) << raw;
    EXPECT_EQ(0u, LayerUpdates(raw, 1).size()) << raw;
    EXPECT_EQ(1u, LayerUpdates(raw, 2).size()) << raw;
    EXPECT_NE(std::string::npos, raw.find("8")) << raw;
    EXPECT_FALSE(ftol.SendNextUpdate());
}

}  // namespace
