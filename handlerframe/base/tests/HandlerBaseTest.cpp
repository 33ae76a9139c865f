// The handler object without running it: its layers as the configuration adds its node, and
// the removal of its node from the data model.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

namespace {

class CTestHandler : public nvlhand::CHandlerBase {
public:
    CTestHandler() : CHandlerBase(7, "H", 2) {}
    void OnAllocateHandlerDataLayers(nvldata::CHandler& handler) override {
        layersSeen = handler.GetLayerCount();
    }
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
    using CHandlerBase::DestroyDataModel;
    std::int32_t layersSeen = -1;
};

TEST(HandlerBase, LayersFollowTheConfigurationAndTheNodeGoesOnce) {
    plexaro::testing::TempInstallation installation;
    CTestHandler handler;
    EXPECT_EQ("H", handler.GetHandlerName());
    EXPECT_EQ(7, handler.GetHandlerId());
    EXPECT_TRUE(handler.IsOutputHandler());
    EXPECT_FALSE(handler.IsInputHandler());
    EXPECT_FALSE(handler.IsInRunningState());
    {
        nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                       nvldata::CDataXactInfo::type_InitialConfig);
        nvlcfg::CHandler& configured = handler.GetConfigModel().Handlers().Add("H");
        configured.RecordSets().Add("Prices");
        handler.GetConfigModel().Handlers().Add("Other");
    }
    ASSERT_NE(nullptr, handler.GetHandler());
    EXPECT_EQ(2, handler.layersSeen);
    EXPECT_EQ((std::vector<std::string>{"Outgoing Data", "Incoming Data"}),
              handler.GetHandler()->GetLayerNames());
    EXPECT_EQ(0, handler.GetDataModel().Handlers().GetByName("Other").GetLayerCount());
    ASSERT_NE(nullptr,
              handler.GetConfigRecordSet(handler.GetHandler()->RecordSets().GetByName("Prices")));

    handler.DestroyDataModel();
    EXPECT_EQ(nullptr, handler.GetDataModel().Handlers().FindByName("H"));
    EXPECT_NE(nullptr, handler.GetDataModel().Handlers().FindByName("Other"));
    handler.DestroyDataModel();  // a second call changes nothing
    EXPECT_NE(nullptr, handler.GetDataModel().Handlers().FindByName("Other"));
}

}  // namespace
