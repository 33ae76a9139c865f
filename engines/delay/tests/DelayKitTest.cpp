// Holding, releasing, forcing out, dumping and restoring blocks through the engine.

#include <gtest/gtest.h>

#include "DelayDataFile.h"
#include "DelayTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

namespace delaytest {
namespace {

using Texts = std::vector<std::string>;

class DelayKitTest : public ::testing::Test {
protected:
    fs::path Folder() const { return m_home.Path("cache/delay"); }

    std::unique_ptr<CDelayKit> Engine(uint64_t period_s, const fs::path& folder = {}) {
        auto kit = std::make_unique<CDelayKit>();
        kit->SetClock(&m_clock);
        EXPECT_TRUE(
            kit->Initialise((folder.empty() ? Folder() : folder).string(), "RS1_", &m_callback));
        kit->SetDelayPeriod(period_s);
        if (period_s != 0) kit->SetForceSend(false);
        return kit;
    }
    void TickAt(CDelayKit& kit, uint64_t now) {
        m_clock.Set(now);
        kit.TimerTick();
    }

    plexaro::testing::TempInstallation m_home;
    LogCapture m_log;
    ManualClock m_clock{At(10, 0, 0)};
    RecordingCallback m_callback;
};

TEST_F(DelayKitTest, BlocksLeaveTogetherAtTheFirstTickPastTheirDelay) {
    auto kit = Engine(5);
    m_clock.Set(At(10, 0, 0, 200));
    ASSERT_TRUE(Delay(*kit, "first"));
    m_clock.Set(At(10, 0, 0, 900));
    ASSERT_TRUE(Delay(*kit, "second"));
    for (int second = 1; second <= 5; ++second) TickAt(*kit, At(10, 0, second));
    EXPECT_TRUE(m_callback.batches.empty());
    TickAt(*kit, At(10, 0, 6));
    ASSERT_EQ(m_callback.batches.size(), 1u);
    EXPECT_EQ(m_callback.batches[0], (Texts{"first", "second"}));
    TickAt(*kit, At(10, 0, 7));
    EXPECT_EQ(m_callback.batches.size(), 1u);
}

TEST_F(DelayKitTest, ReleaseStopsAtTheFirstItemNotYetDue) {
    auto kit = Engine(10);
    for (int second = 0; second < 4; ++second) {
        m_clock.Set(At(10, 0, second));
        ASSERT_TRUE(Delay(*kit, "b" + std::to_string(second)));
    }
    TickAt(*kit, At(10, 0, 11));  // exactly insert time + period is due
    EXPECT_EQ(m_callback.All(), (Texts{"b0", "b1"}));
    TickAt(*kit, At(10, 0, 13, 999));
    EXPECT_EQ(m_callback.All(), (Texts{"b0", "b1", "b2", "b3"}));
    EXPECT_EQ(kit->GetPendingCount(), 0u);
}

TEST_F(DelayKitTest, ForceSendActsOnlyAtAPeriodOfZero) {
    auto kit = Engine(10);
    ASSERT_TRUE(Delay(*kit, "a"));
    ASSERT_TRUE(Delay(*kit, "b"));

    kit->SetForceSend(true);  // kept, but without effect while a period is set
    TickAt(*kit, At(10, 0, 5));
    EXPECT_TRUE(m_callback.batches.empty());
    EXPECT_TRUE(kit->WillForceSend());

    kit->SetForceSend(false);
    kit->SetDelayPeriod(0);  // switching delaying off forces everything out once
    EXPECT_TRUE(kit->WillForceSend());
    TickAt(*kit, At(10, 0, 6));
    EXPECT_EQ(m_callback.batches, (std::vector<Texts>{{"a", "b"}}));
    EXPECT_FALSE(kit->WillForceSend());

    ASSERT_TRUE(Delay(*kit, "c"));  // period 0, no force: stays pending
    for (int second = 7; second < 60; second += 10) TickAt(*kit, At(10, 0, second));
    EXPECT_EQ(m_callback.All(), (Texts{"a", "b"}));
    kit->SetForceSend(true);
    TickAt(*kit, At(10, 1, 0));
    EXPECT_EQ(m_callback.All(), (Texts{"a", "b", "c"}));
}

TEST_F(DelayKitTest, AFullFileIsClosedAndDeletedOnceEmptied) {
    auto kit = Engine(10);
    const std::string big(6'000'000, 'x');
    ASSERT_TRUE(Delay(*kit, big));
    m_clock.Set(At(10, 0, 1));
    ASSERT_TRUE(Delay(*kit, big));  // no room left: a second file
    ASSERT_EQ(kit->GetFileCount(), 2u);
    const std::string firstPath = kit->GetFile(0).GetPath();
    EXPECT_FALSE(kit->GetFile(0).IsActive());
    EXPECT_TRUE(kit->GetFile(1).IsActive());
    EXPECT_EQ(DelayFiles(Folder()).size(), 2u);

    TickAt(*kit, At(10, 0, 10));
    ASSERT_EQ(m_callback.batches.size(), 1u);
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_MESG, "Deleted delay data file [" + firstPath + "]."), 1);

    // The active file stays when emptied, and keeps taking blocks.
    TickAt(*kit, At(10, 0, 11));
    EXPECT_EQ(m_callback.batches.size(), 2u);
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_EQ(DelayFiles(Folder()).size(), 1u);
}

class CollectingDump : public IDelayDataDump {
public:
    void DumpItem(const FILETIME& insertTime, const CDelayDataItem& item) override {
        seen.emplace_back(FileTimeToUInt64(insertTime),
                          std::string(reinterpret_cast<const char*>(item.GetData()),
                                      static_cast<size_t>(item.GetDataSize())));
    }
    std::vector<std::pair<uint64_t, std::string>> seen;
};

TEST_F(DelayKitTest, DumpVisitsPendingItemsInOrderAcrossFiles) {
    auto kit = Engine(10);
    CollectingDump empty;
    kit->DumpPendingItems(&empty);
    EXPECT_TRUE(empty.seen.empty());

    const std::string big(6'000'000, 'y');
    m_clock.Set(At(10, 0, 1));
    ASSERT_TRUE(Delay(*kit, "a"));
    m_clock.Set(At(10, 0, 2));
    ASSERT_TRUE(Delay(*kit, big));
    m_clock.Set(At(10, 0, 3));
    ASSERT_TRUE(Delay(*kit, big));  // second file
    m_clock.Set(At(10, 0, 4));
    ASSERT_TRUE(Delay(*kit, "d"));
    TickAt(*kit, At(10, 0, 11));  // releases "a" only

    CollectingDump dump;
    kit->DumpPendingItems(&dump);
    ASSERT_EQ(dump.seen.size(), 3u);
    EXPECT_EQ(dump.seen[0].first, At(10, 0, 2));
    EXPECT_EQ(dump.seen[1].first, At(10, 0, 3));
    EXPECT_EQ(dump.seen[2], std::make_pair(At(10, 0, 4), std::string("d")));
}

TEST_F(DelayKitTest, RestoredItemsLeaveAtTheirOwnInsertTimePlusTheDelay) {
    {
        auto kit = Engine(10);
        for (int second = 0; second < 3; ++second) {
            m_clock.Set(At(10, 0, second));
            ASSERT_TRUE(Delay(*kit, "r" + std::to_string(second)));
        }
        TickAt(*kit, At(10, 0, 11));  // r0 and r1 leave before the stop
        ASSERT_EQ(m_callback.All(), (Texts{"r0", "r1"}));
    }
    m_callback.batches.clear();
    EXPECT_TRUE(CDelayKit::PersistedDelayDataPossible(Folder().string(), "RS1_"));

    auto kit = Engine(10);
    EXPECT_EQ(kit->GetPendingCount(), 1u);
    TickAt(*kit, At(10, 0, 11, 999));  // not early after a restart
    EXPECT_TRUE(m_callback.batches.empty());
    TickAt(*kit, At(10, 0, 12));
    EXPECT_EQ(m_callback.All(), (Texts{"r2"}));

    // The restored file is still the active one: new blocks join it.
    ASSERT_TRUE(Delay(*kit, "new"));
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_EQ(DelayFiles(Folder()).size(), 1u);
}

TEST_F(DelayKitTest, TwoActiveFilesAreBothKeptAndOnlyTheNewestTakesBlocks) {
    const fs::path other = m_home.Path("other");
    {
        m_clock.Set(At(10, 0, 0));
        auto older = Engine(10);
        ASSERT_TRUE(Delay(*older, "old"));
        m_clock.Set(At(10, 0, 1));
        auto newer = Engine(10, other);
        ASSERT_TRUE(Delay(*newer, "new"));
    }
    const fs::path moved = Folder() / DelayFiles(other).at(0).filename();
    fs::rename(DelayFiles(other).at(0), moved);

    m_clock.Set(At(10, 0, 2));
    auto kit = Engine(10);
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, "Found more than 1 active file"), 1);
    ASSERT_EQ(kit->GetFileCount(), 2u);
    EXPECT_FALSE(kit->GetFile(0).IsActive());
    EXPECT_TRUE(kit->GetFile(1).IsActive());
    EXPECT_EQ(kit->GetFile(1).GetPath(), moved.string());

    ASSERT_TRUE(Delay(*kit, "later"));
    EXPECT_EQ(kit->GetFileCount(), 2u);
    TickAt(*kit, At(10, 1, 0));
    EXPECT_EQ(m_callback.All(), (Texts{"old", "new", "later"}));
    EXPECT_EQ(DelayFiles(Folder()), std::vector<fs::path>{moved});
}

TEST_F(DelayKitTest, AClosedFileWithNothingPendingIsDeletedAtRestore) {
    std::string closedPath;
    {
        auto kit = Engine(10);
        const std::string big(6'000'000, 'z');
        ASSERT_TRUE(Delay(*kit, big));
        ASSERT_TRUE(Delay(*kit, big));
        closedPath = kit->GetFile(0).GetPath();
    }
    // Mark the closed file's only item released, as a stop right after its release leaves it.
    std::string bytes = ReadBytes(closedPath);
    bytes[56 + 8] = 1;
    WriteBytes(closedPath, bytes);

    auto kit = Engine(10);
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_FALSE(fs::exists(closedPath));
    EXPECT_EQ(kit->GetPendingCount(), 1u);
}

TEST_F(DelayKitTest, InitialiseRefusesFoldersAndPrefixesItCannotUse) {
    const fs::path blocker = m_home.Path("blocker");
    WriteBytes(blocker, "not a folder");
    CDelayKit kit;
    EXPECT_FALSE(kit.Initialise((blocker / "delay").string(), "RS1_", &m_callback));
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, "Unable to create delay data persistence folder [" +
                                                    (blocker / "delay").string() + "]."),
              1);

    for (const char* prefix : {"../RS1_", "a/b", "..", "a\\b"}) {
        CDelayKit other;
        EXPECT_FALSE(other.Initialise(Folder().string(), prefix, &m_callback)) << prefix;
    }
    EXPECT_FALSE(CDelayKit::PersistedDelayDataPossible(Folder().string(), "RS1_"));
    EXPECT_FALSE(CDelayKit::PersistedDelayDataPossible(m_home.Path("missing").string(), "RS1_"));
}

TEST_F(DelayKitTest, CreationFailureIsReportedAndTheBlockRefused) {
    auto kit = Engine(10);
    fs::remove_all(Folder());  // the folder went away under the engine
    EXPECT_FALSE(Delay(*kit, "lost?"));
    fs::create_directories(Folder());
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, "Could not create delayed data file ["), 1);
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, "Error creating delay data persisted file ["), 1);
    EXPECT_EQ(kit->GetFileCount(), 0u);
    EXPECT_TRUE(Delay(*kit, "kept"));  // the caller tries again and it works
    EXPECT_EQ(kit->GetPendingCount(), 1u);
}

}  // namespace
}  // namespace delaytest

namespace delaytest {
namespace {

// A file closed for appending with nothing pending would never be released, so never deleted.
TEST_F(DelayKitTest, NoFileIsLeftBehindWhenFilesRollOver) {
    auto kit = Engine(5);
    const std::string big(6'000'000, 'w');
    ASSERT_TRUE(Delay(*kit, big));
    TickAt(*kit, At(10, 0, 5));  // all of the active file released; it stays active
    ASSERT_EQ(m_callback.batches.size(), 1u);
    const std::string emptied = kit->GetFile(0).GetPath();

    ASSERT_TRUE(Delay(*kit, big));  // does not fit: the emptied file goes at once
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_FALSE(fs::exists(emptied));
    EXPECT_EQ(DelayFiles(Folder()).size(), 1u);

    // A block too big for any file, offered again and again, makes no file after the first.
    const std::vector<unsigned char> huge(10'485'670, 1);
    TickAt(*kit, At(10, 0, 10));
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(kit->DelayData(huge.data(), huge.size()));
    }
    EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, "Delay data is too big to persist [10485670]"), 3);
    EXPECT_EQ(DelayFiles(Folder()).size(), 1u);
    EXPECT_TRUE(Delay(*kit, "small"));
    EXPECT_EQ(DelayFiles(Folder()).size(), 1u);
}

TEST_F(DelayKitTest, EnginesWhosePrefixesBeginOneAnotherKeepToTheirOwnFiles) {
    RecordingCallback other;
    {
        auto kit = Engine(10);  // prefix "RS1_"
        ASSERT_TRUE(Delay(*kit, "mine"));
        CDelayKit longer;
        longer.SetClock(&m_clock);
        ASSERT_TRUE(longer.Initialise(Folder().string(), "RS1_B_", &other));
        ASSERT_TRUE(Delay(longer, "theirs"));
        CDelayKit upper;
        upper.SetClock(&m_clock);
        ASSERT_TRUE(upper.Initialise(Folder().string(), "rs1_", &other));
        ASSERT_TRUE(Delay(upper, "case"));
    }
    EXPECT_EQ(DelayFiles(Folder()).size(), 3u);
    auto kit = Engine(10);
    EXPECT_EQ(kit->GetFileCount(), 1u);
    EXPECT_EQ(kit->GetPendingCount(), 1u);
    TickAt(*kit, At(10, 1, 0));
    EXPECT_EQ(m_callback.All(), (Texts{"mine"}));
    EXPECT_FALSE(CDelayKit::PersistedDelayDataPossible(Folder().string(), "RS1_B"));
    EXPECT_TRUE(CDelayKit::PersistedDelayDataPossible(Folder().string(), "RS1_B_"));
}

}  // namespace
}  // namespace delaytest
