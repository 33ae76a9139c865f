#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Brantel/BTLRegistryKey.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLRegistryKey;
using btl::HKEY_CURRENT_USER;
using btl::HKEY_LOCAL_MACHINE;
using btl::RegCantWriteException;
using btl::RegNoSuchKeyException;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

const char* const kKey = "SOFTWARE\\Zorvane\\Plexaro\\Test";

class RegistryKeyTest : public ::testing::Test {
protected:
    TempInstallation inst_;
    BTLRegistryKey key_{HKEY_LOCAL_MACHINE, kKey, true, true};

    // Writes a hive file by hand, as an administrator would.
    void WriteHive(const std::string& text) {
        std::FILE* f = std::fopen((inst_.RegistryDir() / "HKLM.reg").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

TEST_F(RegistryKeyTest, NumbersRoundTripWithTraces) {
    std::string trace;
    key_.WriteDWORD(42, "Answer", &trace);
    key_.WriteDWORD(0xFFFFFFFF, "AllOnes", &trace);
    key_.WriteBool(9, "Flag", &trace);
    EXPECT_EQ(trace, "\r\nWrote 42 to Answer\r\nWrote -1 to AllOnes\r\nWrote 1 to Flag");

    trace.clear();
    uint32_t dw = 0;
    int i = 0;
    bool b = false;
    int bigB = 0;
    EXPECT_TRUE(key_.ReadDWORD(dw, "Answer", &trace));
    EXPECT_TRUE(key_.ReadInt(i, "AllOnes", &trace));
    EXPECT_TRUE(key_.ReadBool(b, "Answer", &trace));
    EXPECT_TRUE(key_.ReadBOOL(bigB, "Answer", &trace));
    EXPECT_EQ(dw, 42u);
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(b);
    EXPECT_EQ(bigB, 1);
    EXPECT_EQ(trace, "\r\nAnswer = 42\r\nAllOnes = -1\r\nAnswer = 42\r\nAnswer = 42");

    trace.clear();
    int missing = -5;
    int missingBOOL = 5;
    bool missingBool = true;
    EXPECT_FALSE(key_.ReadInt(missing, "Nothing", &trace));
    EXPECT_FALSE(key_.ReadBOOL(missingBOOL, "Nothing", &trace));
    EXPECT_FALSE(key_.ReadBool(missingBool, "Nothing", &trace));
    EXPECT_EQ(missing, -5);
    EXPECT_EQ(missingBOOL, 1);
    EXPECT_TRUE(missingBool);
    EXPECT_EQ(trace,
              "\r\nNothing = -5 (default)\r\nNothing = 1 (default)\r\nNothing = 1 (default)");

    uint64_t q = 0;
    key_.WriteQWORD(0x123456789ABCDEF0ull, "Big");
    EXPECT_TRUE(key_.ReadQWORD(q, "Big"));
    EXPECT_EQ(q, 0x123456789ABCDEF0ull);
    // A QWORD is not a DWORD.
    dw = 7;
    EXPECT_FALSE(key_.ReadDWORD(dw, "Big"));
    EXPECT_EQ(dw, 7u);
}

TEST_F(RegistryKeyTest, TextsRoundTripWithTraces) {
    std::string trace;
    key_.WriteString("hello \"world\"\r\nline two", "Greeting", &trace);
    key_.WriteString("", "Empty", &trace);
    EXPECT_EQ(trace, "\r\nWrote hello \"world\"\r\nline two to Greeting\r\nWrote  to Empty");

    trace.clear();
    std::string text = "default";
    std::string empty = "default";
    std::string missing = "dflt";
    EXPECT_TRUE(key_.ReadString(text, "GREETING", &trace));
    EXPECT_TRUE(key_.ReadString(empty, "Empty", &trace));  // only the NUL: empty, found
    EXPECT_FALSE(key_.ReadString(missing, "Missing", &trace));
    EXPECT_EQ(text, "hello \"world\"\r\nline two");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(missing, "dflt");
    EXPECT_EQ(trace,
              "\r\nGREETING = hello \"world\"\r\nline two\r\nEmpty = \r\nMissing = dflt (default)");
}

TEST_F(RegistryKeyTest, MultiStringsRoundTripWithTraces) {
    std::string trace;
    key_.WriteMultiString({"one", "two"}, "List", &trace);
    key_.WriteMultiString({}, "None", &trace);
    EXPECT_EQ(trace, "\r\nWrote to List: {one\r\ntwo\r\n}\r\n\r\nWrote to None: {}\r\n");

    trace.clear();
    std::vector<std::string> list = {"old"};
    std::vector<std::string> none;
    std::vector<std::string> missing = {"kept"};
    EXPECT_TRUE(key_.ReadMultiString(list, "List", &trace));
    EXPECT_TRUE(key_.ReadMultiString(none, "None", &trace));
    EXPECT_FALSE(key_.ReadMultiString(missing, "Missing", &trace));
    EXPECT_EQ(list, (std::vector<std::string>{"one", "two"}));
    // An empty list is stored as two NULs, which read back as one empty text.
    EXPECT_EQ(none, (std::vector<std::string>{""}));
    EXPECT_EQ(missing, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(trace,
              "\r\nList = {\r\none\r\ntwo\r\n}\r\n\r\nNone = {\r\n\r\n}\r\n"
              "\r\nMissing taking default value\r\n");
    EXPECT_NE(ReadFile(inst_.RegistryDir() / "HKLM.reg").find("\"None\"=multi:\"\"\n"),
              std::string::npos);
}

TEST_F(RegistryKeyTest, BinaryRoundTripWithTraces) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<unsigned char>(i == 16 ? 'A' : i));
    std::string trace;
    key_.WriteBinary(bytes, "Blob", &trace);
    EXPECT_EQ(trace,
              "\r\nWrote to Blob: {\r\n"
              "     +00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f +0123456789abcdef\r\n\r\n"
              "0000  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ................\r\n"
              "0010  41                                               A}\r\n");

    trace.clear();
    std::vector<unsigned char> back;
    EXPECT_TRUE(key_.ReadBinary(back, "Blob", &trace));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(trace, "\r\nBlob = {\r\n00010203 04050607 08090A0B 0C0D0E0F\r\n41\r\n}\r\n");

    // Sixteen bytes: no line break after the full last line.
    bytes.resize(16);
    key_.WriteBinary(bytes, "Blob16");
    trace.clear();
    EXPECT_TRUE(key_.ReadBinary(back, "Blob16", &trace));
    EXPECT_EQ(trace, "\r\nBlob16 = {\r\n00010203 04050607 08090A0B 0C0D0E0F}\r\n");

    // An empty byte list is refused and the stored value stays.
    EXPECT_THROW(key_.WriteBinary({}, "Blob"), RegCantWriteException);
    EXPECT_TRUE(key_.ReadBinary(back, "Blob"));
    EXPECT_EQ(back.size(), 17u);

    // A value of another type keeps the caller's default, traced as the default.
    uint32_t dw = 3;
    trace.clear();
    EXPECT_FALSE(key_.ReadDWORD(dw, "Blob", &trace));
    EXPECT_EQ(dw, 3u);
    EXPECT_EQ(trace, "\r\nBlob = 3 (default)");
    std::vector<unsigned char> kept = {9};
    trace.clear();
    EXPECT_FALSE(key_.ReadBinary(kept, "Missing", &trace));
    EXPECT_EQ(kept, std::vector<unsigned char>{9});
    EXPECT_EQ(trace, "\r\nMissing taking default value\r\n");
}

TEST_F(RegistryKeyTest, NumberedListsFollowTheirRules) {
    key_.WriteDWORD(7, "N1");
    key_.WriteDWORD(8, "N2");
    key_.WriteDWORD(9, "N4");
    std::string trace;
    std::vector<int> values;
    EXPECT_EQ(key_.ReadIntVector(values, "N", 0, false, &trace), 2u);
    EXPECT_EQ(values, (std::vector<int>{7, 8}));
    EXPECT_EQ(trace, "\r\nN1 = 7\r\nN2 = 8\r\nN3 = -1 (default)");

    values.clear();
    trace.clear();
    EXPECT_EQ(key_.ReadIntVector(values, "N", 1, false, &trace), 1u);
    EXPECT_EQ(values, std::vector<int>{7});
    EXPECT_EQ(trace, "\r\nN1 = 7");

    values.clear();
    EXPECT_EQ(key_.ReadIntVector(values, "N", 0, true), 0u);
    EXPECT_TRUE(values.empty());

    // A stored all-ones number ends the list; reads append to what the container holds.
    key_.WriteDWORD(0xFFFFFFFF, "N2");
    std::vector<uint32_t> dwords = {100};
    EXPECT_EQ(key_.ReadDWORDVector(dwords, "N"), 1u);
    EXPECT_EQ(dwords, (std::vector<uint32_t>{100, 7}));

    // A shorter list written over a longer one leaves the tail until DeleteValues.
    key_.WriteIntVector({1, 2, 3}, "L");
    key_.WriteIntVector({5}, "L");
    values.clear();
    key_.ReadIntVector(values, "L");
    EXPECT_EQ(values, (std::vector<int>{5, 2, 3}));
    key_.DeleteValues("L");
    key_.WriteIntVector({5}, "L");
    values.clear();
    key_.ReadIntVector(values, "L");
    EXPECT_EQ(values, std::vector<int>{5});
}

TEST_F(RegistryKeyTest, BooleanAndTextListsRoundTrip) {
    std::string trace;
    key_.WriteBOOLVector({0, 5, 1}, "B", true, &trace);
    EXPECT_EQ(trace, "\r\nWrote 0 to B0\r\nWrote 1 to B1\r\nWrote 1 to B2");
    std::vector<int> bools;
    EXPECT_EQ(key_.ReadBOOLVector(bools, "B", 0, true), 3u);
    EXPECT_EQ(bools, (std::vector<int>{0, 1, 1}));
    key_.WriteBoolDeque({true, false}, "D");
    std::deque<bool> deque;
    key_.ReadBoolDeque(deque, "D");
    EXPECT_EQ(deque, (std::deque<bool>{true, false}));

    key_.WriteStringVector({"a", "b"}, "S");
    std::vector<std::string> texts;
    trace.clear();
    EXPECT_EQ(key_.ReadStringVector(texts, "S", 0, false, &trace), 2u);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(trace, "\r\nS1 = a\r\nS2 = b\r\nS3 =  (default)");
    key_.WriteString("", "S2");  // an empty text ends a list
    texts.clear();
    key_.ReadStringVector(texts, "S");
    EXPECT_EQ(texts, std::vector<std::string>{"a"});
    key_.WriteDWORDVector({4, 5}, "W");
    std::vector<uint32_t> dwords;
    key_.ReadDWORDVector(dwords, "W");
    EXPECT_EQ(dwords, (std::vector<uint32_t>{4, 5}));
}

TEST_F(RegistryKeyTest, OpeningCreatingAndAccess) {
    EXPECT_THROW(BTLRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere"), RegNoSuchKeyException);
    try {
        BTLRegistryKey missing(key_, "Sub\\Deeper", false, false);
        FAIL() << "opened a missing key";
    } catch (const RegNoSuchKeyException& e) {
        EXPECT_STREQ(e.what(), "No such registry key: Sub\\Deeper");
    }
    BTLRegistryKey created(key_, "Sub\\Deeper", true, true);
    created.WriteDWORD(1, "V");
    // Another path spelling of the same key, and a read-only view of it.
    BTLRegistryKey again(HKEY_LOCAL_MACHINE, "software\\ZORVANE\\plexaro\\test\\SUB\\deeper\\");
    uint32_t v = 0;
    EXPECT_TRUE(again.ReadDWORD(v, "v"));
    EXPECT_THROW(again.WriteDWORD(2, "V"), RegCantWriteException);
    EXPECT_THROW(again.DeleteValue("V"), RegCantWriteException);

    // Copies read but never write, even of a writable key.
    BTLRegistryKey copy(created);
    EXPECT_TRUE(copy.ReadDWORD(v, "V"));
    EXPECT_THROW(copy.WriteDWORD(3, "V"), RegCantWriteException);
    BTLRegistryKey assigned(HKEY_LOCAL_MACHINE, kKey, true);
    assigned = created;
    EXPECT_THROW(assigned.WriteDWORD(3, "V"), RegCantWriteException);
    created = created;  // assigning an object to itself keeps its write access
    created.WriteDWORD(4, "V");
    BTLRegistryKey moved(std::move(created));  // a move keeps the access
    moved.WriteDWORD(5, "V");
    EXPECT_THROW(created.WriteDWORD(6, "V"), RegCantWriteException);

    // Hives are separate.
    EXPECT_THROW(BTLRegistryKey(HKEY_CURRENT_USER, kKey), RegNoSuchKeyException);
    BTLRegistryKey user(HKEY_CURRENT_USER, kKey, true, true);
    user.WriteString("mine", "Pref");
    std::string pref;
    EXPECT_FALSE(key_.ReadString(pref, "Pref"));
    EXPECT_TRUE(std::filesystem::exists(inst_.RegistryDir() / "HKCU.reg"));
}

TEST_F(RegistryKeyTest, NamesKeepTheirSpellingAndStayOneKey) {
    key_.WriteDWORD(1, "Value");
    key_.WriteDWORD(2, "VALUE");  // the same value: keeps its first spelling and its place
    key_.WriteDWORD(3, "Another");
    EXPECT_EQ(key_.GetValueNames(), (std::vector<std::string>{"Value", "Another"}));

    // "/" and ".." belong to a key name: they neither split a key nor leave the store.
    for (const char* name : {"beta", "Alpha", "a/b", "..", "../../etc", "Gamma"}) {
        BTLRegistryKey(key_, name, true, true);
    }
    EXPECT_EQ(key_.GetSubkeyNames(),
              (std::vector<std::string>{"..", "../../etc", "a/b", "Alpha", "beta", "Gamma"}));
    BTLRegistryKey slash(key_, "a/b");
    EXPECT_TRUE(slash.GetSubkeyNames().empty());
    EXPECT_THROW(BTLRegistryKey(key_, "a"), RegNoSuchKeyException);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(inst_.Root())) {
        if (e.is_regular_file()) files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"HKLM.reg", "HKLM.reg.lock"}));

    // Names the store cannot hold are refused.
    EXPECT_THROW(BTLRegistryKey(key_, std::string(256, 'x'), true, true), RegNoSuchKeyException);
    EXPECT_THROW(BTLRegistryKey(key_, "tab\there", true, true), RegNoSuchKeyException);
    BTLRegistryKey(key_, std::string(255, 'x'), true, true);
}

TEST_F(RegistryKeyTest, DeletingKeysAndValues) {
    BTLRegistryKey(key_, "Parent\\Child", true, true);
    try {
        key_.DeleteSubKey("Parent", false);
        FAIL() << "deleted a key that has subkeys";
    } catch (const RegCantWriteException& e) {
        EXPECT_STREQ(e.what(), "Couldn't write to registry key: Parent");
    }
    key_.DeleteSubKey("Parent\\Child", false);
    BTLRegistryKey(key_, "Parent\\Child\\Grandchild", true, true);
    key_.DeleteSubKey("parent", true);
    EXPECT_TRUE(key_.GetSubkeyNames().empty());
    EXPECT_THROW(key_.DeleteSubKey("Parent", true), RegNoSuchKeyException);

    key_.WriteDWORD(1, "V");
    key_.DeleteValue("v");
    EXPECT_THROW(key_.DeleteValue("V"), RegNoSuchKeyException);
    EXPECT_TRUE(key_.GetValueNames().empty());

    // A key deleted under an open object: reads find nothing, writes fail.
    BTLRegistryKey doomed(key_, "Doomed", true, true);
    doomed.WriteDWORD(5, "X");
    key_.DeleteSubKey("Doomed", false);
    uint32_t x = 0;
    EXPECT_FALSE(doomed.ReadDWORD(x, "X"));
    EXPECT_THROW(doomed.WriteDWORD(6, "X"), RegCantWriteException);
    EXPECT_THROW(BTLRegistryKey(doomed, "Sub", true, true), RegNoSuchKeyException);
}

TEST_F(RegistryKeyTest, HandEditedFileIsReadAndKeptWhenRewritten) {
    WriteHive(
        "; settings of the test machine\r\n"
        "[SOFTWARE\\Zorvane\\Plexaro\\Test]\r\n"
        "; the port the kernel listens on\r\n"
        "\"Port\" = dword:00001f90\r\n"
        "\"Name\"=\"Kernel \\\"main\\\"\"\r\n"
        "\"Path\"=expand:\"$HOME/x\"\r\n"
        "\"Odd\"=hex(4):01,02\r\n"
        "this line means nothing\r\n"
        "\"Multi\"=multi:\"a\", \"b\"\r\n");
    uint32_t port = 0;
    std::string name;
    std::string path = "dflt";
    uint32_t odd = 77;
    std::vector<std::string> multi;
    EXPECT_TRUE(key_.ReadDWORD(port, "Port"));
    EXPECT_TRUE(key_.ReadString(name, "Name"));
    EXPECT_FALSE(key_.ReadString(path, "Path"));  // an expandable string is not a text
    EXPECT_FALSE(key_.ReadDWORD(odd, "Odd"));     // two bytes are not a number
    EXPECT_TRUE(key_.ReadMultiString(multi, "Multi"));
    EXPECT_EQ(port, 8080u);
    EXPECT_EQ(name, "Kernel \"main\"");
    EXPECT_EQ(path, "dflt");
    EXPECT_EQ(odd, 77u);
    EXPECT_EQ(multi, (std::vector<std::string>{"a", "b"}));

    key_.WriteDWORD(9090, "Port");
    EXPECT_EQ(ReadFile(inst_.RegistryDir() / "HKLM.reg"),
              "; settings of the test machine\n"
              "\n"
              "[SOFTWARE\\Zorvane\\Plexaro\\Test]\n"
              "; the port the kernel listens on\n"
              "this line means nothing\n"
              "\"Port\"=dword:00002382\n"
              "\"Name\"=\"Kernel \\\"main\\\"\"\n"
              "\"Path\"=expand:\"$HOME/x\"\n"
              "\"Odd\"=hex(4):01,02\n"
              "\"Multi\"=multi:\"a\",\"b\"\n"
              "\n");
}

TEST_F(RegistryKeyTest, EditsByOtherWritersAreSeen) {
    key_.WriteDWORD(1, "V");
    uint32_t v = 0;
    ASSERT_TRUE(key_.ReadDWORD(v, "V"));
    // An administrator replaces the file; the cached tree must not hide the edit.
    WriteHive("[SOFTWARE\\Zorvane\\Plexaro\\Test]\n\"V\"=dword:2\n");
    ASSERT_TRUE(key_.ReadDWORD(v, "V"));
    EXPECT_EQ(v, 2u);
    WriteHive("[SOFTWARE\\Zorvane\\Plexaro\\Test]\n\"V\"=dword:3\n");
    ASSERT_TRUE(key_.ReadDWORD(v, "V"));
    EXPECT_EQ(v, 3u);
}

TEST_F(RegistryKeyTest, StoreThatCannotBeWrittenFailsTheWrite) {
    key_.WriteDWORD(1, "V");
    // The temporary file's name is taken by a folder, which not even root can open for writing.
    std::filesystem::create_directory(inst_.RegistryDir() / ".HKLM.reg.tmp");
    EXPECT_THROW(key_.WriteDWORD(2, "V"), RegCantWriteException);
    EXPECT_THROW(BTLRegistryKey(key_, "New", true, true), RegNoSuchKeyException);
    uint32_t v = 0;
    EXPECT_TRUE(key_.ReadDWORD(v, "V"));
    EXPECT_EQ(v, 1u);
    std::filesystem::remove(inst_.RegistryDir() / ".HKLM.reg.tmp");
    key_.WriteDWORD(3, "V");
    EXPECT_TRUE(key_.ReadDWORD(v, "V"));
    EXPECT_EQ(v, 3u);

    // A registry folder below a plain file cannot be created.
    const auto blocked = inst_.Path("blocked");
    std::fclose(std::fopen(blocked.c_str(), "wb"));
    setenv("PLEXARO_REGISTRY", (blocked / "registry").c_str(), 1);
    EXPECT_THROW(BTLRegistryKey(HKEY_LOCAL_MACHINE, kKey, true, true), RegNoSuchKeyException);
    setenv("PLEXARO_REGISTRY", inst_.RegistryDir().c_str(), 1);
}

}  // namespace
