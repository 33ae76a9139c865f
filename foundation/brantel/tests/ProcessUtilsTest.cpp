#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "Brantel/BTLTick.h"
#include "LoggingTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

TEST(InstallRoot, FollowsPlexaroHome) {
    plexaro::testing::TempInstallation install;
    EXPECT_EQ(std::string(btl::GetInstallRootPath()), install.Home().string());
    const std::string withSlash = install.Home().string() + "/bin/../";
    setenv("PLEXARO_HOME", withSlash.c_str(), 1);
    EXPECT_EQ(std::string(btl::GetInstallRootPath()), install.Home().string());
}

TEST(InstallRoot, DefaultsToTheParentOfTheProgramFolder) {
    plexaro::testing::TempInstallation install;  // restores PLEXARO_HOME afterwards
    unsetenv("PLEXARO_HOME");
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::string(btl::GetInstallRootPath()), exe.parent_path().parent_path().string());
}

TEST(ProgramFolder, BinBelowPlexaroHomeElseTheProgramsOwnFolder) {
    plexaro::testing::TempInstallation install;
    EXPECT_EQ(btl::GetProgramFolderPath(), install.Home().string() + "/bin/");
    unsetenv("PLEXARO_HOME");
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(btl::GetProgramFolderPath(), exe.parent_path().string() + "/");
}

TEST(LoadedModule, FoundByBareLibraryOrWindowsName) {
    const std::string path = btl::GetLoadedModulePath("Brantel");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).filename(), "libBrantel.so");
    EXPECT_EQ(btl::GetLoadedModulePath("libBrantel.so"), path);
    EXPECT_EQ(btl::GetLoadedModulePath("Brantel.DLL"), path);
    EXPECT_EQ(btl::GetLoadedModulePath("NoSuchModule.dll"), "");
    EXPECT_EQ(btl::GetLoadedModulePath(""), "");
}

class LogFolder : public logtest::LoggingFixture {};

TEST_F(LogFolder, InitializeLoggingWritesBelowTheInstallRoot) {
    btl::InitializeLogging("Tool");
    btl::LogErr("x");
    EXPECT_TRUE(std::filesystem::exists(install_.Path("Logs/Tool_Current.log")));
}

TEST(ComputerName, IsTheHostName) {
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(btl::GetComputerNameA(), name);
}

TEST(ErrorText, KnownAndUnknownCodes) {
    std::string text = "old";
    EXPECT_EQ(btl::GetWin32ErrorString(ENOENT, text), "No such file or directory");
    EXPECT_EQ(btl::GetWin32ErrorString(99999, text), "");
    EXPECT_EQ(text, "");
    errno = EACCES;
    EXPECT_FALSE(btl::GetLastWin32ErrorString().empty());
    EXPECT_EQ(errno, EACCES);
    errno = 99999;
    EXPECT_EQ(btl::GetLastWin32ErrorString(), "");
}

TEST(HexDump, ThreeBytes) {
    const unsigned char bytes[] = {0x41, 0x00, 0x7A};
    std::string text = "prefix:";
    btl::FormatHexDump(text, bytes, sizeof bytes, 16, 0);
    const std::string header =
        "     +00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f +0123456789abcdef\r\n\r\n";
    EXPECT_EQ(text, "prefix:" + header + "0000  41 00 7a " + std::string(13 * 3, ' ') + " A.z");
}

TEST(HexDump, BlocksRepeatTheHeader) {
    unsigned char bytes[257];
    for (int i = 0; i < 257; ++i) bytes[i] = static_cast<unsigned char>(i);
    auto headers = [](const std::string& t) {
        size_t n = 0;
        for (size_t p = t.find("     +"); p != std::string::npos; p = t.find("     +", p + 1)) ++n;
        return n;
    };
    std::string dump;
    btl::FormatHexDump(dump, bytes, 256, 16, 16);
    EXPECT_EQ(headers(dump), 1u);
    EXPECT_NE(dump.substr(dump.size() - 2), "\r\n");
    dump.clear();
    btl::FormatHexDump(dump, bytes, 257, 16, 16);
    EXPECT_EQ(headers(dump), 2u);
    EXPECT_NE(dump.find("\r\n\r\n     +00 "), std::string::npos);
    EXPECT_NE(dump.find("+0123456789abcdef\r\n\r\n0100  00 "), std::string::npos);
    // Zero or negative bytes per line mean 16; 4 per line wraps the column digits.
    dump.clear();
    btl::FormatHexDump(dump, bytes, 20, 0, 0);
    EXPECT_EQ(dump.find("0010  10 11 12 13 "), dump.rfind("\r\n") + 2);
    dump.clear();
    btl::FormatHexDump(dump, bytes + 0x41, 2, 4, 0);
    EXPECT_EQ(dump, "     +00 01 02 03 +0123\r\n\r\n0000  41 42        AB");
}

TEST(HexDump, PrintableRange) {
    const unsigned char bytes[] = {0x1F, 0x20, 0x7E, 0x7F, 0xFF};
    std::string dump;
    btl::FormatHexDump(dump, bytes, sizeof bytes, 5, 0);
    EXPECT_EQ(dump.substr(dump.size() - 5), ". ~..");
}

TEST(Heap, LowFragmentationIsReportedOn) {
    EXPECT_TRUE(btl::EnableLowFragmentationHeap());
    EXPECT_TRUE(btl::IsLowFragmentationHeapEnabled());
}

TEST(Tick, MovesForwardAndDiffersAcrossTheWrap) {
    const uint32_t a = btl::GetTickCount();
    const uint32_t b = btl::GetTickCount();
    EXPECT_LT(btl::TickDiff(b, a), 1000u);
    EXPECT_EQ(btl::TickDiff(5u, 0xFFFFFFF0u), 21u);
}

}  // namespace
