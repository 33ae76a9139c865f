#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLVirtualFile.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::CVirtualFile;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

std::string Content(const CVirtualFile& file) {
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetLength());
}

class VirtualFileTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    std::string path_ = inst_.Path("blocks.bin").string();
};

// Every edit is checked against a string model, in memory and on disk.
TEST_F(VirtualFileTest, BlockEditsMatchAModel) {
    CVirtualFile file;
    ASSERT_TRUE(file.Create(path_.c_str(), 26));
    std::string model(26, '\0');
    EXPECT_EQ(Content(file), model);
    std::memcpy(file.GetData(), "abcdefghijklmnopqrstuvwxyz", 26);
    model = "abcdefghijklmnopqrstuvwxyz";

    struct Step {
        const char* what;
        std::function<bool()> edit;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"insert inside", [&] { return file.InsertBlock(3, 4); },
         [&] { model.insert(3, std::string(4, '\0')); }},
        {"insert at the end", [&] { return file.InsertBlock(file.GetLength(), 2); },
         [&] { model.append(2, '\0'); }},
        {"remove", [&] { return file.RemoveBlock(0, 5); }, [&] { model.erase(0, 5); }},
        {"swap", [&] { return file.SwapBlocks(0, 10, 4); },
         [&] {
             const std::string a = model.substr(0, 4);
             model.replace(0, 4, model.substr(10, 4));
             model.replace(10, 4, a);
         }},
        {"grow", [&] { return file.SetLength(40); }, [&] { model.resize(40, '\0'); }},
        {"shrink", [&] { return file.SetLength(12); }, [&] { model.resize(12); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.edit());
        step.apply();
        EXPECT_EQ(Content(file), model);
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(ReadFile(path_), model);
    }

    // Refused edits change nothing.
    EXPECT_FALSE(file.InsertBlock(file.GetLength() + 1, 1));
    EXPECT_FALSE(file.RemoveBlock(10, 3));
    EXPECT_FALSE(file.SwapBlocks(0, 2, 4));  // overlapping blocks
    EXPECT_FALSE(file.SwapBlocks(0, 9, 4));  // past the end
    EXPECT_EQ(Content(file), model);
}

TEST_F(VirtualFileTest, EmptyFilesCannotBeMapped) {
    CVirtualFile file;
    EXPECT_FALSE(file.Create(path_.c_str(), 0));
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_FALSE(file.Open(path_.c_str(), false));  // closed again, so Open is allowed
    EXPECT_EQ(file.GetData(), nullptr);

    // OpenOrCreate holds an empty file unmapped; blocks can still be inserted.
    ASSERT_TRUE(file.OpenOrCreate(path_.c_str()));
    EXPECT_EQ(file.GetData(), nullptr);
    ASSERT_TRUE(file.InsertBlock(0, 3));
    EXPECT_EQ(Content(file), std::string(3, '\0'));

    // Removing everything shrinks the file to nothing and closes the object.
    EXPECT_FALSE(file.RemoveBlock(0, 3));
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
    ASSERT_TRUE(file.OpenOrCreate(inst_.Path("new.bin").c_str()));
    EXPECT_TRUE(std::filesystem::exists(inst_.Path("new.bin")));
}

TEST_F(VirtualFileTest, WriteAccessFollowsTheFile) {
    {
        CVirtualFile writer;
        ASSERT_TRUE(writer.Create(path_.c_str(), 8));
    }
    CVirtualFile readOnly;
    ASSERT_TRUE(readOnly.Open(path_.c_str(), true));
    EXPECT_FALSE(readOnly.AllowWrite());
    EXPECT_FALSE(readOnly.InsertBlock(0, 1));  // would write through a read-only view
    EXPECT_FALSE(readOnly.SetLength(100));
    EXPECT_EQ(readOnly.GetLength(), 8u);

    CVirtualFile writable;
    ASSERT_TRUE(writable.Open(path_.c_str(), false));
    ASSERT_TRUE(writable.DenyWrite());
    EXPECT_FALSE(writable.SwapBlocks(0, 4, 2));
    ASSERT_TRUE(writable.AllowWrite());
    writable.GetData()[0] = 'w';
    ASSERT_TRUE(writable.Flush());
    // The other object sees the same file (both map it shared).
    EXPECT_EQ(readOnly.GetData()[0], 'w');
    EXPECT_FALSE(writable.Open(path_.c_str(), false));  // already holds a file
}

TEST_F(VirtualFileTest, ResetDeletesOnlyItsOwnFile) {
    CVirtualFile file;
    ASSERT_TRUE(file.Create(path_.c_str(), 4));
    file.Reset();
    EXPECT_FALSE(std::filesystem::exists(path_));

    // A file this object could not open is not its file (root opens anything: nothing to see).
    if (::geteuid() == 0) return;
    const auto other = inst_.Path("other.bin");
    std::fclose(std::fopen(other.c_str(), "wb"));
    ::chmod(other.c_str(), 0);
    CVirtualFile failed;
    EXPECT_FALSE(failed.Open(other.c_str(), false));
    failed.Reset();
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(VirtualFileTest, FailuresAreLogged) {
    const auto logs = inst_.Path("Logs");
    ChildProcess child([&] {
        btl::InitializeLoggingDir("Virtual", false, logs.c_str(), false, false);
        CVirtualFile file;
        file.Open(inst_.Path("missing.bin").c_str(), true);
        file.Create(path_.c_str(), 0);
        btl::ShutdownLogging();
        return 0;
    });
    ASSERT_EQ(child.Wait(std::chrono::seconds(30)), 0);
    const std::string log = ReadFile(logs / "Virtual_Current.log");
    EXPECT_NE(log.find("Unable to open: " + inst_.Path("missing.bin").string()), std::string::npos)
        << log;
    EXPECT_NE(log.find("VirtualFile - CreateFileMapping failed: Invalid argument"),
              std::string::npos)
        << log;
}

}  // namespace
