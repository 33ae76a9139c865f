// The active file, its archive copies and the comments file, written and read back in a
// private installation.

#include <HcdKit/HcdManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroTesting/TempInstallation.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ConfigFiles.h"

namespace {

namespace fs = std::filesystem;
using plexaro::testing::ReadFile;

class ConfigFilesTest : public ::testing::Test {
protected:
    ConfigFilesTest() : folder_(install_.Path("config").string() + "/"), files_(folder_) {
        fs::create_directories(folder_ + "archive");
    }
    ~ConfigFilesTest() override { CHcdManager::DestroyInstance(); }

    std::vector<std::string> Files(const std::string& folder, const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }

    plexaro::testing::TempInstallation install_;
    std::string folder_;
    CConfigFiles files_;
};

TEST_F(ConfigFilesTest, AMissingActiveFileIsCreatedAndReadBack) {
    const std::string active = folder_ + "active.xml";
    ASSERT_NE(files_.LoadActiveFile(active), nullptr);
    ASSERT_TRUE(fs::exists(active));
    const std::string written = ReadFile(active);
    ASSERT_NE(files_.LoadActiveFile(active), nullptr);
    EXPECT_EQ(ReadFile(active), written);
    EXPECT_TRUE(Files(folder_, "Invalid_Config_").empty());
}

TEST_F(ConfigFilesTest, ABrokenActiveFileIsSetAsideAndReplacedByAnEmptyOne) {
    const std::string active = folder_ + "active.xml";
    std::ofstream(active) << "<Configuration><not closed";
    ASSERT_NE(files_.LoadActiveFile(active), nullptr);
    const std::vector<std::string> aside = Files(folder_, "Invalid_Config_");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::path(aside[0]).extension(), ".xml");
    EXPECT_EQ(ReadFile(folder_ + aside[0]), "<Configuration><not closed");
    EXPECT_NE(files_.LoadActiveFile(active), nullptr);
    EXPECT_EQ(Files(folder_, "Invalid_Config_").size(), 1u);
}

TEST_F(ConfigFilesTest, SetAsideNamesHaveNoLeadingZeros) {
    EXPECT_EQ(InvalidFileName(1230807906), "Invalid_Config_1-1-2009_11-5-6");
}

TEST_F(ConfigFilesTest, ActivationsInOneSecondKeepEveryCopyAndComment) {
    nvlcfg::CConfig config;
    const std::string first = files_.Archive(&config, "first\r\nsecond line");
    const std::string second = files_.Archive(&config, "next");
    ASSERT_NE(first, second);
    EXPECT_GT(std::stoll(second), std::stoll(first));
    EXPECT_TRUE(fs::exists(files_.GetArchiveFolder() + first + ".xml"));
    EXPECT_TRUE(fs::exists(files_.GetArchiveFolder() + second + ".xml"));
    EXPECT_EQ(ReadFile(files_.GetCommentsFile()),
              first + "|first\xACsecond line\r\n" + second + "|next\r\n");

    std::map<std::string, std::string> comments;
    files_.ReadComments(comments, true);
    EXPECT_EQ(comments[first], "first\nsecond line");
    EXPECT_EQ(comments[second], "next");
}

TEST_F(ConfigFilesTest, CommentsOfDeletedCopiesArePruned) {
    nvlcfg::CConfig config;
    const std::string kept = files_.Archive(&config, "kept");
    const std::string gone = files_.Archive(&config, "gone");
    std::ofstream(files_.GetCommentsFile(), std::ios::app) << "no bar here\r\n\r\n";
    fs::remove(files_.GetArchiveFolder() + gone + ".xml");
    files_.PruneComments();
    EXPECT_EQ(ReadFile(files_.GetCommentsFile()), kept + "|kept\r\n");
}

TEST(PlainFileNameTest, OnlyOnePlainNameIsAccepted) {
    struct Case {
        const char* name;
        bool plain;
    };
    const Case cases[] = {{"1734444000", true}, {"my config", true},    {"", false},
                          {".", false},         {"..", false},          {"../active", false},
                          {"a/b", false},       {"/etc/passwd", false}, {"a\\b", false},
                          {"x..y", false}};
    for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
