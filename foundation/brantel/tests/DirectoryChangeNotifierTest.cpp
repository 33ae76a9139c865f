#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Brantel/BTLDirectoryChangeNotifier.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLWaitableTimer.h"
#include "EventLoopTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kImportFilter =
    btl::FILE_NOTIFY_CHANGE_FILE_NAME | btl::FILE_NOTIFY_CHANGE_LAST_WRITE;  // 17

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Changes reach inotify before the system call that makes them returns, so a wait of 0 ms
// right after an action sees exactly what the action signalled.
bool Signalled(const btl::BTLDirectoryChangeNotifier& notifier) {
    return btl::WaitForObject(notifier, 0) == btl::kWaitObject0;
}

class DirectoryChangeNotifierTest : public ::testing::Test {
protected:
    DirectoryChangeNotifierTest() : folder_(install_.Path("watched")) {
        fs::create_directories(folder_ / "sub");
        WriteFile(folder_ / "old.txt", "old");
        WriteFile(folder_ / "sub" / "old.txt", "old");
    }

    plexaro::testing::TempInstallation install_;
    eventlooptest::LogCapture logs_;
    fs::path folder_;
};

TEST_F(DirectoryChangeNotifierTest, MissingFolderIsLoggedAndLeavesNoHandle) {
    btl::BTLDirectoryChangeNotifier notifier;
    const std::string missing = (folder_ / "missing").string();
    EXPECT_FALSE(notifier.Create(missing, false, 1));
    EXPECT_TRUE(
        logs_.Has(btl::LOG_LEVEL_ERROR, "An error occurred creating change notification for [" +
                                            missing + "]: [No such file or directory]"));
    EXPECT_FALSE(notifier.IsOK());
    EXPECT_EQ(notifier.GetHandle(), btl::kInvalidHandle);
    EXPECT_FALSE(notifier.ResetChangeEvent());

    // A file is no folder; an empty filter watches nothing.
    EXPECT_FALSE(notifier.Create((folder_ / "old.txt").string(), false, 1));
    EXPECT_FALSE(notifier.Create(folder_.string(), false, 0));
    EXPECT_FALSE(notifier.IsOK());
}

TEST_F(DirectoryChangeNotifierTest, SignalsTheChangesOfItsFilterOnly) {
    struct Case {
        const char* what;
        bool subtree;
        uint32_t filter;
        std::function<void(const fs::path&)> change;
        bool signals;
    } cases[] = {
        {"new file, names", false, 1, [](auto& d) { WriteFile(d / "new.txt", "x"); }, true},
        {"rewrite, names", false, 1, [](auto& d) { WriteFile(d / "old.txt", "x"); }, false},
        {"rewrite, writes", false, 16, [](auto& d) { WriteFile(d / "old.txt", "x"); }, true},
        {"rename, names", false, 1, [](auto& d) { fs::rename(d / "old.txt", d / "renamed.txt"); },
         true},
        {"delete, names", false, 1, [](auto& d) { fs::remove(d / "old.txt"); }, true},
        {"new folder, names", false, 1, [](auto& d) { fs::create_directory(d / "n"); }, false},
        {"new folder, folders", false, 2, [](auto& d) { fs::create_directory(d / "n"); }, true},
        {"chmod, names", false, 1, [](auto& d) { chmod((d / "old.txt").c_str(), 0600); }, false},
        {"chmod, attributes", false, 4, [](auto& d) { chmod((d / "old.txt").c_str(), 0600); },
         true},
        {"write in sub-folder, tree", true, kImportFilter,
         [](auto& d) { WriteFile(d / "sub" / "old.txt", "x"); }, true},
        {"write in sub-folder, no tree", false, kImportFilter,
         [](auto& d) { WriteFile(d / "sub" / "old.txt", "x"); }, false},
        {"new file in sub-folder, no tree", false, kImportFilter,
         [](auto& d) { WriteFile(d / "sub" / "new.txt", "x"); }, false},
    };
    for (const auto& c : cases) {
        const fs::path dir = install_.Path(std::string("case-") + c.what);
        fs::copy(folder_, dir, fs::copy_options::recursive);
        btl::BTLDirectoryChangeNotifier notifier;
        ASSERT_TRUE(notifier.Create(dir.string(), c.subtree, c.filter)) << c.what;
        EXPECT_FALSE(Signalled(notifier)) << c.what;
        c.change(dir);
        EXPECT_EQ(Signalled(notifier), c.signals) << c.what;
    }
}

TEST_F(DirectoryChangeNotifierTest, SignalStaysUntilResetAndNoLaterChangeIsLost) {
    btl::BTLDirectoryChangeNotifier notifier;
    ASSERT_TRUE(notifier.Create(folder_.string(), false, 1));
    WriteFile(folder_ / "a", "");
    EXPECT_TRUE(Signalled(notifier));
    EXPECT_TRUE(Signalled(notifier));  // still set
    WriteFile(folder_ / "b", "");      // after the signal was taken, before the reset
    ASSERT_TRUE(notifier.ResetChangeEvent());
    EXPECT_TRUE(Signalled(notifier));
    ASSERT_TRUE(notifier.ResetChangeEvent());
    EXPECT_FALSE(Signalled(notifier));
}

TEST_F(DirectoryChangeNotifierTest, FollowsFoldersThatAppearAndLeaveTheTree) {
    btl::BTLDirectoryChangeNotifier notifier;
    ASSERT_TRUE(notifier.Create(folder_.string() + "/", true, kImportFilter));

    // An empty new folder is no change of this filter, but it is watched from then on.
    fs::create_directory(folder_ / "fresh");
    EXPECT_FALSE(Signalled(notifier));
    WriteFile(folder_ / "fresh" / "f", "x");
    EXPECT_TRUE(Signalled(notifier));
    ASSERT_TRUE(notifier.ResetChangeEvent());

    // A file made in a new folder before the notifier looked still counts.
    fs::create_directories(folder_ / "deep" / "er");
    WriteFile(folder_ / "deep" / "er" / "f", "x");
    EXPECT_TRUE(Signalled(notifier));
    ASSERT_TRUE(notifier.ResetChangeEvent());
    WriteFile(folder_ / "deep" / "er" / "f", "y");
    EXPECT_TRUE(Signalled(notifier));
    ASSERT_TRUE(notifier.ResetChangeEvent());

    // A folder moved within the tree is watched under its new name; one moved out is not.
    fs::rename(folder_ / "deep", folder_ / "sub" / "moved");
    EXPECT_FALSE(Signalled(notifier));
    WriteFile(folder_ / "sub" / "moved" / "er" / "f", "z");
    EXPECT_TRUE(Signalled(notifier));
    ASSERT_TRUE(notifier.ResetChangeEvent());
    const fs::path outside = install_.Path("outside");
    fs::rename(folder_ / "sub", outside);
    EXPECT_FALSE(Signalled(notifier));
    WriteFile(outside / "moved" / "er" / "f", "z");
    WriteFile(outside / "old.txt", "z");
    EXPECT_FALSE(Signalled(notifier));
}

TEST_F(DirectoryChangeNotifierTest, ClosesItsDescriptorsOnDestructionOrClose) {
    btl::HANDLE handle;
    {
        btl::BTLDirectoryChangeNotifier notifier;
        ASSERT_TRUE(notifier.Create(folder_.string(), true, 1));
        handle = notifier.GetHandle();
        ASSERT_NE(fcntl(handle, F_GETFD), -1);
    }
    EXPECT_EQ(fcntl(handle, F_GETFD), -1);

    btl::BTLDirectoryChangeNotifier notifier;
    ASSERT_TRUE(notifier.Create(folder_.string(), true, 1));
    handle = notifier.GetHandle();
    notifier.Close();
    EXPECT_FALSE(notifier.IsOK());
    EXPECT_EQ(fcntl(handle, F_GETFD), -1);
    notifier.Close();  // nothing more
}

// The way its users run it: registered with an event manager, re-armed in the sink.
class Watcher : public btl::IBTLEventManagerSink {
public:
    explicit Watcher(btl::BTLDirectoryChangeNotifier& notifier) : notifier_(notifier) {}
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        EXPECT_TRUE(notifier_.ResetChangeEvent());
        if (++signals_ == 2) btl::PostQuitMessage(0);
        return true;
    }
    int signals_ = 0;

private:
    btl::BTLDirectoryChangeNotifier& notifier_;
};

class Step : public btl::IBTLEventManagerSink {
public:
    explicit Step(std::function<void()> action) : action_(std::move(action)) {}
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

TEST_F(DirectoryChangeNotifierTest, ReportsToTheEventLoop) {
    btl::BTLEventManager manager;
    btl::BTLDirectoryChangeNotifier notifier;
    ASSERT_TRUE(notifier.Create(folder_.string(), true, kImportFilter));
    Watcher watcher(notifier);
    ASSERT_TRUE(manager.RegisterObject(&notifier, &watcher));

    // A periodic timer makes one change per tick; a safety timer ends a loop that hears none.
    int ticks = 0;
    btl::BTLWaitableTimer changes;
    Step change([&] { WriteFile(folder_ / "sub" / "f", std::to_string(++ticks)); });
    ASSERT_TRUE(manager.RegisterObject(&changes, &change));
    changes.Set(-10 * 10000, 20, false);
    btl::BTLWaitableTimer safety;
    Step quit([] { btl::PostQuitMessage(1); });
    ASSERT_TRUE(manager.RegisterObject(&safety, &quit));
    safety.Set(-10000LL * 10000, 0, false);

    EXPECT_EQ(manager.Run(), 0);
    EXPECT_EQ(watcher.signals_, 2);
    manager.UnregisterObject(&notifier);
    manager.UnregisterObject(&changes);
    manager.UnregisterObject(&safety);
}

}  // namespace
