#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "UserAdmin/UserConfig.h"
#include "UserAdminFixture.h"

namespace nvl::permissions::edit {
namespace {

using plexaro::testing::ReadFile;

constexpr const char* kSalt = "c2FsdHNhbHQ=";
constexpr const char* kHash = "E196ZhRPzw+wA84EjzHwJA==";

class UserFileTest : public useradmin_test::UserAdminFixture {
protected:
    // Groups and users with roles in several partitions, memberships, histories, an expiry and
    // names that need escaping.
    static void Populate(CUserConfig& config) {
        const std::string ops = "Ops & \"Support\"";
        const std::string desk = "Desk <2>";
        const std::string empty = "";
        auto operators = std::make_shared<CUserGroup>("Operators");
        operators->AddRole(eRoleViewStatus, nullptr);
        operators->AddRole(eRoleControl, &desk);
        auto support = std::make_shared<CUserGroup>(ops);
        support->AddRole(eRoleViewConfiguration, &empty);
        support->AddRole(eRoleControl, &empty);
        support->RemoveRole(eRoleControl, &empty);  // an empty role set stays
        config.AddGroup(operators);
        config.AddGroup(support);

        auto admin = std::make_shared<CUser>("admin");
        admin->AddRole(eRoleSecurityAdministrator, nullptr);
        admin->AddRole(eRoleSystemAdministrator, nullptr);
        admin->AddRole(eRoleUpdateConfiguration, &desk);
        admin->SetSalt(kSalt);
        admin->SetPassword("password");
        admin->SetPed("1900000000");
        admin->SetStrSalt("AAAAAAAAAAA=", 0);
        admin->SetStrHash("AAAAAAAAAAAAAAAAAAAAAA==", 0);
        admin->SetStrSalt("AQEBAQEBAQE=", 1);
        admin->SetStrHash("AQEBAQEBAQEBAQEBAQEBAQ==", 1);
        admin->AddGroup(operators);
        config.AddUser(admin);

        auto quoted = std::make_shared<CUser>("O'Brien & Sons");
        quoted->SetPassword("x");
        quoted->SetPed("123");  // not kept: only the administrator's expiry is written
        quoted->AddGroup(operators);
        quoted->AddGroup(support);
        config.AddUser(quoted);

        config.AddUser(std::make_shared<CUser>("nopass"));
    }

    static std::string Text(const CUserConfig& config) {
        std::string text;
        config.WriteString(text);
        return text;
    }
};

TEST_F(UserFileTest, ConfigurationReadsBackEqualFromFileAndText) {
    CUserConfig original(false);
    Populate(original);
    const std::string text = Text(original);

    ASSERT_TRUE(original.WriteFile());
    struct stat st {};
    ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ConfigDir()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind

    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadFile(UserFile()), crlf);

    CUserConfig fromFile(false);
    ASSERT_TRUE(fromFile.ReadFile());
    EXPECT_EQ(Text(fromFile), text);
    CUserConfig fromText(false);
    ASSERT_TRUE(fromText.ReadString(text));
    EXPECT_EQ(Text(fromText), text);

    auto quoted = fromFile.GetUser("O'Brien & Sons");
    ASSERT_TRUE(quoted);
    EXPECT_TRUE(quoted->IsMemberOf(fromFile.GetGroup("Ops & \"Support\"")));
    EXPECT_TRUE(quoted->HasRole(eRoleViewStatus, nullptr));  // through Operators
    auto admin = fromFile.GetUser("admin");
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->IsValidPassword("password"));
    std::string ped;
    EXPECT_EQ(admin->EncodePed(ped), "1900000000");
    EXPECT_EQ(admin->GetHashHistory()[2], kHash);
    EXPECT_EQ(admin->GetSaltHistory()[1], "AQEBAQEBAQE=");
    const std::string desk = "Desk <2>";
    EXPECT_TRUE(admin->HasRole(eRoleUpdateConfiguration, &desk));
    EXPECT_FALSE(fromFile.GetUser("nopass")->HasHash());
    EXPECT_EQ(quoted->EncodePed(ped), "");
}

TEST_F(UserFileTest, DocumentHasTheExactLayout) {
    CUserConfig config(false);
    EXPECT_EQ(Text(config),
              "<?xml version='1.0' encoding='UTF-8'?>\n<plxuserconfig>\n</plxuserconfig>\n");

    auto group = std::make_shared<CUserGroup>("Operators");
    group->AddRole(eRoleViewStatus, nullptr);
    config.AddGroup(group);
    auto admin = std::make_shared<CUser>("admin");
    admin->AddRole(eRoleSystemAdministrator, nullptr);
    admin->AddRole(eRoleSecurityAdministrator, nullptr);
    admin->AddGroup(group);
    admin->SetSalt(kSalt);
    admin->SetHash(kHash);
    config.AddUser(admin);
    config.AddUser(std::make_shared<CUser>("Admin"));
    EXPECT_EQ(Text(config),
              "<?xml version='1.0' encoding='UTF-8'?>\n"
              "<plxuserconfig>\n"
              "\t<usergroup name='Operators'>\n"
              "\t\t<partition name='Global'>\n"
              "\t\t\t<role>View Status</role>\n"
              "\t\t</partition>\n"
              "\t</usergroup>\n"
              "\t<user name='Admin'>\n"
              "\t\t<salt></salt>\n"
              "\t\t<hash></hash>\n"
              "\t\t<history>\n"
              "\t\t\t<fsalt></fsalt>\n"
              "\t\t\t<fhash></fhash>\n"
              "\t\t\t<ssalt></ssalt>\n"
              "\t\t\t<shash></shash>\n"
              "\t\t</history>\n"
              "\t</user>\n"
              "\t<user name='admin'>\n"
              "\t\t<salt>c2FsdHNhbHQ=</salt>\n"
              "\t\t<hash>E196ZhRPzw+wA84EjzHwJA==</hash>\n"
              "\t\t<ped></ped>\n"
              "\t\t<history>\n"
              "\t\t\t<fsalt></fsalt>\n"
              "\t\t\t<fhash></fhash>\n"
              "\t\t\t<ssalt></ssalt>\n"
              "\t\t\t<shash></shash>\n"
              "\t\t</history>\n"
              "\t\t<partition name='Global'>\n"
              "\t\t\t<role>Security Administrator</role>\n"
              "\t\t\t<role>System Administrator</role>\n"
              "\t\t</partition>\n"
              "\t\t<group name='Operators'/>\n"
              "\t</user>\n"
              "</plxuserconfig>\n");
}

TEST_F(UserFileTest, ReaderAcceptsWhatOtherWritersProduce) {
    // Older document element, a membership before the group's own element, a user in two
    // elements, a role with blanks, an unknown element, a text split by a character reference.
    const std::string text =
        "<?xml version='1.0'?>\n"
        "<nuvolaruserconfig>\n"
        " <user name='bob'><salt>c2FsdHNh&#98;HQ=</salt><hash>" +
        std::string(kHash) +
        "</hash><group name='late'/>"
        "  <partition name='Global'><role> Control </role><role>View Status</role></partition>"
        " </user>\n"
        " <usergroup name='late'><partition name='Global'><role>Control</role></partition>"
        " </usergroup>\n"
        " <extra name='x'><user name='carol'><ped>77</ped></user></extra>\n"
        " <user name='bob'><partition name='P'><role>View Configuration</role></partition>"
        "  <ped>5</ped></user>\n"
        "</nuvolaruserconfig>\n";
    CUserConfig config(false);
    ASSERT_TRUE(config.ReadString(text));
    auto bob = config.GetUser("bob");
    ASSERT_TRUE(bob);
    std::string salt;
    EXPECT_EQ(bob->EncodeSalt(salt), kSalt);
    EXPECT_TRUE(bob->HasRole(eRoleViewStatus, nullptr));
    EXPECT_FALSE(bob->CPermissionedEntity::HasRole(eRoleControl, nullptr));
    EXPECT_TRUE(bob->HasRole(eRoleControl, nullptr));  // through the group filled later
    const std::string p = "P";
    EXPECT_TRUE(bob->HasRole(eRoleViewConfiguration, &p));
    std::string ped;
    EXPECT_EQ(bob->EncodePed(ped), "5");
    EXPECT_TRUE(config.GetUser("carol"));
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Unrecognised XML element: <extra> name = [x]"), 1);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Unrecognised XML element: </extra>"), 1);
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Could not get role for string [ Control ]."), 1);

    // The next write uses the current element and puts the group first.
    const std::string written = Text(config);
    EXPECT_EQ(written.find("<plxuserconfig>"), 39u);
    EXPECT_LT(written.find("<usergroup name='late'>"), written.find("<user name='bob'>"));
}

TEST_F(UserFileTest, FailedLoadKeepsThePreviousUsersWithAnErrorLine) {
    CUserConfig config(false);
    Populate(config);
    ASSERT_TRUE(config.WriteFile());
    ASSERT_TRUE(config.ReadFile());
    auto before = config.GetUser("admin");
    const std::string text = Text(config);

    std::filesystem::create_directories(m_home.Path("outside"));
    const std::string secretFile = m_home.Path("outside/secret.txt").string();
    std::ofstream(secretFile) << "TOPSECRET";
    const std::string missing = m_home.Path("nowhere/user.xml").string();
    const std::string cut = text.substr(0, text.size() / 2);
    const std::string external =
        "<?xml version='1.0'?><!DOCTYPE plxuserconfig [<!ENTITY s SYSTEM 'file://" + secretFile +
        "'>]><plxuserconfig><user name='&s;'/></plxuserconfig>";
    const std::string laughs =
        "<?xml version='1.0'?><!DOCTYPE l [<!ENTITY a 'aaaaaaaaaa'>"
        "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
        "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
        "]><plxuserconfig><user name='&e;'/></plxuserconfig>";

    EXPECT_FALSE(config.ReadFile(&missing));
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "XML Parser error for file " + missing), 1);
    for (const std::string& bad : {cut, std::string("not xml"), std::string(), external, laughs}) {
        EXPECT_FALSE(config.ReadString(bad)) << bad;
    }
    std::ofstream(UserFile(), std::ios::trunc) << cut;
    EXPECT_FALSE(config.ReadFile());
    EXPECT_GE(CountLines(btl::LOG_LEVEL_ERROR, "Fatal XML Parser error ["), 3);

    EXPECT_EQ(config.GetUser("admin"), before);
    EXPECT_EQ(Text(config), text);
    EXPECT_TRUE(NeverLogged("TOPSECRET"));
}

TEST_F(UserFileTest, LoadReplacesEveryObject) {
    CUserConfig config(false);
    Populate(config);
    for (int i = 0; i < 300; ++i) {
        config.AddGroup(std::make_shared<CUserGroup>("R&D <" + std::to_string(i) + ">"));
    }
    const std::string text = Text(config);
    auto admin = config.GetUser("admin");
    auto operators = config.GetGroup("Operators");
    ASSERT_TRUE(config.ReadString(text));  // many escapes are no entity expansion
    EXPECT_TRUE(config.GetGroup("R&D <299>"));
    EXPECT_NE(config.GetUser("admin"), admin);
    EXPECT_FALSE(config.GetUser("admin")->IsMemberOf(operators));
    EXPECT_TRUE(admin->IsMemberOf(operators));
}

TEST_F(UserFileTest, WriterRespectsTheLockFile) {
    CUserConfig config(false);
    Populate(config);
    ASSERT_TRUE(config.WriteFile());
    const std::string before = ReadFile(UserFile());

    // Another writer holds the lock: nothing is written, and the caller is told.
    const int fd = ::open(LockFile().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    config.AddUser(std::make_shared<CUser>("late"));
    EXPECT_FALSE(config.WriteFile());
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR, "Could not create lock file " + LockFile()), 1);
    EXPECT_EQ(ReadFile(UserFile()), before);
    EXPECT_TRUE(std::filesystem::exists(LockFile()));

    // A lock file left behind by a writer that ended does not block the next write.
    ::close(fd);
    EXPECT_TRUE(config.WriteFile());
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    EXPECT_NE(ReadFile(UserFile()).find("<user name='late'>"), std::string::npos);

    const std::string unwritable = m_home.Path("nowhere/user.xml").string();
    EXPECT_FALSE(config.WriteFile(&unwritable));
    EXPECT_EQ(CountLines(btl::LOG_LEVEL_ERROR,
                         "Failed to write user definition file [" + unwritable + "]"),
              1);
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    EXPECT_TRUE(NeverLogged(kHash));
}

}  // namespace
}  // namespace nvl::permissions::edit
