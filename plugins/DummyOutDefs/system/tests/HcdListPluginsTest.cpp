// hcd-list over the built TcpInDefs and DummyOutDefs plug-ins in a private installation.
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using plexaro::testing::BinDir;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

TEST(HcdListPluginsTest, ListsTheClassesOfBothPlugins) {
    TempInstallation install;
    const fs::path bin = install.Path("bin");
    fs::create_directories(bin);
    for (const char* file : {"hcd-list", "TcpInDefs.hcd", "DummyOutDefs.hcd"}) {
        fs::copy_file(BinDir() / file, bin / file, fs::copy_options::overwrite_existing);
        fs::permissions(bin / file, fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    }
    const std::string cmd = "'" + (bin / "hcd-list").string() + "' > '" +
                            (bin / "out.txt").string() + "' 2> '" + (bin / "err.txt").string() +
                            "'";
    ChildProcess child("/bin/sh", {"/bin/sh", "-c", cmd});
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)).value_or(-1), 0);
    // Plug-ins load in name order; each lists its classes in the order it registers them.
    EXPECT_EQ(ReadFile(bin / "out.txt"),
              "TESTO\tTEST Output\t0x04A02862\t0\n"
              "TESTI\tTEST Input\t0x20546071\t1\n"
              "NULLO\tNull Output\t0x04A00862\t0\n"
              "NULLI\tNull Input\t0x20444071\t0\n"
              "TCPI\tTCP Input\t0x00041171\t0\n");
    EXPECT_EQ(ReadFile(bin / "err.txt"), "");
}

}  // namespace
