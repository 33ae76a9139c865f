#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "Brantel/BTLArchive.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::CArchiveSupport;
using btl::IArchiveObserver;
using plexaro::testing::ChildProcess;
using plexaro::testing::TempInstallation;

namespace {

// Runs a command and returns its exit status and output.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The entry names of an archive, in archive order.
std::vector<std::string> Entries(const std::filesystem::path& zip) {
    const auto [status, output] = RunCommand("unzip -Z1 '" + zip.string() + "'");
    std::vector<std::string> names;
    if (status != 0) return names;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        names.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return names;
}

// Records every call; can skip or stop at chosen files; lets a test wait for the end.
class RecordingObserver : public IArchiveObserver {
public:
    int before = btl::kArchiveFileNow;
    std::string stopAfter;  // answer kArchiveStop from OnFileArchived for this name
    std::vector<std::string> archived;
    std::thread::id callbackThread;

    int OnBeforeArchiveFile(const std::string& path, const std::string& name) override {
        callbackThread = std::this_thread::get_id();
        EXPECT_EQ(path.substr(path.size() - name.size()), name);
        return before;
    }
    int OnFileArchived(const std::string&, const std::string& name) override {
        archived.push_back(name);
        return name == stopAfter ? btl::kArchiveStop : btl::kArchiveFileNow;
    }
    void OnArchivingComplete(bool success, int files, const std::string& archivePath,
                             const std::string& filePath) override {
        std::lock_guard<std::mutex> lock(mutex_);
        completed_ = true;
        success_ = success;
        files_ = files;
        paths_ = archivePath + filePath;
        done_.notify_all();
    }
    // Waits for OnArchivingComplete (at most 30 s); false on time-out.
    bool WaitForCompletion(bool& success, int& files, std::string& paths) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(30), [&] { return completed_; })) {
            return false;
        }
        success = success_;
        files = files_;
        paths = paths_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool completed_ = false;
    bool success_ = false;
    int files_ = 0;
    std::string paths_;
};

class ArchiveTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    std::filesystem::path a_ = inst_.Path("a");
    std::filesystem::path b_ = inst_.Path("b");
    std::filesystem::path out_ = inst_.Path("out");

    void SetUp() override {
        for (const auto& dir : {a_, b_, out_, a_ / "folder.csv"}) {
            std::filesystem::create_directories(dir);
        }
        WriteText(a_ / "one.csv", std::string(5000, '1'));
        WriteText(a_ / "two.CSV", "2,2,2\n");
        WriteText(a_ / "notes.txt", "not archived\n");
        WriteText(b_ / "x.log", "log line\n");
    }

    std::vector<std::string> Patterns() const {
        return {(a_ / "*.csv").string(), (b_ / "*.log").string()};
    }
    std::string Folder() const { return out_.string() + "/"; }
};

TEST_F(ArchiveTest, SynchronousRunArchivesMatchingFilesOnly) {
    WriteText(out_ / "arch.zip", "an older file of that name is replaced");
    CArchiveSupport archiver(false, Patterns(), nullptr);
    ASSERT_TRUE(archiver.CreateArchive(Folder(), "arch.zip"));
    EXPECT_EQ(archiver.GetFilesArchived(), 3u);
    EXPECT_EQ(archiver.GetArchiveDir(), "");  // the run's Close empties both texts
    EXPECT_EQ(archiver.GetArchiveFile(), "");
    const auto [status, output] = RunCommand("unzip -t '" + (out_ / "arch.zip").string() + "'");
    EXPECT_EQ(status, 0) << output;
    auto names = Entries(out_ / "arch.zip");
    std::sort(names.begin(), names.begin() + 2);  // the order within a folder is the system's
    EXPECT_EQ(names, (std::vector<std::string>{"one.csv", "two.CSV", "x.log"}));
    const auto [s2, content] =
        RunCommand("unzip -p '" + (out_ / "arch.zip").string() + "' one.csv");
    EXPECT_EQ(content, std::string(5000, '1'));

    // Running again adds to the count; sources are untouched.
    ASSERT_TRUE(archiver.CreateArchive(Folder(), "again.zip"));
    EXPECT_EQ(archiver.GetFilesArchived(), 6u);
    EXPECT_TRUE(std::filesystem::exists(a_ / "one.csv"));
}

TEST_F(ArchiveTest, EntriesCarryTheLocalTimeOfTheLastWrite) {
    struct tm t {};
    t.tm_year = 2021 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 27;
    t.tm_isdst = -1;
    const struct timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (b_ / "x.log").c_str(), times, 0), 0);
    CArchiveSupport archiver(false, {(b_ / "*.log").string()}, nullptr);
    ASSERT_TRUE(archiver.CreateArchive(Folder(), "t.zip"));
    const auto [status, listing] = RunCommand("unzip -Z -T '" + (out_ / "t.zip").string() + "'");
    EXPECT_NE(listing.find("20210615.134526 x.log"), std::string::npos) << listing;  // 2 s steps
}

TEST_F(ArchiveTest, ObserverSkipsAndStops) {
    RecordingObserver skipAll;
    skipAll.before = btl::kArchiveSkip;
    CArchiveSupport skipping(false, Patterns(), &skipAll);
    ASSERT_TRUE(skipping.CreateArchive(Folder(), "empty.zip"));
    EXPECT_EQ(skipping.GetFilesArchived(), 0u);
    EXPECT_TRUE(Entries(out_ / "empty.zip").empty());
    EXPECT_EQ(std::filesystem::file_size(out_ / "empty.zip"), 22u);  // the directory's end only

    // Stopping after the first file of the first pattern ends that pattern only. The order
    // within a folder is the file system's: a first run finds which file comes first.
    WriteText(a_ / "three.csv", "3");
    RecordingObserver order;
    CArchiveSupport all(false, Patterns(), &order);
    ASSERT_TRUE(all.CreateArchive(Folder(), "all.zip"));
    ASSERT_EQ(order.archived.size(), 4u);
    RecordingObserver stopper;
    stopper.stopAfter = order.archived[0];
    CArchiveSupport stopping(false, Patterns(), &stopper);
    ASSERT_TRUE(stopping.CreateArchive(Folder(), "stopped.zip"));
    EXPECT_EQ(stopper.archived, (std::vector<std::string>{order.archived[0], "x.log"}));
    EXPECT_EQ(Entries(out_ / "stopped.zip").size(), 2u);
}

TEST_F(ArchiveTest, AsynchronousRunReportsOnItsOwnThread) {
    RecordingObserver observer;
    CArchiveSupport archiver(true, Patterns(), &observer);
    ASSERT_TRUE(archiver.CreateArchive(Folder(), "async.zip"));
    bool success = false;
    int files = 0;
    std::string paths = "unset";
    ASSERT_TRUE(observer.WaitForCompletion(success, files, paths));
    EXPECT_TRUE(success);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(paths, "");
    EXPECT_NE(observer.callbackThread, std::this_thread::get_id());
    EXPECT_EQ(RunCommand("unzip -t '" + (out_ / "async.zip").string() + "'").first, 0);
}

TEST_F(ArchiveTest, RefusedRuns) {
    CArchiveSupport none(false, {}, nullptr);
    EXPECT_FALSE(none.CreateArchive(Folder(), "none.zip"));
    EXPECT_FALSE(std::filesystem::exists(out_ / "none.zip"));
    CArchiveSupport noFolder(false, {"*.csv"}, nullptr);
    EXPECT_FALSE(noFolder.CreateArchive(Folder(), "nofolder.zip"));
    CArchiveSupport noName(false, Patterns(), nullptr);
    EXPECT_FALSE(noName.CreateArchive(Folder(), ""));
    CArchiveSupport badFolder(false, Patterns(), nullptr);
    EXPECT_FALSE(badFolder.CreateArchive(inst_.Path("missing").string() + "/", "x.zip"));

    // The archive in the folder it archives does not swallow itself.
    CArchiveSupport self(false, {(out_ / "*").string()}, nullptr);
    WriteText(out_ / "data.bin", "data");
    ASSERT_TRUE(self.CreateArchive(Folder(), "self.zip"));
    EXPECT_EQ(Entries(out_ / "self.zip"), std::vector<std::string>{"data.bin"});
}

// A derived archiver chooses its files; an archive that cannot be completed (here: beyond the
// process's file-size limit, as on a full disk) is a failed run, so nobody deletes sources.
TEST_F(ArchiveTest, FailedWritesFailTheRun) {
    class SmallFilesOnly : public CArchiveSupport {
    public:
        using CArchiveSupport::CArchiveSupport;

    protected:
        bool MatchFile(btl::BTLFindData& entry) override { return entry.size_bytes < 100; }
    };
    SmallFilesOnly small(false, Patterns(), nullptr);
    ASSERT_TRUE(small.CreateArchive(Folder(), "small.zip"));
    EXPECT_EQ(Entries(out_ / "small.zip").size(), 2u);  // one.csv is too big

    std::string noise(512 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    WriteText(b_ / "noise.log", noise);
    ChildProcess child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {256 * 1024, 256 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        CArchiveSupport archiver(false, {(b_ / "*.log").string()}, nullptr);
        return archiver.CreateArchive(Folder(), "full.zip") ? 11 : 0;
    });
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
}

}  // namespace
