// The string-keyed tree in a shared-memory pool: its key rules against a plain map, sharing
// with a reader in another process, and the failures a reader sees when the creator goes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcMmapTree.h"
#include "Brantel/BTLNamedObjects.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLIpcMmapTree;

namespace {

constexpr uint32_t kClaim_ms = 10000;

std::string UniqueTreeName() {
    static std::atomic<int> counter{0};
    return "test.tree." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

bool Exists(btl::BTLNamedKind kind, const std::string& name) {
    return std::filesystem::exists(btl::NamedObjectPath(kind, name.c_str()));
}

class IpcMmapTree : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation install_;
    std::string name_ = UniqueTreeName();
};

TEST_F(IpcMmapTree, KeysPrefixesAndTheEmptyKey) {
    BTLIpcMmapTree tree(kClaim_ms);
    tree.Create(name_);
    uint32_t value = 0;
    EXPECT_FALSE(tree.Find("a", value));
    tree.Insert("a", 1);
    tree.Insert("ab", 2);
    EXPECT_EQ(tree.GetCount(), 2u);
    uint32_t removed = 0;
    EXPECT_TRUE(tree.Remove("ab", &removed));
    EXPECT_EQ(removed, 2u);
    ASSERT_TRUE(tree.Find("a", value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(tree.Find("ab", value));
    EXPECT_EQ(tree.GetCount(), 1u);

    EXPECT_FALSE(tree.Remove("abc"));  // absent: count unchanged
    EXPECT_FALSE(tree.Remove(""));
    EXPECT_EQ(tree.GetCount(), 1u);

    tree.Insert("a", 11);  // replaces without counting again
    EXPECT_EQ(tree.GetCount(), 1u);
    ASSERT_TRUE(tree.Find("a", value));
    EXPECT_EQ(value, 11u);

    tree.Insert("", 99);  // kept at the root
    ASSERT_TRUE(tree.Find("", value));
    EXPECT_EQ(value, 99u);
    EXPECT_TRUE(tree.Remove("a"));
    EXPECT_TRUE(tree.Find("", value));
    EXPECT_TRUE(tree.Remove(""));
    EXPECT_FALSE(tree.Find("", value));
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(IpcMmapTree, VisitSeesAndUpdatesTheStoredValue) {
    BTLIpcMmapTree tree(kClaim_ms);
    tree.Create(name_);
    tree.Insert("rec", 5);
    uint32_t seen = 0;
    EXPECT_TRUE(tree.Visit(
        "rec", &seen, [](void* data, uint32_t* value) { *static_cast<uint32_t*>(data) = *value; }));
    EXPECT_EQ(seen, 5u);
    EXPECT_TRUE(tree.VisitForUpdate("rec", nullptr, [](void*, int reserved, uint32_t* value) {
        if (reserved == 0) *value += 10;
    }));
    uint32_t value = 0;
    ASSERT_TRUE(tree.Find("rec", value));
    EXPECT_EQ(value, 15u);
    EXPECT_FALSE(tree.Visit("other", nullptr, [](void*, uint32_t*) { FAIL(); }));
}

// Random keys of a small alphabet (many shared prefixes), bytes above 127 included.
std::string RandomKey(std::mt19937& rng) {
    static const char kAlphabet[] = "abcAB.\x80\xC3\xFF";
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    std::string key;
    for (int n = length(rng); n > 0; --n) key += kAlphabet[pick(rng)];
    return key;
}

TEST_F(IpcMmapTree, AgreesWithAMapThroughInsertsAndRemoves) {
    BTLIpcMmapTree tree(kClaim_ms);
    tree.Create(name_);
    std::map<std::string, uint32_t> model;
    std::mt19937 rng(12345);
    for (uint32_t i = 0; i < 20000; ++i) {
        const std::string key = RandomKey(rng);
        if (rng() % 3 == 0) {
            uint32_t value = 0;
            const bool had = model.erase(key) == 1;
            ASSERT_EQ(tree.Remove(key.c_str(), &value), had) << i;
        } else {
            tree.Insert(key.c_str(), i);
            model[key] = i;
        }
    }
    EXPECT_EQ(tree.GetCount(), model.size());
    for (const auto& [key, expected] : model) {
        uint32_t value = 0;
        ASSERT_TRUE(tree.Find(key.c_str(), value)) << key;
        EXPECT_EQ(value, expected);
    }
    // Removing everything leaves only the root: its nodes come back for new keys.
    for (const auto& entry : model) ASSERT_TRUE(tree.Remove(entry.first.c_str()));
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(IpcMmapTree, ReaderInAnotherProcessFindsWhatTheCreatorWrote) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const std::string name = name_;
    const std::string highKey = "caf\xC3\xA9-\xFF";
    // The creator grows the tree beyond its first chunk after the reader opened it.
    plexaro::testing::ChildProcess creator([&] {
        char c = 0;
        BTLIpcMmapTree tree(kClaim_ms);
        tree.Create(name);
        tree.Insert(highKey.c_str(), 42);
        tree.Insert("b", 7);
        if (write(toParent[1], "1", 1) != 1 || read(toChild[0], &c, 1) != 1) return 1;
        for (uint32_t i = 0; i < 3000; ++i) tree.Insert(("record." + std::to_string(i)).c_str(), i);
        if (write(toParent[1], "2", 1) != 1 || read(toChild[0], &c, 1) != 1) return 2;
        return 0;  // the tree is destroyed cleanly
    });
    char c;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    BTLIpcMmapTree reader(kClaim_ms);
    reader.Open(name_);
    uint32_t value = 0;
    ASSERT_TRUE(reader.Find(highKey.c_str(), value));
    EXPECT_EQ(value, 42u);
    EXPECT_FALSE(reader.Find("caf", value));

    ASSERT_EQ(write(toChild[1], "a", 1), 1);
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    for (uint32_t i = 0; i < 3000; i += 97) {
        ASSERT_TRUE(reader.Find(("record." + std::to_string(i)).c_str(), value)) << i;
        EXPECT_EQ(value, i);
    }
    ASSERT_EQ(write(toChild[1], "b", 1), 1);
    ASSERT_EQ(creator.Wait(std::chrono::seconds(10)), 0);

    try {
        reader.Find("b", value);
        ADD_FAILURE() << "the destroyed tree still answered";
    } catch (const btl::BTLIpcMmapTreeNotAvailable& e) {
        EXPECT_STREQ(e.what(), "resource unavailable: Pool no longer available");
    }
    EXPECT_FALSE(Exists(btl::BTLNamedKind::eMutex, "BTLIpcMmapTreeMtx-" + name_));
    EXPECT_FALSE(Exists(btl::BTLNamedKind::eSection, "BTLIpcMmapPool-" + name_));
}

TEST_F(IpcMmapTree, OpeningAMissingTreeIsNotAvailable) {
    BTLIpcMmapTree reader(kClaim_ms);
    EXPECT_THROW(reader.Open(name_), btl::BTLIpcMmapTreeNotAvailable);
}

TEST_F(IpcMmapTree, MutexAbandonedByADeadProcess) {
    SKIP_UNDER_TSAN();
    BTLIpcMmapTree tree(kClaim_ms);
    tree.Create(name_);
    tree.Insert("k", 1);
    BTLIpcMmapTree reader(kClaim_ms);
    reader.Open(name_);
    const std::string mutexName = "BTLIpcMmapTreeMtx-" + name_;
    auto dieHoldingTheMutex = [&] {
        plexaro::testing::ChildProcess child([&] {
            btl::BTLMutex mutex;
            mutex.Open(mutexName.c_str(), 0, false);
            mutex.Claim(kClaim_ms);
            _exit(0);
            return 0;
        });
        return child.Wait(std::chrono::seconds(10));
    };
    uint32_t value = 0;
    ASSERT_EQ(dieHoldingTheMutex(), 0);
    EXPECT_THROW(reader.Find("k", value), btl::BTLIpcMmapTreeNotAvailable);
    ASSERT_EQ(dieHoldingTheMutex(), 0);
    EXPECT_THROW(tree.Find("k", value), btl::BTLIpcMmapTreeResourceException);
    // The abandonment is reported once; the tree works on afterwards.
    EXPECT_TRUE(reader.Find("k", value));
    tree.Insert("k", 2);
    EXPECT_TRUE(tree.Find("k", value));
    EXPECT_EQ(value, 2u);
}

TEST_F(IpcMmapTree, CreatorThatDiedLeavesNothingThatBlocksTheNext) {
    const std::string name = name_;
    plexaro::testing::ChildProcess child([&] {
        BTLIpcMmapTree tree(kClaim_ms);
        tree.Create(name);
        tree.Insert("left", 1);
        _exit(0);
        return 0;
    });
    ASSERT_EQ(child.Wait(std::chrono::seconds(10)), 0);
    ASSERT_TRUE(Exists(btl::BTLNamedKind::eMutex, "BTLIpcMmapTreeMtx-" + name_));
    {
        BTLIpcMmapTree tree(kClaim_ms);
        tree.Create(name_);
        uint32_t value = 0;
        EXPECT_FALSE(tree.Find("left", value));
        tree.Insert("right", 2);
        EXPECT_TRUE(tree.Find("right", value));
    }
    EXPECT_FALSE(Exists(btl::BTLNamedKind::eMutex, "BTLIpcMmapTreeMtx-" + name_));
    EXPECT_FALSE(Exists(btl::BTLNamedKind::eSection, "BTLIpcMmapPool-" + name_));
}

}  // namespace
