// hcd-list run beside chosen test plug-ins in a private installation.
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

struct ProgramRun {
    int rc;
    std::string out;
    std::string err;
};

class HcdListTest : public ::testing::Test {
protected:
    void Install(const fs::path& from, const std::string& as) {
        const fs::path to = install_.Path("bin") / as;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    }
    void Good() { Install(fs::path(HCDTEST_GOOD_DIR) / "good.hcd", "good.hcd"); }
    void Bad(const std::string& name) { Install(fs::path(HCDTEST_BAD_DIR) / name, name); }
    ProgramRun RunList() {
        Install(plexaro::testing::BinDir() / "hcd-list", "hcd-list");
        const fs::path bin = install_.Path("bin");
        const std::string cmd = "'" + (bin / "hcd-list").string() + "' > '" +
                                (bin / "out.txt").string() + "' 2> '" + (bin / "err.txt").string() +
                                "'";
        ChildProcess child("/bin/sh", {"/bin/sh", "-c", cmd});
        const auto rc = child.Wait(std::chrono::seconds(30));
        return {rc.value_or(-1), ReadFile(bin / "out.txt"), ReadFile(bin / "err.txt")};
    }
    TempInstallation install_;
};

TEST_F(HcdListTest, ListsClassesWarnsAboutBadPluginsAndCleansUp) {
    Good();
    for (const char* bad : {"noproc.hcd", "notelf.hcd", "dup_a.hcd", "dup_b.hcd"}) Bad(bad);
    fs::create_directory(install_.Path("bin") / "folder.hcd");
    const ProgramRun run = RunList();
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.out,
              "TDUP\tDuplicate A\t0x04000862\t0\n"
              "TIN\tTest input\t0x00100061\t1\n"
              "TOUT\tTest output\t0x04000862\t0\n"
              "good.hcd cleanup: detached 2 classes\n");
    for (const char* warning :
         {"Warn: Handler class [TDUP] of HCD file [dup_b.hcd] is already defined.",
          "Warn: Failed to load HCD file [noproc.hcd]. GetProcAddress failed [Error:0][",
          "Warn: Failed to load HCD file [notelf.hcd]. LoadLibrary failed [Error:0][",
          "Warn: Skipped HCD file [folder.hcd]: not a regular file."})
        EXPECT_NE(run.err.find(warning), std::string::npos) << warning << "\n" << run.err;
}

TEST_F(HcdListTest, PluginOthersMayWriteIsSkipped) {
    Good();
    fs::permissions(install_.Path("bin") / "good.hcd", fs::perms::group_write,
                    fs::perm_options::add);
    const ProgramRun run = RunList();
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Skipped HCD file [good.hcd]: users other than its owner may write it."),
              std::string::npos);
}

TEST_F(HcdListTest, ThrowingPluginReachesCallerAfterOthersAreUnloaded) {
    Bad("dup_a.hcd");
    Good();
    Bad("throwing.hcd");
    const ProgramRun run = RunList();
    EXPECT_EQ(run.rc, 1);
    // good.hcd was loaded before the throwing one and is cleaned up on the way out.
    EXPECT_EQ(run.out, "good.hcd cleanup: detached 2 classes\n");
    EXPECT_NE(run.err.find("Error: loading the handler class definitions failed: test plug-in "
                           "refuses to load"),
              std::string::npos)
        << run.err;
}

TEST_F(HcdListTest, NoPluginsListNothing) {
    const ProgramRun run = RunList();
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace
