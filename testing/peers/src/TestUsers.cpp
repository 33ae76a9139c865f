#include <PlexaroTestPeers/TestUsers.h>

#include <PlexaroConst/NvlConst.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <filesystem>
#include <memory>

namespace plexaro::testing {

bool WriteTestUsers(const std::vector<TestUser>& users) {
    namespace edit = nvl::permissions::edit;
    nvlconst::DestroyInstance();
    edit::CUserConfig::DestroyInstance();
    std::filesystem::create_directories(nvlconst::GetFileLocationConfig());
    auto* config = edit::CUserConfig::Instance();
    for (const TestUser& entry : users) {
        auto user = std::make_shared<edit::CUser>(entry.name);
        for (auto role : entry.roles) user->AddRole(role, nullptr);
        // A fixed salt keeps the file the same from run to run.
        user->SetSalt("c2FsdHNhbHQ=");
        user->SetPassword(kTestUserPassword);
        config->AddUser(user);
    }
    return config->WriteFile();
}

}  // namespace plexaro::testing
