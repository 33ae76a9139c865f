#include <ctime>

#include "UserAdmin/Permissions.h"
#include "UserAdmin/UserConfig.h"
#include "UserAdminFixture.h"

namespace nvl::permissions {
namespace {

using edit::CUser;
using edit::CUserConfig;
using edit::CUserGroup;

constexpr const char* kSalt = "c2FsdHNhbHQ=";
constexpr const char* kHash = "E196ZhRPzw+wA84EjzHwJA==";

class PermissionsTest : public useradmin_test::UserAdminFixture {
protected:
    static CUserConfig& Config() { return *CUserConfig::Instance(); }
};

TEST_F(PermissionsTest, AbilitiesFollowTheRolesHeldDirectlyOrThroughAGroup) {
    const EUserRole kRoles[] = {eRoleSecurityAdministrator,
                                eRoleSystemAdministrator,
                                eRoleSubmitConfiguration,
                                eRoleUpdateConfiguration,
                                eRoleControl,
                                eRoleViewConfiguration,
                                eRoleViewStatus};
    for (EUserRole role : kRoles) {
        auto direct = std::make_shared<CUser>("direct");
        direct->AddRole(role, nullptr);
        auto group = std::make_shared<CUserGroup>("group");
        group->AddRole(role, nullptr);
        auto member = std::make_shared<CUser>("member");
        member->AddGroup(group);
        auto elsewhere = std::make_shared<CUser>("elsewhere");
        const std::string partition = "Desk";
        elsewhere->AddRole(role, &partition);
        for (const auto& user : {direct, member, elsewhere}) Config().AddUser(user);

        for (int a = eAbilityAddRemoveUser; a <= eAbilityControl; ++a) {
            const auto ability = static_cast<EUserAbility>(a);
            const bool expected = GetRoleForAbility(ability) == role;
            SCOPED_TRACE(GetStringForRole(role) + " / " + GetStringForAbility(ability));
            EXPECT_EQ(CAuthenticationToken("direct").HasAbility(ability), expected);
            EXPECT_EQ(CAuthenticationToken("member").HasAbility(ability), expected);
            EXPECT_FALSE(CAuthenticationToken("elsewhere").HasAbility(ability));
            EXPECT_FALSE(CAuthenticationToken("nobody").HasAbility(ability));
        }
        EXPECT_EQ(elsewhere->GetRoles().count("Global"), 0u);  // asking added no partition
    }
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_DEBUG,
                         "Ability [Control] granted for user [member] on partition [Global]"),
              1);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_WARN,
                         "Ability [Control] DENIED for user [elsewhere] on partition [Global]"),
              7);
    const std::string desk = "Desk";
    CAuthenticationToken("nobody").HasAbility(eAbilityViewStatus, &desk);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_WARN,
                         "Ability [View Status] DENIED for user [nobody] on partition [Desk]"),
              1);
}

TEST_F(PermissionsTest, LogonSucceedsOnlyForTheExactResponse) {
    SetUserHash("alice", kHash);
    Config().GetUser("alice")->SetSalt(kSalt);
    std::string salt = "old";
    std::string challenge = "old";
    CreateChallengeForUser("alice", salt, challenge);
    EXPECT_EQ(salt, kSalt);
    ASSERT_EQ(challenge.size(), 24u);

    std::string response;
    RespondToChallengeForUser("alice", challenge, response);
    EXPECT_TRUE(AuthenticateUser("alice", challenge, response));
    EXPECT_TRUE(AuthenticateUser("alice", challenge, response));  // no state kept

    std::string other;
    std::string otherSalt;
    CreateChallengeForUser("alice", otherSalt, other);
    const std::string refused[][2] = {
        {other, response},
        {challenge, response + "\n"},
        {challenge, response.substr(1)},
        {challenge, ""},
        {"", ""},
        {"AAAA", ""},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(AuthenticateUser("alice", r[0], r[1])) << r[0] << " / " << r[1];
    }
    EXPECT_FALSE(AuthenticateUser("Alice", challenge, response));
    EXPECT_GE(CountLines(btl::LOG_LEVEL_WARN, "Authentication FAILED for user [alice]"), 6);
    EXPECT_TRUE(NeverLogged(challenge));
    EXPECT_TRUE(NeverLogged(response));
    EXPECT_TRUE(NeverLogged(kHash));
}

TEST_F(PermissionsTest, UnknownUsersAndUsersWithoutPasswordAreRefusedQuietly) {
    Config().AddUser(std::make_shared<CUser>("nopass"));
    for (const char* name : {"ghost", "nopass"}) {
        SCOPED_TRACE(name);
        std::string salt = "x";
        std::string challenge = "x";
        std::string response = "x";
        EXPECT_NO_THROW(CreateChallengeForUser(name, salt, challenge));
        EXPECT_EQ(salt, "");
        EXPECT_EQ(challenge, "");
        EXPECT_NO_THROW(RespondToChallengeForUser(name, "Km3ACfDdSm0RXkMXjFS8jg==", response));
        EXPECT_EQ(response, "");
        EXPECT_FALSE(AuthenticateUser(name, "", ""));
        EXPECT_FALSE(AuthenticateUser(name, "Km3ACfDdSm0RXkMXjFS8jg==", ""));
    }
    std::string* salts = nullptr;
    std::string* hashes = nullptr;
    GetHistoryForUser("ghost", salts, hashes);
    EXPECT_EQ(salts, nullptr);
    EXPECT_EQ(hashes, nullptr);
    EXPECT_FALSE(Config().GetUser("ghost"));
}

TEST_F(PermissionsTest, ClientEntriesAndTemporaryHashes) {
    SetUserPassword("bob", kSalt, "password");
    std::string text;
    GetSaltForUser("bob", text);
    EXPECT_EQ(text, kSalt);
    GetHashForUser("bob", text);
    EXPECT_EQ(text, kHash);
    GetHashForUser("ghost", text);
    EXPECT_EQ(text, "");

    const auto users = Config().GetUsers();
    std::string hash;
    BuildHashFromSalt(kSalt, "password", hash);
    EXPECT_EQ(hash, kHash);
    std::string ped = "x";
    BuildHashFromSalt(kSalt, "password", "1234", hash, ped);
    EXPECT_EQ(hash, kHash);
    EXPECT_EQ(ped, "1234");
    EXPECT_EQ(Config().GetUsers(), users);

    GetPedForUser("carol", ped);
    EXPECT_EQ(ped, "");
    EXPECT_TRUE(Config().GetUser("carol"));

    Config().GetUser("bob")->upadtePasswordHistory();
    std::string* salts = nullptr;
    std::string* hashes = nullptr;
    GetHistoryForUser("bob", salts, hashes);
    ASSERT_NE(salts, nullptr);
    EXPECT_EQ(salts[2], kSalt);
    EXPECT_EQ(hashes[2], kHash);
}

TEST_F(PermissionsTest, ExpiryDaysComeFromTheFile) {
    const int64_t now = std::time(nullptr);
    struct Case {
        const char* user;
        std::string ped;
        bool hasPed;
        int days;
    } const kCases[] = {
        {"admin", std::to_string(now + 7'776'000 + 60), true, 91},  // slack for a slow run
        {"admin", std::to_string(now - 10 * 86400 - 10), true, -9},
        {"admin", "next week", true, -1},
        {"admin", "", false, 42},
        {"ghost", "", false, 42},
    };
    for (const auto& c : kCases) {
        CUserConfig writer(false);
        auto admin = std::make_shared<CUser>("admin");
        admin->SetPed(c.ped);
        writer.AddUser(admin);
        ASSERT_TRUE(writer.WriteFile());
        SetUserHash(c.user, kHash);  // in memory only: the reload discards it
        bool hasPed = !c.hasPed;
        int days = 42;
        EXPECT_NO_THROW(GetPedDaysForUser(c.user, hasPed, days));
        EXPECT_EQ(hasPed, c.hasPed) << c.ped;
        EXPECT_EQ(days, c.days) << c.ped;
        EXPECT_FALSE(Config().GetUser(c.user) && Config().GetUser(c.user)->HasHash());
    }
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "[next week] of user [admin] is not a number"), 1);
}

TEST_F(PermissionsTest, DestroyingTwiceIsHarmless) {
    SetUserHash("x", kHash);
    DestroyUserConfig();
    DestroyUserConfig();
    EXPECT_FALSE(Config().GetUser("x"));
}

}  // namespace
}  // namespace nvl::permissions
