#include <gtest/gtest.h>

#include "UserAdmin/UserRoles.h"
#include "UserAdminFixture.h"

namespace nvl::permissions {
namespace {

using useradmin_test::UserAdminFixture;

struct RoleCase {
    EUserRole role;
    const char* stored;
    const char* displayed;
    const char* descriptionStart;
};

const RoleCase kRoles[] = {
    {eRoleSecurityAdministrator, "Security Administrator", "Administer Security",
     "The Administer Security right"},
    {eRoleSystemAdministrator, "System Administrator", "Administer System",
     "The Administer System right"},
    {eRoleSubmitConfiguration, "Submit Configuration", "Submit Configuration",
     "The Submit Configuration right"},
    {eRoleUpdateConfiguration, "Update Configuration", "Update Configuration",
     "The Update Configuration right"},
    {eRoleControl, "Control", "Run Command", "The Run Command allows"},
    {eRoleViewConfiguration, "View Configuration", "View Configuration",
     "The View Configuration right"},
    {eRoleViewStatus, "View Status", "View Status", "The View Status right"},
};

TEST(RolesTest, EveryRoleHasItsTextsAndIsFoundByThem) {
    for (const auto& c : kRoles) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(GetStringForRole(c.role), c.stored);
        EXPECT_EQ(GetStringDisplayedForRole(c.role), c.displayed);
        EXPECT_EQ(GetDescStringForRole(c.role).rfind(c.descriptionStart, 0), 0u);
        EXPECT_EQ(GetRoleForString(c.stored), c.role);
        EXPECT_EQ(GetRoleForStringDisplayed(c.displayed), c.role);
    }
    for (EUserRole outside : {eRoleNone, static_cast<EUserRole>(8), static_cast<EUserRole>(-1)}) {
        EXPECT_EQ(GetStringForRole(outside), "");
        EXPECT_EQ(GetStringDisplayedForRole(outside), "");
        EXPECT_EQ(GetDescStringForRole(outside), "");
    }
}

TEST(RolesTest, DescriptionsKeepTheirLayoutAndTypographicCharacters) {
    EXPECT_EQ(GetDescStringForRole(eRoleSecurityAdministrator),
              "The Administer Security right grants a user the ability to: \n"
              "\xE2\x80\xA2       add and remove users and user groups; \n"
              "\xE2\x80\xA2       change user rights and user group membership; \n"
              "\xE2\x80\xA2       reset a user\xE2\x80\x99s password.");
    const std::string update = GetDescStringForRole(eRoleUpdateConfiguration);
    EXPECT_NE(update.find("in \xE2\x80\x98online\xE2\x80\x99 mode \xE2\x80\x93 the ability"),
              std::string::npos);
    EXPECT_NE(GetDescStringForRole(eRoleSubmitConfiguration).find("scheduled for 'never'."),
              std::string::npos);
}

TEST_F(UserAdminFixture, UnknownRoleTextsGiveNoRoleWithAnErrorLine) {
    const char* const kUnknown[] = {"control", "Run Command", " Control", ""};
    for (const char* text : kUnknown) {
        EXPECT_EQ(GetRoleForString(text), eRoleNone) << text;
    }
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Could not get role for string [control]."), 1);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Could not get role for string [Run Command]."), 1);
    EXPECT_EQ(GetRoleForStringDisplayed("Control"), eRoleNone);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Could not get role for string [Control]."), 1);
}

TEST(RolesTest, AbilitiesAreGrantedByOneRoleEach) {
    struct AbilityCase {
        EUserAbility ability;
        const char* name;
        EUserRole role;
    } const kAbilities[] = {
        {eAbilityAddRemoveUser, "Add/Remove User", eRoleSecurityAdministrator},
        {eAbilityChangeUserRights, "Change User Rights", eRoleSecurityAdministrator},
        {eAbilityResetPassword, "Reset Password", eRoleSecurityAdministrator},
        {eAbilityStartStopProcesses, "Start and Stop Processes", eRoleSystemAdministrator},
        {eAbilityConfigureOffline, "Configure Offline", eRoleSystemAdministrator},
        {eAbilityViewConfiguration, "View Configuration", eRoleViewConfiguration},
        {eAbilitySubmitConfiguration, "Submit Configuration", eRoleSubmitConfiguration},
        {eAbilityUpdateConfiguration, "Update Configuration", eRoleUpdateConfiguration},
        {eAbilityViewStatus, "View Status", eRoleViewStatus},
        {eAbilityControl, "Control", eRoleControl},
    };
    for (const auto& c : kAbilities) {
        EXPECT_EQ(GetStringForAbility(c.ability), c.name);
        EXPECT_EQ(GetRoleForAbility(c.ability), c.role) << c.name;
    }
    const auto outside = static_cast<EUserAbility>(12);
    EXPECT_EQ(GetStringForAbility(outside), "");
    EXPECT_EQ(GetRoleForAbility(outside), eRoleSecurityAdministrator);
}

}  // namespace
}  // namespace nvl::permissions
