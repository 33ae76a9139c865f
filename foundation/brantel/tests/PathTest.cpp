#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Brantel/BTLPath.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

namespace fs = std::filesystem;

TEST(BTLPath, SplitAndMakeTable) {
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
        const char* made;
    };
    const std::vector<Case> cases = {
        {"/Data/Logs/app_Current.log", "/Data/Logs/", "app_Current", ".log",
         "/Data/Logs/app_Current.log"},
        {"\\Data\\Logs\\app_Current.log", "/Data/Logs/", "app_Current", ".log",
         "/Data/Logs/app_Current.log"},
        {"app.log", "", "app", ".log", "app.log"},
        {"/Data/Logs/", "/Data/Logs/", "", "", "/Data/Logs/"},
        {"/rel.2/readme", "/rel.2/", "readme", "", "/rel.2/readme"},
        {"a.tar.gz", "", "a.tar", ".gz", "a.tar.gz"},
        {".profile", "", "", ".profile", ".profile"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        btl::BTLPath path;
        path.Split(c.path);
        EXPECT_EQ(path.drive, "") << c.path;
        EXPECT_EQ(path.dir, c.dir) << c.path;
        EXPECT_EQ(path.fname, c.fname) << c.path;
        EXPECT_EQ(path.ext, c.ext) << c.path;
        EXPECT_EQ(path.Make(), c.made) << c.path;
    }
}

TEST(BTLPath, MakeAddsSeparatorAndDot) {
    btl::BTLPath path;
    path.dir = "/var/plexaro\\logs";
    path.fname = "Kernel";
    path.ext = "log";
    EXPECT_EQ(path.Make(), "/var/plexaro/logs/Kernel.log");
    path.fname.clear();
    path.ext.clear();
    EXPECT_EQ(path.Make(), "/var/plexaro/logs/");
    EXPECT_EQ(btl::BTLPath().Make(), "");
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(BTLPath, ExpandResolvesAgainstTheCurrentFolder) {
    const std::string cwd = CurrentFolder();
    ASSERT_FALSE(cwd.empty());
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"\\a\\b\\..\\c", "/a/c"},
        {"/a/b/", "/a/b/"},
        {"/../..", "/"},
        {"//a//b", "/a/b"},
        {"x/y", (fs::path(cwd) / "x/y").string()},
        {"..", fs::path(cwd).parent_path().string()},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        EXPECT_TRUE(btl::BTLPath::Expand(path)) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
    }
    std::string tooLong = "/" + std::string(PATH_MAX, 'a');
    const std::string before = tooLong;
    EXPECT_FALSE(btl::BTLPath::Expand(tooLong));
    EXPECT_EQ(tooLong, before);
}

TEST(BTLPath, AbsoluteDirectoryIsRelativeToTheProgram) {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const std::string binDir = bin.string() + "/";
    const std::string parent = bin.parent_path().string();
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"../Logs", parent + "/Logs/"},
        {"..\\Logs", parent + "/Logs/"},
        {"  /data  ", "/data/"},
        {"/data/x/../y/", "/data/y/"},
        {"", binDir},
        {"   ", binDir},
        {".", binDir},
        {"sub", binDir + "sub/"},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        btl::BTLPath::GetAbsoluteDirectoryPath(c.in, out);
        EXPECT_EQ(out, c.out) << "'" << c.in << "'";
    }
}

TEST(BTLPath, CombinePathStrings) {
    EXPECT_EQ(btl::CombinePathStrings("/e/a", "../b"), "/e/b");
    EXPECT_EQ(btl::CombinePathStrings("/e/a", "/x"), "/x");
    EXPECT_EQ(btl::CombinePathStrings("\\e\\a", "b\\.\\c"), "/e/a/b/c");
    EXPECT_EQ(btl::CombinePathStrings("/e/a/", "b"), "/e/a/b");
    EXPECT_EQ(btl::CombinePathStrings("rel", "../../x"), "../x");
    EXPECT_EQ(btl::CombinePathStrings("/e", std::string(PATH_MAX, 'b')), "");
}

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = install_.Path("config");
        fs::create_directories(folder_ / "sub");
        for (const char* name : {"a.xml", "B.XML", "notes.txt", "readme"}) {
            std::ofstream(folder_ / name) << "x";
        }
    }

    std::vector<std::string> FindAll(const std::string& pattern) {
        btl::BTLFindFile search(pattern);
        std::vector<std::string> names;
        std::string name;
        while (search.Find(name)) {
            names.push_back(name);
        }
        EXPECT_TRUE(name.empty());
        EXPECT_FALSE(search.Find(name));
        std::sort(names.begin(), names.end());
        return names;
    }

    plexaro::testing::TempInstallation install_;
    fs::path folder_;
};

TEST_F(FileSearch, PatternsIgnoreCase) {
    const std::string dir = folder_.string();
    using Names = std::vector<std::string>;
    EXPECT_EQ(FindAll(dir + "/*.xml"), (Names{"B.XML", "a.xml"}));
    EXPECT_EQ(FindAll(dir + "/?.XmL"), (Names{"B.XML", "a.xml"}));
    EXPECT_EQ(FindAll(dir + "/*"),
              (Names{".", "..", "B.XML", "a.xml", "notes.txt", "readme", "sub"}));
    EXPECT_EQ(FindAll(dir + "/*.*"),
              (Names{".", "..", "B.XML", "a.xml", "notes.txt", "readme", "sub"}));
    EXPECT_EQ(FindAll(dir + "/n*s.t?t"), (Names{"notes.txt"}));
    EXPECT_EQ(FindAll(dir + "/readme"), (Names{"readme"}));
    EXPECT_EQ(FindAll(dir + "/README"), Names{});
    EXPECT_EQ(FindAll(dir + "/*.csv"), Names{});
    EXPECT_EQ(FindAll(dir + "/missing/*"), Names{});
}

TEST_F(FileSearch, BackslashPatterns) {
    std::string dir = folder_.string();
    std::replace(dir.begin(), dir.end(), '/', '\\');
    EXPECT_EQ(FindAll(dir + "\\*.txt"), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileSearch, FileAndDirectoryExists) {
    const std::string dir = folder_.string();
    EXPECT_TRUE(btl::FileExists("*.xml", dir.c_str()));
    EXPECT_TRUE(btl::FileExists("*.XML", (dir + "/").c_str()));
    EXPECT_FALSE(btl::FileExists("*.csv", dir.c_str()));
    EXPECT_TRUE(btl::FileExists(dir + "/notes.txt", nullptr));
    EXPECT_TRUE(btl::FileExists("sub", dir.c_str()));
    EXPECT_FALSE(btl::FileExists("gone.txt", dir.c_str()));
    EXPECT_FALSE(btl::FileExists(std::string(PATH_MAX, 'n'), dir.c_str()));

    EXPECT_TRUE(btl::DirectoryExists(dir));
    EXPECT_TRUE(btl::DirectoryExists(dir + "/sub/"));
    EXPECT_FALSE(btl::DirectoryExists(dir + "/notes.txt"));
    EXPECT_FALSE(btl::DirectoryExists(dir + "/missing"));
    EXPECT_FALSE(btl::DirectoryExists(dir + "/" + std::string(PATH_MAX, 'd')));
}

}  // namespace
