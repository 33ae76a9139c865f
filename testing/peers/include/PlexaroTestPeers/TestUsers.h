#pragma once

// The user file of the current installation, for tests whose status clients log on by
// challenge. Every user has the password kTestUserPassword.

#include <UserAdmin/Permissions.h>

#include <string>
#include <vector>

namespace plexaro::testing {

inline constexpr const char* kTestUserPassword = "secret";

struct TestUser {
    std::string name;
    std::vector<nvl::permissions::EUserRole> roles;
};

// Starts the process's user configuration afresh in the folder the runtime parameters name
// now, with exactly `users`, and writes its file. The scripted status clients of this process
// answer their challenges from it. False when the file cannot be written.
bool WriteTestUsers(const std::vector<TestUser>& users);

}  // namespace plexaro::testing
