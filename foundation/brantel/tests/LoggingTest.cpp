#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "LoggingTestSupport.h"

namespace {

using logtest::Entries;
using logtest::LoggingFixture;

class Logging : public LoggingFixture {};

TEST_F(Logging, LevelsDecideWhatIsWritten) {
    Init();
    ASSERT_TRUE(btl::IsLoggingInitialized());
    EXPECT_EQ(btl::GetLoggingLevel(), 4);
    btl::LogMsg("mesg");
    btl::LogDbg("dbg");
    btl::LogErr("err");
    btl::LogInfo("info");
    btl::LogWarn("warn");
    btl::LogProto("proto off");
    btl::SetLoggingLevel(6);
    btl::LogDbg("dbg at 6");
    btl::LogMsg("mesg at 6");
    std::vector<std::string> names;
    for (const auto& e : Entries(Current())) names.push_back(e.substr(0, e.find('\t')));
    EXPECT_EQ(names, (std::vector<std::string>{"Error", "Info", "Warn", "Dbg", "Mesg"}));
}

TEST_F(Logging, SettersClampAndParse) {
    Init();
    btl::SetLoggingLevel(0);
    EXPECT_EQ(btl::GetLoggingLevel(), 3);
    btl::SetLoggingLevel(9);
    EXPECT_EQ(btl::GetLoggingLevel(), 6);
    EXPECT_FALSE(btl::SetLoggingLevelStr("debug"));
    EXPECT_EQ(btl::GetLoggingLevel(), 6);
    EXPECT_TRUE(btl::SetLoggingLevelStr("Verbose"));
    EXPECT_EQ(btl::GetLoggingLevel(), 5);
    EXPECT_TRUE(btl::SetLoggingLevelStr("Normal"));
    EXPECT_EQ(btl::GetLoggingLevel(), 4);
    EXPECT_TRUE(btl::SetLoggingLevelStr("Debug"));
    EXPECT_EQ(btl::GetLoggingLevel(), 6);
    btl::SetMaxLogSize(10);
    EXPECT_EQ(btl::GetMaxLogSize(), 1000u);
    btl::SetMaxLogSize(1000000000);
    EXPECT_EQ(btl::GetMaxLogSize(), 524288000u);
    // Initialisation puts the level back to Normal.
    btl::ShutdownLogging();
    Init();
    EXPECT_EQ(btl::GetLoggingLevel(), 4);
}

TEST_F(Logging, EntryLayoutIsExact) {
    Init();
    const char* dialect = "value %I64d of %Iu";
    btl::LogWarn(dialect, static_cast<long long>(-5), static_cast<size_t>(7));
    btl::LogErr("two\r\nlines");
    EXPECT_EQ(Current(),
              "Warn\t\t09:07:03.045\t05/03/2024\r\nvalue -5 of 7\r\n\r\n"
              "Error\t\t09:07:03.045\t05/03/2024\r\ntwo\r\nlines\r\n\r\n");
}

TEST_F(Logging, EntriesAppendToWhatAnEarlierRunLeft) {
    Init();
    btl::LogErr("first run");
    btl::ShutdownLogging();
    btl::LogErr("not initialised: dropped");
    Init();
    btl::LogErr("second run");
    const auto entries = Entries(Current());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("first run"), std::string::npos);
    EXPECT_NE(entries[1].find("second run"), std::string::npos);
}

struct Received {
    int level;
    int64_t time;
    std::string text;
};
std::vector<Received> g_received;
void Record(int level, int64_t time, const char* text) {
    g_received.push_back({level, time, text});
}

TEST_F(Logging, LongTextIsCutForFileAndCallbacks) {
    Init();
    g_received.clear();
    uint64_t slot = btl::kNewLoggingSlot;
    ASSERT_EQ(btl::SetLoggingProc(&Record, slot), nullptr);
    const std::string big(20000, 'x');
    btl::LogErr("%s", big.c_str());
    const std::string file = Current();
    ASSERT_EQ(file.size(), 15992u + 4u);
    EXPECT_EQ(file.substr(file.size() - 4), "\r\n\r\n");
    const size_t header = file.find("\r\n") + 2;
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].text.size(), 15992u - header);
    EXPECT_EQ(g_received[0].level, 2);
    EXPECT_EQ(g_received[0].time, logtest::g_clock.GetUtcTime_s());
    btl::SetLoggingProc(nullptr, slot);
}

TEST_F(Logging, ProtocolEntriesNeverReachCallbacks) {
    Init();
    g_received.clear();
    btl::SetLoggingProc(&Record);
    btl::SetLoggingLevel(3);
    btl::SetProtoLogging(true);
    EXPECT_TRUE(btl::IsProtoLoggingEnabled());
    btl::LogProto("frame %d", 1);
    btl::LogInfo("info");
    const auto entries = Entries(Current());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind("Proto\t\t", 0), 0u);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].level, 3);
    EXPECT_EQ(g_received[0].text, "info");
}

int g_slotCalls[3];
void Slot0(int, int64_t, const char*) {
    ++g_slotCalls[0];
}
void Slot1(int, int64_t, const char*) {
    ++g_slotCalls[1];
}
void Slot2(int, int64_t, const char*) {
    ++g_slotCalls[2];
}

TEST_F(Logging, CallbackSlotsGrowAndShrink) {
    Init();
    g_slotCalls[0] = g_slotCalls[1] = g_slotCalls[2] = 0;
    btl::BTLLoggingMutexLock lock(30000);
    ASSERT_TRUE(lock.Owns());
    uint64_t a = btl::kNewLoggingSlot;
    EXPECT_EQ(btl::SetLoggingProc(&Slot1, a), nullptr);
    EXPECT_EQ(a, 1u);
    uint64_t b = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&Slot2, b);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(btl::SetLoggingProc(&Slot0), nullptr);
    EXPECT_EQ(btl::SetLoggingProc(&Slot0), &Slot0);
    btl::LogErr("to all three");
    EXPECT_EQ(g_slotCalls[0] + g_slotCalls[1] + g_slotCalls[2], 3);

    // Emptying the last slot shrinks the list: the next new slot is 2 again.
    EXPECT_EQ(btl::SetLoggingProc(nullptr, b), &Slot2);
    uint64_t c = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&Slot2, c);
    EXPECT_EQ(c, 2u);
    // Emptying slot 0 never shrinks it.
    EXPECT_EQ(btl::SetLoggingProc(nullptr), &Slot0);
    uint64_t d = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&Slot0, d);
    EXPECT_EQ(d, 3u);
    for (uint64_t s : {a, c, d}) btl::SetLoggingProc(nullptr, s);
    uint64_t e = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&Slot1, e);
    EXPECT_EQ(e, 1u);
    btl::SetLoggingProc(nullptr, e);
}

void LogFromCallback(int, int64_t, const char* text) {
    if (std::string(text) == "outer") btl::LogErr("inner");
}

TEST_F(Logging, CallbackMayLogWithoutCorruptingTheEntry) {
    Init();
    uint64_t slot = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&LogFromCallback, slot);
    btl::LogErr("outer");
    btl::SetLoggingProc(nullptr, slot);
    const auto entries = Entries(Current());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("\r\ninner"), std::string::npos);
    EXPECT_NE(entries[1].find("\r\nouter"), std::string::npos);
}

TEST_F(Logging, WithoutAFileEntriesReachOnlyCallbacks) {
    g_received.clear();
    btl::SetLoggingProc(&Record);
    btl::InitializeLoggingDir("App", false, folder_.c_str(), false, true);
    btl::LogErr("only for callbacks");
    EXPECT_FALSE(Exists(""));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].text, "only for callbacks");
}

TEST_F(Logging, BackslashesInTheFolderAreSeparators) {
    const std::string folder = install_.Root().string() + "\\Logs\\";
    btl::InitializeLoggingDir("App", false, folder.c_str(), false, false);
    btl::LogErr("x");
    EXPECT_EQ(Entries(Current()).size(), 1u);
}

TEST_F(Logging, SecondInitialisationKeepsTheFirstFolder) {
    Init();
    const auto other = install_.Path("Other");
    btl::InitializeLoggingDir("Second", false, other.c_str(), false, false);
    btl::LogErr("still here");
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_NE(Current().find("still here"), std::string::npos);
}

TEST_F(Logging, SuppressedFatalWritesAnErrorAndReturns) {
    Init("App", false, true);
    EXPECT_TRUE(btl::IsFatalLoggingSuppressed());
    btl::LogFatal("not fatal %d", 1);
    btl::LogAbort("not aborted %d", 2);
    const auto entries = Entries(Current());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind("Error\t\t", 0), 0u);
    EXPECT_NE(entries[0].find("not fatal 1"), std::string::npos);
    EXPECT_EQ(entries[1].rfind("Error\t\t", 0), 0u);
}

TEST_F(Logging, ExceptionTextGoesStraightIntoTheFile) {
    Init();
    btl::LogException("Exception %s at %p\r\n", "SIGSEGV", static_cast<void*>(nullptr));
    const std::string big(2000, 'y');
    btl::LogException("%s", big.c_str());
    const std::string file = Current();
    EXPECT_EQ(file.rfind("Exception SIGSEGV at (nil)\r\n", 0), 0u);
    EXPECT_EQ(file.size(), std::string("Exception SIGSEGV at (nil)\r\n").size() + 1023u);
}

TEST_F(Logging, ConcurrentEntriesNeverInterleave) {
    Init();
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) btl::LogErr("thread %d entry %d", t, i);
        });
    }
    for (auto& th : threads) th.join();
    const auto entries = Entries(Current());
    ASSERT_EQ(entries.size(), static_cast<size_t>(kThreads * kEach));
    for (const auto& e : entries) {
        ASSERT_EQ(e.rfind("Error\t\t09:07:03.045\t05/03/2024\r\nthread ", 0), 0u) << e;
    }
}

TEST_F(Logging, MutexIsNullUntilInitialised) {
    EXPECT_EQ(btl::GetLoggingMutex(), nullptr);
    EXPECT_FALSE(btl::LockLoggingMutex(nullptr, 10));
    Init();
    btl::BTLLoggingMutex* mutex = btl::GetLoggingMutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_TRUE(btl::LockLoggingMutex(mutex, 1000));
    // Another thread times out while this one holds it; its entry is dropped.
    bool obtained = true;
    std::thread([&] {
        obtained = btl::LockLoggingMutex(btl::GetLoggingMutex(), 50);
        if (obtained) btl::UnlockLoggingMutex(btl::GetLoggingMutex());
    }).join();
    EXPECT_FALSE(obtained);
    btl::UnlockLoggingMutex(mutex);
    btl::ShutdownLogging();
    EXPECT_EQ(btl::GetLoggingMutex(), nullptr);
}

}  // namespace
