// Plays one process of a multi-process user administration test. Files in <dir> carry the
// exchange; each is written to a temporary name and renamed, so readers never see half of it.
//
//   serve <user> <dir>        server: challenge -> <dir>/challenge ("salt\nchallenge"), then
//                             waits for <dir>/response and authenticates it. Exit 0 logged on,
//                             1 refused, 3 no challenge (unknown user or no password), 2 trouble.
//   respond <user> <password> <dir> [challenge]
//                             client: answers <dir>/challenge (or the given challenge) from the
//                             password into <dir>/answer. Exit 0.
//   watch <dir>               reads the user file, watches it with logging at debug level into
//                             <dir>, touches <dir>/ready and runs until killed.
//   write <user>              adds a user to the user file and writes it with the lock file.
//                             Exit 0 when written.

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <cstdio>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLLogging.h"
#include "UserAdmin/Permissions.h"
#include "UserAdmin/UserConfig.h"

namespace {

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

void WriteAtomically(const std::string& path, const std::string& data) {
    const std::string temp = path + ".tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << data;
    std::rename(temp.c_str(), path.c_str());
}

bool WaitForFile(const std::string& path, std::string& out) {
    for (int i = 0; i < 2000; ++i) {
        if (ReadWhole(path, out)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The user configuration is registered with the event manager: it goes first.
struct UserConfigScope {
    explicit UserConfigScope(btl::BTLEventManager& events) {
        nvl::permissions::ReadUserConfig(events, nullptr);
    }
    ~UserConfigScope() { nvl::permissions::DestroyUserConfig(); }
};

int Serve(const std::string& user, const std::string& dir) {
    btl::BTLEventManager events;
    UserConfigScope users(events);
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) return 3;
    WriteAtomically(dir + "/challenge", salt + "\n" + challenge);
    std::string response;
    if (!WaitForFile(dir + "/response", response)) return 2;
    return nvl::permissions::AuthenticateUser(user, challenge, response) ? 0 : 1;
}

int Respond(const std::string& user, const std::string& password, const std::string& dir,
            const char* override) {
    std::string exchange;
    if (!WaitForFile(dir + "/challenge", exchange)) return 2;
    const size_t split = exchange.find('\n');
    if (split == std::string::npos) return 2;
    const std::string salt = exchange.substr(0, split);
    const std::string challenge = override != nullptr ? override : exchange.substr(split + 1);
    nvl::permissions::SetUserPassword(user, salt, password);
    std::string response;
    nvl::permissions::RespondToChallengeForUser(user, challenge, response);
    WriteAtomically(dir + "/answer", response);
    return 0;
}

int Watch(const std::string& dir) {
    btl::InitializeLoggingDir("watcher", false, dir.c_str(), false, false);
    btl::SetLoggingLevel(6);
    btl::BTLEventManager events;
    UserConfigScope users(events);
    WriteAtomically(dir + "/ready", "ready");
    events.Run();
    return 0;
}

int Write(const std::string& user) {
    nvl::permissions::edit::CUserConfig config(false);
    config.ReadFile();
    config.AddUser(std::make_shared<nvl::permissions::edit::CUser>(user));
    return config.WriteFile() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 4) return Serve(argv[2], argv[3]);
    if (mode == "respond" && (argc == 5 || argc == 6)) {
        return Respond(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    }
    if (mode == "watch" && argc == 3) return Watch(argv[2]);
    if (mode == "write" && argc == 3) return Write(argv[2]);
    std::cerr << "usage: useradmin_peer serve|respond|watch|write ...\n";
    return 2;
}
