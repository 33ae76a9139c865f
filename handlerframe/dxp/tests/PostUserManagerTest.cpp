// The post-user and full-tick managers, configured from a real handler configuration item.

#include <HandlerFrame/FullTickManager.h>
#include <HandlerFrame/VPIManager.h>

#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <XmlConfigStore/FullTickProps.h>
#include <XmlConfigStore/VPIProps.h>

#include <gtest/gtest.h>

namespace {

using nvldata::CPostUser;
using nvldata::CValue;

struct Managed {
    Managed() {
        handler = &data.Handlers().Add("OUT");
        configHandler = &config.Handlers().Add("OUT");
    }
    void ApplyVpi(const CVPIProps::Config& settings) {
        CVPIProps bag;
        bag.SetConfig(settings);
        configHandler->Properties().SetString(nvlcfg::CHandler::VPI, bag.toXML(), false);
        vpi.Reconfigure(*configHandler, *handler);
    }
    // The post user a value ends up with: "-" for none, else "address/id".
    std::string After(const CPostUser* given) {
        CValue value(7);
        value.SetPostUser(99, 99);
        vpi.SetPostUser(value, given);
        if (!value.IsPostUserTracked()) return "-";
        return std::to_string(value.GetPostUser().GetPostUserAddress()) + "/" +
               std::to_string(value.GetPostUser().GetPostUserID());
    }

    plexaro::testing::LogCapture log;
    nvlcfg::CConfig config;
    nvldata::CData data{true};
    nvldata::CHandler* handler = nullptr;
    nvlcfg::CHandler* configHandler = nullptr;
    nvlhand::CVPIManager vpi{nullptr};
    nvlhand::CFullTickManager fullTick{nullptr};
};

CVPIProps::Config Customized(std::int32_t applyMode) {
    CVPIProps::Config c;
    c.enabled = true;
    c.customizedEnabled = true;
    c.applyMode = applyMode;
    c.primaryPostUserAddress = 10;
    c.primaryPostUserId = 20;
    c.secondaryPostUserAddress = 30;
    c.secondaryPostUserId = 40;
    return c;
}

TEST(VPIManager, WithoutSettingsValuesLoseTheirPostUser) {
    Managed m;
    m.vpi.Reconfigure(*m.configHandler, *m.handler);  // no VPI property: nothing changes
    EXPECT_FALSE(m.vpi.IsEnabled());
    const CPostUser valid(5, 6);
    EXPECT_EQ(m.After(&valid), "-");
    CValue tracked(1);
    tracked.SetPostUser(1, 2);
    EXPECT_TRUE(m.vpi.NeedResyncPostUser(tracked));
    EXPECT_FALSE(m.vpi.NeedResyncPostUser(CValue(1)));
    CPostUser out;
    EXPECT_FALSE(m.vpi.GetConsolidationPostUser(out));
}

TEST(VPIManager, ApplyModesDecideBetweenTheGivenAndTheConfiguredPostUser) {
    Managed m;
    const CPostUser blank(0, 0), own(5, 6);
    m.ApplyVpi(Customized(1));
    EXPECT_TRUE(m.vpi.IsEnabled());
    EXPECT_TRUE(m.handler->Properties().GetBool(nvldata::CHandler::prop_VPI));
    EXPECT_EQ(m.After(&blank), "10/20");
    EXPECT_EQ(m.After(&own), "5/6");
    EXPECT_EQ(m.After(nullptr), "10/20");

    m.ApplyVpi(Customized(2));
    EXPECT_EQ(m.After(&own), "10/20");
    EXPECT_TRUE(m.vpi.NeedResyncPostUser(CValue(1)));

    CVPIProps::Config plain;
    plain.enabled = true;
    plain.consolidationMode = 2;
    m.ApplyVpi(plain);
    EXPECT_EQ(m.After(&own), "5/6");
    EXPECT_EQ(m.After(&blank), "0/0");
    CValue untracked(1);
    m.vpi.SetPostUser(untracked, nullptr);
    EXPECT_FALSE(untracked.IsPostUserTracked());
    CPostUser out(1, 1);
    EXPECT_TRUE(m.vpi.GetConsolidationPostUser(out));
    EXPECT_EQ(out, CPostUser(0, 0));
    // The customised numbers of an earlier setting are kept while customisation is off.
    ASSERT_NE(m.vpi.GetSettings(), nullptr);
    EXPECT_EQ(m.vpi.GetSettings()->primaryAddress, 10u);
}

TEST(VPIManager, UpdatePostUserTakesAValidIncomingPairOrTheConfiguredOne) {
    Managed m;
    m.ApplyVpi(Customized(1));
    CPostUser postUser;
    m.vpi.UpdatePostUser(postUser, 0, 0);
    EXPECT_EQ(postUser, CPostUser(10, 20));
    m.vpi.UpdatePostUser(postUser, 7, 8);
    EXPECT_EQ(postUser, CPostUser(7, 8));
}

TEST(VPIManager, TextThatDoesNotParseKeepsThePreviousSettings) {
    Managed m;
    m.ApplyVpi(Customized(2));
    m.configHandler->Properties().SetString(nvlcfg::CHandler::VPI, "<vpi", false);
    m.vpi.Reconfigure(*m.configHandler, *m.handler);
    EXPECT_EQ(m.log.Count(btl::LOG_LEVEL_WARN,
                          "Invalid details provided for VPI.  Using default value."),
              1);
    EXPECT_EQ(m.vpi.GetSettings()->applyMode, 2);
}

TEST(FullTickManager, QueueSettingsCountOnlyWhileFullTickModeIsOn) {
    Managed m;
    EXPECT_FALSE(m.fullTick.IsEnabled());
    EXPECT_EQ(m.fullTick.GetUpdateTypeFieldName(), "UPDATE_EVENT_TYPE");
    CFullTickProps bag;
    CFullTickProps::Config c;
    c.fullTickMode = false;
    c.maximumQueueLength = 500;
    c.populateUpdateTypeField = true;
    bag.SetConfig(c);
    m.configHandler->Properties().SetString(nvlcfg::CHandler::FullTick, bag.toXML(), false);
    m.fullTick.Reconfigure(*m.configHandler, *m.handler);
    EXPECT_EQ(m.fullTick.GetMaximumQueueLength(), 0u);
    EXPECT_FALSE(m.fullTick.NeedPopulateUpdateTypeField());
    c.fullTickMode = true;
    bag.SetConfig(c);
    m.configHandler->Properties().SetString(nvlcfg::CHandler::FullTick, bag.toXML(), false);
    m.fullTick.Reconfigure(*m.configHandler, *m.handler);
    EXPECT_TRUE(m.fullTick.IsEnabled());
    EXPECT_EQ(m.fullTick.GetMaximumQueueLength(), 500u);
    EXPECT_TRUE(m.fullTick.NeedPopulateUpdateTypeField());
    EXPECT_TRUE(m.handler->Properties().GetBool(nvldata::CHandler::prop_FullTick));
}

}  // namespace
