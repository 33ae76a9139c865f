#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <elf.h>
#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include "Brantel/BTLBinaryStream.h"
#include "Brantel/BTLFileVersion.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLFileVersion;
using btl::BTLFileVersions;
using plexaro::testing::BinDir;
using plexaro::testing::TempInstallation;

namespace {

std::string StreamOut(const btl::IBTLPersist& object) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    object.Stream(out);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

void StreamIn(btl::IBTLPersist& object, const std::string& bytes) {
    btl::BTLBinaryMemoryReader source(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&source);
    object.Stream(in);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(FileVersionTest, FilesCarryTheirVersionTexts) {
    const BTLFileVersion own(nullptr);
    EXPECT_EQ(own.GetFileName(), "BrantelTests");
    EXPECT_EQ(own.GetFileVersion(), PLEXARO_VERSION_TEXT);
    EXPECT_EQ(own.GetVersion(), own.GetFileVersion());
    EXPECT_EQ(own.GetProductVersion(), PLEXARO_VERSION_TEXT);
    EXPECT_EQ(own.GetDescription(), "BrantelTests");
    EXPECT_EQ(own.GetCompany(), "Zorvane");

    const BTLFileVersion library((BinDir() / "libBrantel.so").c_str());
    EXPECT_EQ(library.GetFileName(), "libBrantel.so");
    EXPECT_EQ(library.GetDescription(), "Brantel");
    EXPECT_EQ(library.GetProductVersion(), PLEXARO_VERSION_TEXT);

    BTLFileVersion copy(library);
    EXPECT_EQ(copy.GetDescription(), "Brantel");
    copy = own;
    EXPECT_EQ(copy.GetFileName(), "BrantelTests");
}

TEST(FileVersionTest, FilesWithoutVersionTextsKeepOnlyTheirName) {
    TempInstallation inst;
    // A plain file, a missing file, a folder and ELF headers that lie about their sections.
    WriteBytes(inst.Path("plain.txt"), "just text");
    Elf64_Ehdr ehdr{};
    std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
    ehdr.e_ident[EI_CLASS] = ELFCLASS64;
    ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr.e_shentsize = sizeof(Elf64_Shdr);
    ehdr.e_shnum = 3;
    ehdr.e_shoff = 0xFFFFFFFFFFFFFF00ull;
    WriteBytes(inst.Path("liar.so"), std::string(reinterpret_cast<char*>(&ehdr), sizeof ehdr));
    Elf64_Shdr shdr{};
    shdr.sh_type = SHT_NOTE;
    shdr.sh_offset = sizeof ehdr + sizeof shdr;
    shdr.sh_size = 64;
    Elf64_Nhdr nhdr{8, 0x7FFFFFFF, 1};
    ehdr.e_shoff = sizeof ehdr;
    ehdr.e_shnum = 1;
    std::string bytes(reinterpret_cast<char*>(&ehdr), sizeof ehdr);
    bytes.append(reinterpret_cast<char*>(&shdr), sizeof shdr);
    bytes.append(reinterpret_cast<char*>(&nhdr), sizeof nhdr);
    bytes.append("Plexaro\0", 8);
    bytes.resize(sizeof ehdr + sizeof shdr + 64, 'x');
    WriteBytes(inst.Path("bignote.so"), bytes);
    for (const char* name : {"plain.txt", "missing.so", "bin", "liar.so", "bignote.so"}) {
        const BTLFileVersion record(inst.Path(name).c_str());
        EXPECT_EQ(record.GetFileName(), name);
        EXPECT_EQ(record.GetFileVersion(), "") << name;
        EXPECT_EQ(record.GetProductVersion(), "") << name;
        EXPECT_EQ(record.GetDescription(), "") << name;
        EXPECT_EQ(record.GetCompany(), "") << name;
    }
}

TEST(FileVersionTest, OperatingSystemRecord) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const BTLFileVersion system;
    EXPECT_EQ(system.GetFileName(), "Linux");
    EXPECT_EQ(system.GetDescription().rfind(std::string("Linux, Build ") + names.release, 0), 0u)
        << system.GetDescription();
    int major = 0;
    int minor = 0;
    std::sscanf(names.release, "%d.%d", &major, &minor);
    EXPECT_EQ(system.GetFileVersion(), std::to_string(major) + "." + std::to_string(minor));
    EXPECT_EQ(system.GetProductVersion(), "");
}

TEST(FileVersionTest, RecordsStreamAndRead) {
    const BTLFileVersion empty("");
    const std::string emptyBytes = StreamOut(empty);
    EXPECT_EQ(emptyBytes, std::string("\x01", 1) + std::string(20, '\0'));

    const BTLFileVersion library((BinDir() / "libBrantel.so").c_str());
    BTLFileVersion back("");
    StreamIn(back, StreamOut(library));
    EXPECT_EQ(back.GetFileName(), "libBrantel.so");
    EXPECT_EQ(back.GetDescription(), "Brantel");
    EXPECT_EQ(back.GetCompany(), "Zorvane");

    // A record of another version reads nothing more and keeps what it had.
    BTLFileVersion other("");
    StreamIn(other, std::string("\x02", 1) + std::string(20, '\0'));
    EXPECT_EQ(other.GetFileName(), "");

    // A length beyond the bytes present is refused before anything is allocated.
    BTLFileVersion hostile("");
    EXPECT_THROW(StreamIn(hostile, std::string("\x01\xff\xff\xff\x7f", 5)),
                 btl::BTLBufferUnderrunException);
}

TEST(FileVersionTest, ListsOfFolderAndRuntimeVersions) {
    BTLFileVersions list;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ((*list.GetBegin())->GetFileName(), "Linux");
    list.Read(BinDir().c_str(), "nothing-has-this-extension");
    EXPECT_EQ(list.size(), 1u);
    list.Read(BinDir().c_str(), "SO");  // letter case does not matter
    bool sawBrantel = false;
    for (auto it = list.GetBegin(); it != list.GetEnd(); ++it) {
        sawBrantel = sawBrantel || (*it)->GetFileName() == "libBrantel.so";
    }
    EXPECT_TRUE(sawBrantel);
    const size_t withLibraries = list.size();
    list.Read(BinDir().c_str(), "");  // programs: no extension
    EXPECT_GT(list.size(), withLibraries);
    list.ReadCRT();
    ASSERT_GE(list.size(), 3u);
    const BTLFileVersion& libc = *list[list.size() - 2];
    const BTLFileVersion& cxx = *list[list.size() - 1];
    EXPECT_EQ(libc.GetFileName().rfind("libc.so", 0), 0u);
    EXPECT_EQ(libc.GetFileVersion(), gnu_get_libc_version());
    EXPECT_EQ(cxx.GetFileName().rfind("libstdc++.so", 0), 0u);
    EXPECT_FALSE(cxx.GetFileVersion().empty());

    BTLFileVersions copy(false);
    StreamIn(copy, StreamOut(list));
    ASSERT_EQ(copy.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(copy[i]->GetFileName(), list[i]->GetFileName());
        EXPECT_EQ(copy[i]->GetFileVersion(), list[i]->GetFileVersion());
        EXPECT_EQ(copy[i]->GetCompany(), list[i]->GetCompany());
    }
}

}  // namespace
