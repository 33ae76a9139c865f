#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "PlexaroConst/NvlConst.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "UserAdmin/UserConfig.h"

namespace nvl::permissions::edit {
namespace {

using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

void WriteAtomically(const fs::path& path, const std::string& data) {
    const fs::path temp = path.string() + ".tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << data;
    fs::rename(temp, path);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class MultiProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        fs::create_directories(ConfigDir());
    }
    void TearDown() override { nvlconst::DestroyInstance(); }

    fs::path ConfigDir() const { return m_home.Path("config"); }
    fs::path Exchange(const std::string& name) {
        const fs::path dir = m_home.Path("exchange-" + name);
        fs::create_directories(dir);
        return dir;
    }
    static std::unique_ptr<ChildProcess> Peer(const std::vector<std::string>& args) {
        std::vector<std::string> argv{PLEXARO_USERADMIN_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(PLEXARO_USERADMIN_PEER, argv);
    }
    static std::string Users(const std::vector<std::string>& names) {
        CUserConfig config(false);
        for (const auto& name : names) {
            auto user = std::make_shared<CUser>(name);
            user->SetPassword("secret-" + name);
            config.AddUser(user);
        }
        config.AddUser(std::make_shared<CUser>("nopass"));
        std::string text;
        config.WriteString(text);
        return text;
    }

    plexaro::testing::TempInstallation m_home;
};

TEST_F(MultiProcessTest, ClientProvesThePasswordToTheServer) {
    WriteAtomically(ConfigDir() / "user.xml", Users({"alice"}));
    enum Tamper { eNone, eExtraCharacter, eChangedChallenge };
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        Tamper tamper;
        int serverExit;
    } const kCases[] = {
        {"right", "alice", "secret-alice", eNone, 0},
        {"wrong_password", "alice", "secret-alicE", eNone, 1},
        {"extra_character", "alice", "secret-alice", eExtraCharacter, 1},
        {"changed_challenge", "alice", "secret-alice", eChangedChallenge, 1},
        {"no_password", "nopass", "", eNone, 3},
        {"unknown", "mallory", "x", eNone, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = Exchange(c.name);
        auto server = Peer({"serve", c.user, dir.string()});
        if (c.serverExit == 3) {
            EXPECT_EQ(server->Wait(10s), 3);
            EXPECT_FALSE(fs::exists(dir / "challenge"));
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir / "challenge"); }));
        std::vector<std::string> args{"respond", c.user, c.password, dir.string()};
        if (c.tamper == eChangedChallenge) {
            std::string challenge = ReadFile(dir / "challenge");
            challenge = challenge.substr(challenge.find('\n') + 1);
            challenge[3] = challenge[3] == 'A' ? 'B' : 'A';
            args.push_back(challenge);
        }
        EXPECT_EQ(Peer(args)->Wait(10s), 0);
        std::string response = ReadFile(dir / "answer");
        EXPECT_EQ(response.size(), 24u);
        if (c.tamper == eExtraCharacter) response += "\n";
        WriteAtomically(dir / "response", response);
        EXPECT_EQ(server->Wait(10s), c.serverExit);
    }
}

TEST_F(MultiProcessTest, WatcherLoadsWhatOthersWriteOnceTheLockFileIsGone) {
    WriteAtomically(ConfigDir() / "user.xml", Users({"alice"}));
    const fs::path dir = Exchange("watch");
    const fs::path log = dir / "watcher_Current.log";
    auto watcher = Peer({"watch", dir.string()});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir / "ready"); }));
    const std::string kLoaded =
        "Loaded user definition file [" + (ConfigDir() / "user.xml").string();
    auto loads = [&] { return Count(ReadFile(log), kLoaded); };
    EXPECT_EQ(loads(), 1);

    // A writer holding the lock file: the new file waits until the lock file is gone.
    const fs::path lock = ConfigDir() / "user.lock";
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    WriteAtomically(ConfigDir() / "user.xml", Users({"alice", "carol"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(Count(ReadFile(log), "Adding user [carol]"), 0);
    fs::remove(lock);
    ::close(fd);
    EXPECT_TRUE(WaitUntil([&] { return loads() == 2; }));
    EXPECT_EQ(Count(ReadFile(log), "Adding user [carol]"), 1);

    // Another process writing through the library.
    EXPECT_EQ(Peer({"write", "dave"})->Wait(10s), 0);
    EXPECT_TRUE(WaitUntil([&] { return loads() == 3; }));
    EXPECT_EQ(Count(ReadFile(log), "Adding user [dave]"), 1);
    EXPECT_FALSE(fs::exists(lock));

    // A malformed file is refused with an error line; the next good one loads.
    WriteAtomically(ConfigDir() / "user.xml", "<plxuserconfig><user name='x'>");
    EXPECT_TRUE(WaitUntil([&] {
        return Count(ReadFile(log),
                     "XML Parser error for file " + (ConfigDir() / "user.xml").string()) == 1;
    }));
    EXPECT_EQ(loads(), 3);
    WriteAtomically(ConfigDir() / "user.xml", Users({"erin"}));
    EXPECT_TRUE(WaitUntil([&] { return loads() == 4; }));

    const std::string text = ReadFile(log);
    EXPECT_EQ(Count(text, "secret-"), 0);
    watcher->Kill();
}

}  // namespace
}  // namespace nvl::permissions::edit
