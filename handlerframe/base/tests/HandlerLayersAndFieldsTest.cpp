// The raw data layer, the handler's own fields, clearing a record, and the persistence layers
// that follow from the raw layer.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

namespace {

class CRawHandler : public nvlhand::CHandlerBase {
public:
    CRawHandler(std::int32_t mode, bool raw, bool rawBytes)
        : CHandlerBase(7, "H", mode), m_raw(raw), m_rawBytes(rawBytes) {}
    void OnAllocateHandlerDataLayers(nvldata::CHandler& handler) override {
        if (!m_raw) return;
        AllocateRawDataLayer(handler);
        AllocateRawDataLayer(handler);  // only the first call allocates
    }
    bool PersistsRawBytes() override { return m_rawBytes; }
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
    using CHandlerBase::ClearRecord;

    void AddNode() {
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_InitialConfig);
        GetConfigModel().Handlers().Add("H").RecordSets().Add("Prices");
    }

private:
    bool m_raw;
    bool m_rawBytes;
};

TEST(HandlerLayers, RawLayerIsAllocatedOnceAndGovernsRawPersistence) {
    plexaro::testing::TempInstallation installation;
    struct Case {
        bool raw, rawBytes;
        std::size_t source, dest;
    };
    for (const Case& c : {Case{false, false, 0, 1}, Case{false, true, 0, 1},
                          Case{true, false, 0, 1}, Case{true, true, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.raw) + std::to_string(c.rawBytes));
        CRawHandler handler(1, c.raw, c.rawBytes);
        EXPECT_EQ(nvlhand::CHandlerBase::c_nNoRawDataLayer, handler.GetRawDataLayer());
        handler.AddNode();
        ASSERT_NE(nullptr, handler.GetHandler());
        if (c.raw) {
            EXPECT_EQ(2u, handler.GetRawDataLayer());
            EXPECT_EQ((std::vector<std::string>{"Outgoing Data", "Incoming Data", "Raw Data"}),
                      handler.GetHandler()->GetLayerNames());
        } else {
            EXPECT_EQ(nvlhand::CHandlerBase::c_nNoRawDataLayer, handler.GetRawDataLayer());
        }
        EXPECT_EQ(c.source, handler.GetPersistenceSourceLayer());
        EXPECT_EQ(c.dest, handler.GetPersistenceDestLayer());
    }
}

TEST(HandlerLayers, HandlerFieldsFollowTheRoleAndClearRecordLeavesTheOthers) {
    plexaro::testing::TempInstallation installation;
    enum Mark { unset, contributedTrue, contributedFalse, calculatedTrue, calculatedFalse };
    struct Case {
        Mark mark;
        bool input, output;
    };
    const Case cases[] = {{unset, true, false},           {contributedTrue, true, true},
                          {contributedFalse, true, false}, {calculatedTrue, false, false},
                          {calculatedFalse, true, false}};
    for (std::int32_t mode : {1, 2}) {
        CRawHandler handler(mode, false, false);
        handler.AddNode();
        nvldata::CRecordSet& set = handler.GetHandler()->RecordSets().GetByName("Prices");
        nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                       nvldata::CDataXactInfo::type_ConfigChange);
        nvldata::CRecord& record = set.Records().Add("EUR=");
        int n = 0;
        for (const Case& c : cases) {
            nvldata::CFieldDef& def = set.FieldDefs().Add("F" + std::to_string(n++));
            auto& props = def.Properties();
            if (c.mark == contributedTrue || c.mark == contributedFalse)
                props.SetPropertyBool(nvldata::CFieldDef::prop_Contributed,
                                      c.mark == contributedTrue, false);
            if (c.mark == calculatedTrue || c.mark == calculatedFalse)
                props.SetPropertyBool(nvldata::CFieldDef::prop_Calculated,
                                      c.mark == calculatedTrue, false);
            record.GetField(def).SetValueASCIIString(0, "x");
        }
        handler.ClearRecord(record);
        n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " field " + std::to_string(n));
            const nvldata::CFieldDef& def = set.FieldDefs().GetByName("F" + std::to_string(n++));
            const bool mine = mode == 1 ? c.input : c.output;
            EXPECT_EQ(mine, handler.IsHandlerField(def));
            EXPECT_EQ(mine, record.GetField(def).GetValue(0).IsNull());
        }
    }
}

}  // namespace
