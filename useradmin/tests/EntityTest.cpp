#include "UserAdmin/UserConfig.h"
#include "UserAdminFixture.h"

namespace nvl::permissions::edit {
namespace {

using EntityTest = useradmin_test::UserAdminFixture;

TEST_F(EntityTest, RoleChecksByPartitionCreateNothing) {
    const std::string global = "Global";
    const std::string empty = "";
    const std::string other = "Other";
    CUserGroup group("g");
    group.AddRole(eRoleControl, nullptr);
    group.AddRole(eRoleViewStatus, &other);

    struct Case {
        EUserRole role;
        const std::string* partition;
        bool held;
    } const kCases[] = {
        {eRoleControl, nullptr, true},   {eRoleControl, &global, true},
        {eRoleControl, &empty, false},   {eRoleControl, &other, false},
        {eRoleViewStatus, &other, true}, {eRoleViewStatus, nullptr, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(group.HasRole(c.role, c.partition), c.held)
            << c.role << " in " << (c.partition ? *c.partition : "(none)");
    }
    const std::string never = "Never";
    EXPECT_FALSE(group.HasRole(&never));
    EXPECT_FALSE(group.HasRole(eRoleControl, &never));
    group.RemoveRole(eRoleControl, &never);
    EXPECT_EQ(group.GetRoles().count("Never"), 0u);  // checks and removals add no partition
    EXPECT_EQ(group.GetRoles().size(), 2u);
}

TEST_F(EntityTest, AnyRoleCheckIgnoresTheNoneRole) {
    struct Case {
        std::vector<EUserRole> roles;
        bool any;
    } const kCases[] = {
        {{}, false},
        {{eRoleNone}, false},
        {{eRoleNone, eRoleViewStatus}, true},
        {{eRoleViewStatus}, true},
    };
    for (const auto& c : kCases) {
        CUserGroup group("g");
        for (EUserRole role : c.roles) group.AddRole(role, nullptr);
        EXPECT_EQ(group.HasRole(nullptr), c.any) << c.roles.size();
    }
    CUserGroup emptied("e");
    emptied.AddRole(eRoleControl, nullptr);
    emptied.RemoveRole(eRoleControl, nullptr);
    EXPECT_FALSE(emptied.HasRole(nullptr));
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_DEBUG,
                         "Removed role [Control] from user [e] for partition [Global]"),
              1);
}

TEST_F(EntityTest, UsersHoldRolesThroughTheirGroupObjects) {
    auto viewers = std::make_shared<CUserGroup>("viewers");
    viewers->AddRole(eRoleViewStatus, nullptr);
    auto sameName = std::make_shared<CUserGroup>("viewers");
    CUser user("u");
    EXPECT_TRUE(user.IsMemberOfNoGroup());
    EXPECT_FALSE(user.HasRole(nullptr));
    user.AddGroup(viewers);
    user.AddGroup(nullptr);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Attempt to add null group to user u"), 1);
    EXPECT_TRUE(user.HasRole(eRoleViewStatus, nullptr));
    EXPECT_TRUE(user.HasRole(nullptr));
    EXPECT_TRUE(user.IsMemberOf(viewers));
    EXPECT_FALSE(user.IsMemberOf(sameName));
    user.RemoveGroup(sameName);
    EXPECT_TRUE(user.IsMemberOf(viewers));
    user.RemoveGroup(viewers);
    EXPECT_FALSE(user.HasRole(eRoleViewStatus, nullptr));
}

TEST_F(EntityTest, ConfigurationKeepsObjectsByExactName) {
    CUserConfig config(false);
    auto lower = std::make_shared<CUser>("admin");
    auto upper = std::make_shared<CUser>("Admin");
    config.AddUser(lower);
    config.AddUser(upper);
    EXPECT_EQ(config.GetUser("admin"), lower);
    EXPECT_EQ(config.GetUser("Admin"), upper);
    EXPECT_FALSE(config.GetUser("ADMIN"));

    auto replacement = std::make_shared<CUser>("admin");
    config.AddUser(replacement);
    EXPECT_EQ(config.GetUser("admin"), replacement);
    config.RemoveUser(std::make_shared<CUser>("admin"));  // another object of that name
    EXPECT_FALSE(config.GetUser("admin"));

    auto group = std::make_shared<CUserGroup>("g");
    group->AddRole(eRoleControl, nullptr);
    config.AddGroup(group);
    upper->AddGroup(group);
    config.RemoveGroup(group);
    EXPECT_FALSE(config.GetGroup("g"));
    EXPECT_TRUE(upper->HasRole(eRoleControl, nullptr));  // the member keeps its group

    config.AddUser(nullptr);
    config.AddGroup(nullptr);
    config.RemoveUser(nullptr);
    config.RemoveGroup(nullptr);
    for (const char* line :
         {"Attempt to add null user pointer.", "Attempt to add null usergroup pointer.",
          "Attempt to remove null user pointer.", "Attempt to remove null usergroup pointer."}) {
        EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, line), 1) << line;
    }
}

TEST_F(EntityTest, PathsLieInTheConfigurationFolder) {
    CUserConfig config(false);
    EXPECT_EQ(config.GetUserFilePath(), UserFile());
    EXPECT_EQ(config.GetLockFilePath(), LockFile());
}

}  // namespace
}  // namespace nvl::permissions::edit
