// The configuration validator's failure texts and the checks that touch process-wide state:
// users, page formatting streams and the extract rule registry.
#include <ConfigModelKit/ConfigValidation.h>
#include <ConfigModelKit/InvalidItemLogger.h>

#include <PLXPageStripEngine/ExtractRules.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/PageStrippingProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "ModelKitTestSupport.h"

using namespace modelkittest;
using V = IConfigValidation;

namespace {

TEST(InvalidItemLoggerTest, TextsByItemAndFailureType) {
    nvlcfg::CConfig config;
    H& h = AddHandler(config, "H1", "TIN", 0x1);
    RS& rs = AddRecordSet(h, "R1");
    F& f = AddField(rs, "F1");
    R& r = AddRecord(rs, "X1");
    S& s = AddSource(rs, "S1", "IN", "Q");
    SM& m = AddMapping(r, "S1", "Y");

    std::list<std::string> lines{"kept"};
    CInvalidItemLogger logger(lines);
    logger.OnInvalidHandler(h, V::EHandlerFailType(12));
    logger.OnInvalidConfig(V::EConfigFailType(0));
    logger.OnInvalidConfig(V::EConfigFailType(1));
    logger.OnInvalidRecordSet(h, rs, V::ERecordSetFailType(17));
    logger.OnInvalidRecordSet(h, rs, V::ERecordSetFailType(27));
    logger.OnInvalidRecordSet(h, rs, V::ERecordSetFailType(64));
    logger.OnInvalidSource(h, rs, s, V::ESourceFailType(7));
    logger.OnInvalidRecord(h, rs, r, V::ERecordFailType(24));
    logger.OnInvalidSourceMapping(h, rs, r, m, V::ESourceMappingFailType(3));
    logger.OnInvalidField(h, rs, f, V::EFieldFailType(8));
    logger.OnInvalidField(h, rs, f, V::EFieldFailType(-1));
    logger.OnInvalidUser("bob", V::EUserFailType(1));
    logger.OnInvalidGroup("desk", V::EGroupFailType(0));
    logger.OnOtherFailure("extra", V::EOtherFailType(1));
    logger.OnInvalidHandlerPath("H1", "/x", V::EHandlerFailType(20));
    logger.OnInvalidRecordSetPath("H1", "R1", "/x", V::ERecordSetFailType(64));

    const std::list<std::string> expected{
        "kept",
        "Handler [H1] . Scheduled restart configured (not supported in this handler).",
        "No handlers defined.",
        "Logic error: Missing OnInvalidConfig failure type.",
        "Handler [H1] Record Set [R1]. Invalid page formatting configuration.",
        "Handler [H1] Record Set [R1]. Invalid page formatting configuration.",
        "Handler [H1] Record Set [R1]. Logic error: Missing OnInvalidRecordSet failure type.",
        "Handler [H1] Record Set [R1] Source [S1]. Source uses naming field when another source "
        "in record set is configured to use naming field.",
        "Handler [H1] Record Set [R1] Record [X1]. Page builder record area links to an area "
        "with a different source record set.",
        "Handler [H1] Record Set [R1] Record [X1] Source Mapping[S1]. Logic error: Missing "
        "OnInvalidSourceMapping failure type.",
        "Handler [H1] Record Set [R1] Field [F1]. Field column is invalid.",
        "Handler [H1] Record Set [R1] Field [F1]. Logic error: Missing OnInvalidField failure "
        "type.",
        "Security [bob] UserName [User is member of no group]",
        "Security [desk] UserGroup [Group has no role]",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ConfigValidationTest, NullConfigurationAndExtraTexts) {
    nvlcfg::CConfig config;
    CConfigValidation validation;
    EXPECT_EQ(validation.Validate(nullptr, false), V::Invalid);
    EXPECT_EQ(validation.Validate(&config, false), V::ValidWithWarnings);
    EXPECT_EQ(validation.Validate(nullptr, false), V::Invalid);
    EXPECT_EQ(validation.GetConfigFailReasons().size(), 1u);  // the earlier items stay

    EXPECT_EQ(validation.Validate(&config, true), V::Valid);  // no user text: nothing checked
    validation.AddExtraError("duplicate names", V::eOtherWarning);
    validation.AddExtraError("duplicate names", V::eOtherError);
    struct Collect : CInvalidItemLogger {
        using CInvalidItemLogger::CInvalidItemLogger;
        void OnOtherFailure(const std::string& text, V::EOtherFailType type) override {
            others.emplace_back(text, type);
        }
        std::vector<std::pair<std::string, V::EOtherFailType>> others;
    };
    std::list<std::string> lines;
    Collect collect(lines);
    validation.EnumerateInvalidItems(collect);
    ASSERT_EQ(collect.others.size(), 1u);
    EXPECT_EQ(collect.others[0].second, V::eOtherWarning);
    EXPECT_TRUE(lines.empty());
}

class SecurityValidationTest : public ::testing::Test {
protected:
    void TearDown() override { nvl::permissions::DestroyUserConfig(); }
    plexaro::testing::TempInstallation install_;
};

TEST_F(SecurityValidationTest, UsersAreCheckedApartFromTheLiveOnes) {
    using nvl::permissions::edit::CUser;
    using nvl::permissions::edit::CUserConfig;
    using nvl::permissions::edit::CUserGroup;
    // The live user that logons in this process use.
    nvl::permissions::SetUserHash("alice", "E196ZhRPzw+wA84EjzHwJA==");
    CUserConfig::Instance()->GetUser("alice")->SetSalt("c2FsdHNhbHQ=");

    CUserConfig candidate(false);
    candidate.AddUser(std::make_shared<CUser>("bob"));
    candidate.AddGroup(std::make_shared<CUserGroup>("desk"));
    std::string text;
    candidate.WriteString(text);
    nvlcfg::CConfig config;
    config.Properties().SetString(nvlcfg::CConfig::rt_UserAdmin, text, false);

    CConfigValidation validation;
    EXPECT_EQ(validation.Validate(&config, true), V::ValidWithWarnings);
    EXPECT_EQ(validation.GetInvalidUsers(),
              (std::map<std::string, V::EUserFailType>{{"bob", V::eUserNoGroup}}));
    EXPECT_EQ(validation.GetInvalidGroups(),
              (std::map<std::string, V::EGroupFailType>{{"desk", V::eGroupNoRole}}));

    EXPECT_EQ(CUserConfig::Instance()->GetUser("bob"), nullptr);
    std::string salt, challenge, response;
    nvl::permissions::CreateChallengeForUser("alice", salt, challenge);
    nvl::permissions::RespondToChallengeForUser("alice", challenge, response);
    EXPECT_TRUE(nvl::permissions::AuthenticateUser("alice", challenge, response));

    config.Properties().SetString(nvlcfg::CConfig::rt_UserAdmin, "<users><user", false);
    EXPECT_EQ(validation.Validate(&config, true), V::Invalid);
    EXPECT_TRUE(validation.GetInvalidUsers().empty());
    EXPECT_NE(CUserConfig::Instance()->GetUser("alice"), nullptr);
}

TEST(PageFormattingValidationTest, DamagedStreamIsAFailureItem) {
    nvlcfg::CConfig config;
    H& h = AddHandler(config, "H1", "TIN", 0x40000 | 0x1);
    CHandlerPageFormattingProps bag;
    CHandlerPageFormattingProps::Config cfg;
    for (const char* damaged : {"0", "00000000000000ZZ", "FFFFFFFFFFFFFFFF"}) {
        SCOPED_TRACE(damaged);
        cfg.pfsConfig = damaged;
        bag.SetConfig(cfg);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &h, H::PageFormatting);
        CConfigValidation validation;
        EXPECT_EQ(validation.Validate(&config, false), V::Invalid);
        const auto& items = validation.GetInvalidHandlers();
        EXPECT_NE(std::find(items.begin(), items.end(),
                            std::make_pair(&std::as_const(h), V::EHandlerFailType(17))),
                  items.end());
    }
}

// A dynamic record set with page stripping enabled but no pages nor definition.
void AddStrippedRecordSet(nvlcfg::CConfig& config) {
    H& h = AddHandler(config, "H1", "TIN", 0x4000 | 0x1);
    RS& rs = AddRecordSet(h, "D");
    rs.Properties().SetBool(RS::DynRecdBased, true, false);
    AddField(rs, "BID");
    CPageStrippingProps bag;
    CPageStrippingProps::Config cfg;
    cfg.enabled = true;
    bag.SetConfig(cfg);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &rs, RS::PageStripping);
}

TEST(PageStrippingValidationTest, ExtractRulesStartedElsewhereStayInForce) {
    nvlcfg::CConfig config;
    AddStrippedRecordSet(config);
    CExtractRuleManager::Initialize();
    ASSERT_NE(CExtractRuleManager::Instance(), nullptr);
    {
        CConfigValidation validation;
        EXPECT_EQ(validation.Validate(&config, false), V::Invalid);  // no pages
        ASSERT_EQ(validation.GetInvalidFields().size(), 1u);
        EXPECT_EQ(validation.GetInvalidFields()[0].second, V::EFieldFailType(14));
    }
    EXPECT_NE(CExtractRuleManager::Instance(), nullptr);
    CExtractRuleManager::Shutdown();

    {
        CConfigValidation validation;
        validation.Validate(&config, false);
        EXPECT_NE(CExtractRuleManager::Instance(), nullptr);
    }
    EXPECT_EQ(CExtractRuleManager::Instance(), nullptr);  // started and stopped by the validator
}

}  // namespace
