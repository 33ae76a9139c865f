#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <PlexaroCore/Config.h>

#include <filesystem>
#include <string>

#include "PlexaroTesting/TempInstallation.h"
#include "StoreTestSupport.h"
#include "XmlConfigStore/XmlConfigStore.h"

namespace {

using namespace xmlstoretest;

// Enough records for a file of several hundred kilobytes.
void AddBulk(nvlcfg::CConfig& config) {
    nvlcfg::CRecordSet& rs =
        config.Handlers().GetByName("Contrib Out").RecordSets().GetByName("Pages.Main");
    for (int i = 0; i < 20000; ++i) rs.Records().Add("BULK" + std::to_string(i));
}

// Saves in a child process whose files may not grow beyond `limit_bytes`; the child's exit
// status is 0 when the save reported failure, 1 when it reported success.
int SaveInLimitedChild(const std::string& path, rlim_t limit_bytes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails with EFBIG
        rlimit limit{limit_bytes, limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        nvlcfg::CConfig config;
        BuildRichConfig(config);
        AddBulk(config);
        CTableLookup lookup;
        const bool ok = CXmlConfigStore().ConfigtoXML(config, path, &lookup);
        ::_exit(ok ? 1 : 0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveUnderFileSizeLimitTest, ASaveThatFailsPartWayLeavesThePreviousFileWhole) {
    plexaro::testing::TempInstallation install;
    const std::filesystem::path file = install.Path("config/active.xml");
    nvlcfg::CConfig previous;
    BuildRichConfig(previous);
    CTableLookup lookup;
    ASSERT_TRUE(CXmlConfigStore().ConfigtoXML(previous, file.string(), &lookup));
    const std::string before = plexaro::testing::ReadFile(file);
    ASSERT_LT(before.size(), 64u * 1024);

    EXPECT_EQ(SaveInLimitedChild(file.string(), 64 * 1024), 0);
    EXPECT_EQ(plexaro::testing::ReadFile(file), before);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);  // the unfinished file was removed

    // Without the limit the same save goes through and replaces the file.
    EXPECT_EQ(SaveInLimitedChild(file.string(), RLIM_INFINITY), 1);
    EXPECT_GT(plexaro::testing::ReadFile(file).size(), 64u * 1024);
}

}  // namespace
