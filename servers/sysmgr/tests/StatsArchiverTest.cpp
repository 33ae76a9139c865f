// Statistics archiving through real files: which files are old enough, the zip each becomes
// (checked with unzip -t), what stays behind, the first run's delay and one run a day.

#include <Brantel/BTLLogging.h>
#include <PlexaroTesting/ManualClock.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StatsArchiver.h"
#include "SysMgrHarness.h"

namespace {

namespace fs = std::filesystem;
using sysmgrtest::WaitFor;

constexpr std::time_t c_now = 1800000000;
constexpr std::time_t c_day_s = 24 * 3600;

class StatsArchiverTest : public ::testing::Test {
protected:
    fs::path Folder() const { return m_root.Path("stats"); }

    void Write(const std::string& name, std::time_t age_s) {
        fs::create_directories(Folder());
        const fs::path path = Folder() / name;
        std::ofstream(path) << "statistics of " << name << "\n";
        const auto when = std::chrono::file_clock::from_sys(
            std::chrono::system_clock::from_time_t(c_now - age_s));
        fs::last_write_time(path, when);
    }
    bool Exists(const std::string& name) const { return fs::exists(Folder() / name); }

    // Runs one synchronous archiving of the folder.
    void RunOnce() {
        CStatsArchiveWorker worker(false, (Folder() / "*.txt").string(), nullptr, m_clock);
        EXPECT_TRUE(worker.CreateArchive(Folder().string() + "/", "temp.tmp"));
    }

    static bool ZipTests(const fs::path& zip) {
        const std::string command = "unzip -tq '" + zip.string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static std::string ZipListing(const fs::path& zip) {
        const std::string command = "unzip -Z1 '" + zip.string() + "' 2>/dev/null";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
            pclose(pipe);
        }
        return text;
    }

    plexaro::testing::TempInstallation m_root;
    plexaro::testing::ManualClock m_clock{c_now * 1000};
};

TEST_F(StatsArchiverTest, FilesOlderThanEightDaysBecomeZipsOfTheirArcCopy) {
    struct Case {
        const char* name;
        std::time_t age_s;
        bool archived;
    } const cases[] = {
        {"old", 8 * c_day_s + 1, true},
        {"older", 30 * c_day_s, true},
        {"exactly", 8 * c_day_s, false},
        {"young", c_day_s, false},
    };
    for (const Case& c : cases) Write(std::string(c.name) + ".txt", c.age_s);
    Write("notes.log", 30 * c_day_s);
    RunOnce();
    for (const Case& c : cases) {
        const std::string base = c.name;
        EXPECT_EQ(Exists(base + ".zip"), c.archived) << base;
        EXPECT_EQ(Exists(base + ".txt"), !c.archived) << base;
        EXPECT_FALSE(Exists(base + ".arc")) << base;
        if (c.archived) {
            EXPECT_TRUE(ZipTests(Folder() / (base + ".zip"))) << base;
            EXPECT_EQ(ZipListing(Folder() / (base + ".zip")), base + ".arc\n");
        }
    }
    EXPECT_TRUE(Exists("notes.log"));
    EXPECT_FALSE(Exists("notes.zip"));
}

TEST_F(StatsArchiverTest, UpperCaseExtensionEndsTheRunAndKeepsTheFile) {
    Write("SHOUT.TXT", 30 * c_day_s);
    RunOnce();
    EXPECT_TRUE(Exists("SHOUT.TXT"));
    EXPECT_FALSE(Exists("SHOUT.zip"));
    EXPECT_FALSE(Exists("SHOUT.arc"));
}

TEST_F(StatsArchiverTest, FirstRunAfterTheStartStepsThenOncePerDay) {
    fs::create_directories(Folder());
    CStatArchiver archiver(Folder().string() + "/", m_clock);
    Write("a.txt", 9 * c_day_s);
    for (uint32_t i = 0; i < CStatArchiver::c_startSteps; ++i) archiver.OnTimer();
    EXPECT_FALSE(archiver.IsBusy());
    EXPECT_TRUE(Exists("a.txt"));

    archiver.OnTimer();
    ASSERT_TRUE(WaitFor([&] { return !archiver.IsBusy(); }));
    EXPECT_TRUE(Exists("a.zip"));

    // Same day: no second run.
    Write("b.txt", 9 * c_day_s);
    archiver.OnTimer();
    EXPECT_FALSE(archiver.IsBusy());
    EXPECT_TRUE(Exists("b.txt"));

    m_clock.Advance_s(c_day_s);  // the next local day
    archiver.OnTimer();
    ASSERT_TRUE(WaitFor([&] { return !archiver.IsBusy(); }));
    EXPECT_TRUE(Exists("b.zip"));
    EXPECT_FALSE(Exists("b.txt"));
}

TEST_F(StatsArchiverTest, StopRequestArchivesNothingMore) {
    fs::create_directories(Folder());
    CStatArchiver archiver(Folder().string() + "/", m_clock);
    Write("a.txt", 9 * c_day_s);
    Write("b.txt", 9 * c_day_s);
    archiver.RequestStop();
    for (uint32_t i = 0; i <= CStatArchiver::c_startSteps; ++i) archiver.OnTimer();
    ASSERT_TRUE(WaitFor([&] { return !archiver.IsBusy(); }));
    EXPECT_TRUE(Exists("a.txt"));
    EXPECT_TRUE(Exists("b.txt"));
    EXPECT_FALSE(Exists("a.arc"));
    EXPECT_FALSE(Exists("b.arc"));
}

}  // namespace
