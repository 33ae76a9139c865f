#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Brantel/BTLMemoryMappedFile.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLMemoryMappedFile;
using btl::BTLMemoryMappedFileException;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

constexpr uint64_t kTenMiB = 10485760;

class MemoryMappedFileTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    std::string path_ = inst_.Path("table.dat").string();

    void WriteFileBytes(const std::string& bytes) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
};

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST_F(MemoryMappedFileTest, MinimumSizeGrowsWritableFilesByThatMuch) {
    {
        const int fd = BTLMemoryMappedFile::CreateNewFileForWrite(path_.c_str());
        ASSERT_NE(fd, btl::kInvalidHandle);
        BTLMemoryMappedFile file(fd, true, "table", kTenMiB);
        EXPECT_EQ(file.GetSizeOfFile(), kTenMiB);
        EXPECT_EQ(file.GetViewLength(), kTenMiB);
        EXPECT_EQ(BTLMemoryMappedFile::CreateNewFileForWrite(path_.c_str()), btl::kInvalidHandle);
    }
    WriteFileBytes(std::string(4096, 'x'));
    BTLMemoryMappedFile file(BTLMemoryMappedFile::OpenFileForWrite(path_.c_str()), true, "table",
                             kTenMiB);
    EXPECT_EQ(file.GetSizeOfFile(), kTenMiB + 4096);
    EXPECT_EQ(*file.GetPointer<char>(4095), 'x');
    EXPECT_EQ(*file.GetPointer<char>(4096), '\0');
}

TEST_F(MemoryMappedFileTest, PointersStayInsideFileAndView) {
    WriteFileBytes(std::string(100000, 'a'));
    BTLMemoryMappedFile file(BTLMemoryMappedFile::OpenFileForWrite(path_.c_str()), true, "table");
    EXPECT_NE(file.GetPointer<uint32_t>(100000 - 4), nullptr);  // ends exactly at the end
    EXPECT_EQ(file.GetPointer<uint32_t>(100000 - 3), nullptr);
    EXPECT_EQ(file.GetPointer<char>(100000), nullptr);
    EXPECT_FALSE(file.NeedResize(100000, 0));
    EXPECT_TRUE(file.NeedResize(UINT64_MAX, 2));  // no wrap-around

    // A view at offset 70,000 starts at the granularity below it.
    const uint64_t g = file.GetAllocationGranularity();
    const uint64_t start = 70000 - 70000 % g;
    ASSERT_TRUE(file.RemapFile(70000, 1000, 1000));
    EXPECT_EQ(file.GetViewOffset(), start);
    EXPECT_EQ(file.GetViewLength(), 1000 + (70000 - start));
    char* first = file.GetPointer<char>(start);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(file.GetPointer<char>(70000), first + (70000 - start));
    EXPECT_EQ(file.GetPointer<char>(69000 - g), nullptr);  // outside the view: never moved here
    char* moved = file.GetPointerWithRemap<char>(10, 50);  // moved there
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(file.GetViewOffset(), 0u);
    EXPECT_EQ(file.GetPointerWithRemap<char>(100000, 50), nullptr);

    // Too little left behind the offset for the minimum: the view stays.
    EXPECT_FALSE(file.RemapFile(99990, 100, 20));
    EXPECT_EQ(file.GetViewOffset(), 0u);
    EXPECT_FALSE(file.RemapFile(100000, 0, 0));  // nothing to map at the end of the file

    file.Close();
    EXPECT_EQ(file.GetPointer<char>(0), nullptr);
}

TEST_F(MemoryMappedFileTest, GrowingKeepsTheDataAndWritesReachTheFile) {
    BTLMemoryMappedFile file(BTLMemoryMappedFile::CreateAlwaysFileForWrite(path_.c_str()), true,
                             "table", 8192);
    std::memcpy(file.GetPointer<char[5]>(8187), "hello", 5);
    file.ExtendAndRemapFile(1 << 20, 0, 0);
    EXPECT_EQ(file.GetSizeOfFile(), 8192u + (1 << 20));
    EXPECT_EQ(file.GetViewLength(), file.GetSizeOfFile());
    EXPECT_EQ(std::memcmp(file.GetPointer<char[5]>(8187), "hello", 5), 0);
    std::memcpy(file.GetPointer<char[5]>(file.GetSizeOfFile() - 5), "world", 5);
    file.Flush(file.GetSizeOfFile() - 5, 5);
    file.Flush(0, file.GetSizeOfFile() + 1);  // outside the view: flushes everything
    // Another reader of the file sees the bytes written through the view.
    const std::string bytes = ReadFile(path_);
    ASSERT_EQ(bytes.size(), file.GetSizeOfFile());
    EXPECT_EQ(bytes.substr(8187, 5), "hello");
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "world");
}

TEST_F(MemoryMappedFileTest, DiscardingDropsThePagesAndCloses) {
    BTLMemoryMappedFile file(BTLMemoryMappedFile::CreateAlwaysFileForWrite(path_.c_str()), true,
                             "table", 8192);
    std::memcpy(file.GetPointer<char[5]>(100), "hello", 5);
    file.DiscardAndClose();
    EXPECT_EQ(file.GetViewLength(), 0u);
    EXPECT_EQ(file.GetPointer<char>(0), nullptr);
    // The file keeps its size; its pages are holes again where the file system can punch
    // them, else they were written back as a close writes them.
    const std::string bytes = ReadFile(path_);
    ASSERT_EQ(bytes.size(), 8192u);
    const std::string written = bytes.substr(100, 5);
    EXPECT_TRUE(written == std::string(5, '\0') || written == "hello") << written;
    file.DiscardAndClose();  // a second time: nothing left to do
}

TEST_F(MemoryMappedFileTest, ReadOnlyObjectsNeverGrowTheFile) {
    WriteFileBytes("0123456789");
    BTLMemoryMappedFile file(BTLMemoryMappedFile::OpenFileForRead(path_.c_str()), false, "table",
                             kTenMiB);
    EXPECT_EQ(file.GetSizeOfFile(), 10u);
    EXPECT_EQ(*file.GetPointer<char>(9), '9');
    file.Flush(0, 10);
    EXPECT_THROW(file.ExtendAndRemapFile(0, 0, 100), BTLMemoryMappedFileException);
    EXPECT_EQ(ReadFile(path_), "0123456789");
}

TEST_F(MemoryMappedFileTest, FailedConstructionClosesTheFile) {
    WriteFileBytes("");
    const int empty = BTLMemoryMappedFile::OpenFileForRead(path_.c_str());
    try {
        BTLMemoryMappedFile file(empty, false, "empty table");
        FAIL() << "mapped an empty file";
    } catch (const BTLMemoryMappedFileException& e) {
        EXPECT_STREQ(e.what(),
                     "MemoryMappedFileException: Memory mapped file [empty table] is zero bytes in "
                     "length.");
    }
    EXPECT_FALSE(IsOpen(empty));
    WriteFileBytes("abc");
    const int shortFile = BTLMemoryMappedFile::OpenFileForWrite(path_.c_str());
    EXPECT_THROW(BTLMemoryMappedFile(shortFile, true, "table", 0, 3), BTLMemoryMappedFileException);
    EXPECT_FALSE(IsOpen(shortFile));
    EXPECT_EQ(BTLMemoryMappedFile::OpenFileForRead(inst_.Path("missing").c_str()),
              btl::kInvalidHandle);
}

// A file that cannot grow (here: beyond the process's file-size limit, as on a full disk)
// fails the growth with an exception, not with a SIGBUS when the new bytes are written.
TEST_F(MemoryMappedFileTest, FailedGrowthIsAnErrorNotASignal) {
    ChildProcess child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        BTLMemoryMappedFile file(BTLMemoryMappedFile::CreateAlwaysFileForWrite(path_.c_str()), true,
                                 "table", 65536);
        std::memcpy(file.GetPointer<char[4]>(0), "keep", 4);
        try {
            file.ExtendAndRemapFile(4 << 20, 0, 0);
            return 11;
        } catch (const BTLMemoryMappedFileException& e) {
            if (std::string(e.what()) !=
                "MemoryMappedFileException: Unable to extend memory mapped file [table]. "
                "(27:File too large)") {
                return 12;
            }
        }
        if (file.GetPointer<char>(0) != nullptr) return 13;  // left unmapped
        if (!file.RemapFile(0, 0, 4)) return 14;             // and usable again
        if (std::memcmp(file.GetPointer<char[4]>(0), "keep", 4) != 0) return 15;
        try {
            BTLMemoryMappedFile big(
                BTLMemoryMappedFile::CreateAlwaysFileForWrite((path_ + "2").c_str()), true, "big",
                2 << 20);
            return 16;
        } catch (const BTLMemoryMappedFileException&) {
        }
        return 0;
    });
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(ReadFile(path_).substr(0, 4), "keep");
}

}  // namespace
