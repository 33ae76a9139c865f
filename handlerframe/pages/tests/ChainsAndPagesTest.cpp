// The handler's chain and page components behind the configuration listener's calls: the page
// stripping driver appears with the first enabling change, and a registered page formatting
// engine gets the configuration at once and after each configuration transaction.

#include <HandlerFrame/ChainsAndPages.h>
#include <HandlerFrame/PFSEngineWithChainSnapping.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/PageStrippingProps.h>

#include <gtest/gtest.h>

namespace {

using nvlhand::impl::CChainsAndPages;

struct Host : nvlhand::IChainHost {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    std::string name = "H";
    CChainsAndPages* components = nullptr;
    nvlcfg::CHandler* cfg = nullptr;
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetDataHandler() override { return &handler; }
    const std::string& GetHandlerName() const override { return name; }
    void RegisterPageFormattingEngine(CPFSEngine* engine) override {
        components->RegisterPageFormattingEngine(engine, cfg);
    }
    void DeregisterPageFormattingEngine(CPFSEngine* engine) override {
        components->DeregisterPageFormattingEngine(engine);
    }
};

struct NoCustomising : nvlhand::IPFSEngineWithChainSnappingSink {
    nvlhand::IChainCustomiser* GetChainCustomiser(const char*, nvldata::CRecordSet&,
                                                  nvlhand::ChainConfig&) override {
        return nullptr;
    }
};

TEST(ChainsAndPagesTest, DriverComesWithTheFirstEnablingChange) {
    plexaro::testing::TempInstallation inst;
    plexaro::testing::LogCapture log;
    nvlconst::DestroyInstance();
    Host host;
    nvlcfg::CConfig config;
    nvlcfg::CRecordSet& rs = config.Handlers().Add("H").RecordSets().Add("RS");
    host.handler.RecordSets().Add("RS");
    CChainsAndPages components(host, nullptr);

    CPageStrippingProps props;
    CPageStrippingProps::Config c;
    c.enabled = true;
    c.binaryConfig = "x";
    c.pages = {"P"};
    props.SetConfig(c);
    rs.Properties().SetPropertyString(nvlcfg::CRecordSet::PageStripping, props.toXML(), false);

    components.OnRecordSetPageStrippingChanged(rs, false);  // automatic stripping off
    EXPECT_EQ(components.GetPageStrippingDriver(), nullptr);
    components.OnRecordSetPageStrippingChanged(rs, true);
    ASSERT_NE(components.GetPageStrippingDriver(), nullptr);
    nvldata::CRecordSet* source = host.handler.RecordSets().FindByName("PageStrip:RS");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(components.GetPageStrippingDestinationRecordSet(*source),
              host.handler.RecordSets().FindByName("RS"));
    components.OnConfigXactEnd(nullptr);  // the engine refuses "x": logged, handler goes on
    EXPECT_GE(log.Count(btl::LOG_LEVEL_ERROR, "Page stripping of record set [RS] is off"), 1);
    components.OnRecordSetRemoved(rs);
    EXPECT_EQ(host.handler.RecordSets().FindByName("PageStrip:RS"), nullptr);
    nvlconst::DestroyInstance();
}

TEST(ChainsAndPagesTest, EngineRegistersItselfAndLeaves) {
    Host host;
    nvlcfg::CConfig config;
    host.cfg = &config.Handlers().Add("H");
    CChainsAndPages components(host, nullptr);
    host.components = &components;
    NoCustomising sink;
    {
        nvlhand::CPFSEngineWithChainSnapping engine(
            host, sink, nvlhand::CPFSEngineWithChainSnapping::FlattenToANSI);
        EXPECT_EQ(components.GetPageFormattingEngine(), &engine);
        components.OnConfigXactEnd(host.cfg);
    }
    EXPECT_EQ(components.GetPageFormattingEngine(), nullptr);
}

}  // namespace
