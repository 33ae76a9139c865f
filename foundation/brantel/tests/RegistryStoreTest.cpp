#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Brantel/BTLRegistryKey.h"
#include "Brantel/BTLStringUtils.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "platform/RegistryText.h"

using btl::BTLRegistryKey;
using btl::HKEY_LOCAL_MACHINE;
using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;
namespace platform = btl::platform;

namespace {

std::string Name(const char* format, int a, int b) {
    std::string text;
    btl::FormatString(text, format, a, b);
    return text;
}

TEST(RegistryTextTest, ValueFormsRoundTrip) {
    using std::string_literals::operator""s;
    struct Case {
        uint32_t type;
        std::string data;
        std::string form;
    };
    const Case cases[] = {
        {platform::kRegSz, "plain\0"s, "\"plain\""},
        {platform::kRegSz, "q\"b\\\r\n\t\x01\x7f\xe9\0"s, "\"q\\\"b\\\\\\r\\n\\t\\x01\\x7f\xe9\""},
        {platform::kRegSz, "a\0b\0"s, "\"a\\0b\""},
        {platform::kRegSz, "no terminator"s, "hex(1):6e,6f,20,74,65,72,6d,69,6e,61,74,6f,72"},
        {platform::kRegSz, ""s, "hex(1):"},
        {platform::kRegExpandSz, "$X\0"s, "expand:\"$X\""},
        {platform::kRegDword, "\x2a\0\0\0"s, "dword:0000002a"},
        {platform::kRegDword, "\x2a\0"s, "hex(4):2a,00"},
        {platform::kRegQword, "\x01\x02\x03\x04\x05\x06\x07\x08"s, "qword:0807060504030201"},
        {platform::kRegBinary, ""s, "hex:"},
        {platform::kRegBinary, "\x00\xff"s, "hex:00,ff"},
        {platform::kRegMultiSz, "a\0b\0\0"s, "multi:\"a\",\"b\""},
        {platform::kRegMultiSz, "\0\0"s, "multi:\"\""},
        {platform::kRegMultiSz, "\0"s, "multi:"},
        {platform::kRegMultiSz, "a\0b\0"s, "hex(7):61,00,62,00"},
        {99, "\x01"s, "hex(63):01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(platform::FormatValueData(c.type, c.data), c.form);
        uint32_t type = 0;
        std::string data;
        ASSERT_TRUE(platform::ParseValueData(c.form, type, data));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    // Forms a person may write.
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(platform::ParseValueData("DWORD:A", type, data));
    EXPECT_EQ(data, "\x0a\0\0\0"s);
    EXPECT_TRUE(platform::ParseValueData(" hex: 01 , 02 ", type, data));
    EXPECT_EQ(data, "\x01\x02"s);
    for (const char* bad : {"dword:123456789", "dword:xyz", "\"open", "\"bad\\q\"", "hex:1",
                            "multi:\"a\" \"b\"", "word:1", "\"a\" trailing", "hex(zz):01"}) {
        EXPECT_FALSE(platform::ParseValueData(bad, type, data)) << bad;
    }
}

TEST(RegistryTextTest, UnreadableLinesAreKeptInTheirSection) {
    std::vector<platform::RegTextIssue> issues;
    auto root = platform::ParseHiveText(
        "[A\\B]\n\"x\"=dword:1\n[broken\nnonsense\n[A\\\\B]\n@=\"default\"\n", &issues);
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].line, 3);
    EXPECT_EQ(issues[2].text, "[A\\\\B]");
    const platform::RegKeyNode* ab = root->Find({"a", "b"});
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->Notes().size(), 3u);
    ASSERT_NE(ab->FindValue(""), nullptr);  // "@" names the value with the empty name
    const std::string text = platform::FormatHiveText(*root, "HKEY_LOCAL_MACHINE");
    EXPECT_NE(
        text.find("[A\\B]\n[broken\nnonsense\n[A\\\\B]\n\"x\"=dword:00000001\n@=\"default\"\n"),
        std::string::npos)
        << text;
}

TEST(RegistryTextTest, KeptLinesSurviveRewritesUnchanged) {
    for (const std::string line : {"junk\r", "junk\r\r", "\r\r", "; note\r", "junk"}) {
        std::string text = "[K]\n" + line + "\n";
        std::unique_ptr<platform::RegKeyNode> root = platform::ParseHiveText(text, nullptr);
        for (int rewrite = 0; rewrite < 3; ++rewrite) {
            const platform::RegKeyNode* key = root->Find({"k"});
            ASSERT_NE(key, nullptr);
            ASSERT_EQ(key->Notes().size(), 1u) << rewrite;
            // One CR before the line feed ends the line; every other byte stays in it.
            const bool crlf = line.back() == '\r';
            EXPECT_EQ(key->Notes()[0], line.substr(0, line.size() - (crlf ? 1 : 0))) << rewrite;
            text = platform::FormatHiveText(*root, "HKEY_LOCAL_MACHINE");
            root = platform::ParseHiveText(text, nullptr);
        }
    }
}

// A damaged file with one very deep key path: reading, rewriting and freeing it stay in
// proportion to its size, and the deepest key keeps its value.
TEST(RegistryStoreTest, DeepKeyPathCostsWhatItsTextDoes) {
    TempInstallation inst;
    constexpr int kDepth = 60000;
    std::string section = "[a";
    for (int i = 1; i < kDepth; ++i) section += "\\a";
    const std::string text = section + "]\n\"x\"=dword:1\n";
    {
        std::FILE* f = std::fopen((inst.RegistryDir() / "HKLM.reg").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    BTLRegistryKey key(HKEY_LOCAL_MACHINE, "a", true);
    key.WriteDWORD(7, "y");
    const std::string written = ReadFile(inst.RegistryDir() / "HKLM.reg");
    EXPECT_LT(written.size(), 2 * text.size() + 1000);
    EXPECT_NE(written.find(section + "]\n\"x\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(written.find("[a]\n\"y\"=dword:00000007\n"), std::string::npos);
}

// Several real processes write distinct and shared values of one key, and create keys, at the
// same time; no value may be lost and every shared value must be one whole write.
TEST(RegistryStoreTest, ConcurrentProcessesLoseNoValue) {
    TempInstallation inst;
    const char* const keyPath = "SOFTWARE\\Zorvane\\Plexaro\\Hammer";
    BTLRegistryKey(HKEY_LOCAL_MACHINE, keyPath, true, true);
    constexpr int kWriters = 3;
    constexpr int kWrites = 80;
    constexpr int kShared = 5;

    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int id = 0; id < kWriters; ++id) {
        children.push_back(std::make_unique<ChildProcess>([=] {
            BTLRegistryKey key(HKEY_LOCAL_MACHINE, keyPath, true);
            for (int i = 0; i < kWrites; ++i) {
                key.WriteDWORD(static_cast<uint32_t>(id * 1000 + i), Name("P%d_%d", id, i));
                key.WriteString(Name("writer %d write %d", id, i),
                                Name("Shared%d", i % kShared, 0));
                if (i % 10 == 0) BTLRegistryKey(key, Name("Child%d_%d", id, i), true, true);
                uint32_t back = 0;
                if (!key.ReadDWORD(back, Name("P%d_%d", id, i)) ||
                    back != static_cast<uint32_t>(id * 1000 + i)) {
                    return 1;
                }
            }
            return 0;
        }));
    }
    // A reader process runs alongside and must only ever see whole values.
    ChildProcess reader([=] {
        BTLRegistryKey key(HKEY_LOCAL_MACHINE, keyPath);
        for (int round = 0; round < 200; ++round) {
            for (int k = 0; k < kShared; ++k) {
                std::string text;
                if (key.ReadString(text, Name("Shared%d", k, 0)) && text.rfind("writer ", 0) != 0) {
                    return 2;
                }
            }
        }
        return 0;
    });
    for (auto& child : children) EXPECT_EQ(child->Wait(std::chrono::seconds(120)), 0);
    EXPECT_EQ(reader.Wait(std::chrono::seconds(120)), 0);

    BTLRegistryKey key(HKEY_LOCAL_MACHINE, keyPath);
    for (int id = 0; id < kWriters; ++id) {
        for (int i = 0; i < kWrites; ++i) {
            uint32_t v = 0;
            ASSERT_TRUE(key.ReadDWORD(v, Name("P%d_%d", id, i))) << id << " " << i;
            EXPECT_EQ(v, static_cast<uint32_t>(id * 1000 + i));
        }
    }
    for (int k = 0; k < kShared; ++k) {
        std::string text;
        ASSERT_TRUE(key.ReadString(text, Name("Shared%d", k, 0)));
        EXPECT_EQ(text.rfind("writer ", 0), 0u) << text;
    }
    EXPECT_EQ(key.GetSubkeyNames().size(), static_cast<size_t>(kWriters * kWrites / 10));
    EXPECT_EQ(key.GetValueNames().size(), static_cast<size_t>(kWriters * kWrites + kShared));
}

}  // namespace
