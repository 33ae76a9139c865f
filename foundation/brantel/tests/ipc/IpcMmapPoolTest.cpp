// The shared-memory block pool: references, growth, recycling, openers in other processes, and
// the names it leaves (none) in /dev/shm.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Brantel/BTLException.h"
#include "Brantel/BTLFileMapping.h"
#include "Brantel/BTLIpcMmapPool.h"
#include "Brantel/BTLNamedObjects.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLIpcMmapPool;
using btl::BTLIpcMmapRef;

namespace {

std::string UniquePoolName() {
    static std::atomic<int> counter{0};
    return "test.pool." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

bool SectionExists(const std::string& name) {
    return std::filesystem::exists(btl::NamedObjectPath(btl::BTLNamedKind::eSection, name.c_str()));
}

// The chunk names listed in the pool's header, read straight from the shared layout.
std::vector<std::string> ChunkNames(const std::string& pool) {
    btl::BTLFileMapping header;
    header.Open(btl::kFileMapRead, false, ("BTLIpcMmapPool-" + pool).c_str());
    const auto* view = static_cast<const unsigned char*>(header.MapView(btl::kFileMapRead));
    uint32_t count;
    std::memcpy(&count, view + 16, 4);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* g = view + 32 + i * 16;
        char text[40];
        uint32_t d1;
        uint16_t d2, d3;
        std::memcpy(&d1, g, 4);
        std::memcpy(&d2, g + 4, 2);
        std::memcpy(&d3, g + 6, 2);
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", d1, d2,
                      d3, g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        names.emplace_back(text);
    }
    header.UnmapView();
    return names;
}

class IpcMmapPool : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation install_;
    std::string name_ = UniquePoolName();
};

TEST_F(IpcMmapPool, ReservesInOrderAndGrowsByChunks) {
    BTLIpcMmapPool pool(20);
    EXPECT_EQ(pool.GetBlocksPerChunk(), 6553u);
    pool.Create(name_);
    EXPECT_EQ(pool.Reserve(), BTLIpcMmapPool::GetRootRef());
    EXPECT_EQ(BTLIpcMmapPool::GetRootRef(), BTLIpcMmapRef(1, 0));
    for (uint16_t i = 1; i < 6553; ++i) ASSERT_EQ(pool.Reserve(), BTLIpcMmapRef(1, i));
    EXPECT_EQ(pool.GetChunksMapped(), 1u);
    const BTLIpcMmapRef next = pool.Reserve();  // the 6554th
    EXPECT_EQ(next, BTLIpcMmapRef(2, 0));
    EXPECT_EQ(next.GetValue(), 2u);
    EXPECT_EQ(pool.GetChunksMapped(), 2u);
    // Blocks lie block-size apart within their chunk.
    auto* first = static_cast<char*>(pool.Resolve(BTLIpcMmapRef(1, 0)));
    EXPECT_EQ(static_cast<char*>(pool.Resolve(BTLIpcMmapRef(1, 7))), first + 7 * 20);
}

TEST_F(IpcMmapPool, RecyclesLastInFirstOut) {
    BTLIpcMmapPool pool(64);
    pool.Create(name_);
    BTLIpcMmapRef refs[4];
    for (auto& ref : refs) ref = pool.Reserve();
    BTLIpcMmapRef a = refs[1], b = refs[2];
    pool.Recycle(a);
    pool.Recycle(b);
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(pool.Reserve(), refs[2]);
    EXPECT_EQ(pool.Reserve(), refs[1]);
    EXPECT_EQ(pool.Reserve(), BTLIpcMmapRef(1, 4));  // free list empty again

    BTLIpcMmapRef null;
    EXPECT_EQ(pool.Resolve(null), nullptr);
    pool.Recycle(null);  // does nothing
    EXPECT_EQ(pool.Reserve(), BTLIpcMmapRef(1, 5));
}

TEST_F(IpcMmapPool, RefusesReferencesOutsideTheMappedChunks) {
    BTLIpcMmapPool pool(1024);
    EXPECT_THROW(pool.Resolve(BTLIpcMmapRef(1, 0)), btl::BTLIpcMmapPoolResourceException);
    pool.Create(name_);
    EXPECT_NE(pool.Resolve(BTLIpcMmapRef(1, 127)), nullptr);
    EXPECT_THROW(pool.Resolve(BTLIpcMmapRef(1, 128)), btl::BTLIpcMmapPoolResourceException);
    EXPECT_THROW(pool.Resolve(BTLIpcMmapRef(2, 0)), btl::BTLIpcMmapPoolResourceException);
}

TEST_F(IpcMmapPool, OpenerInAnotherProcessSeesBlocksAndNewChunks) {
    // Child: creator. Parent: opener. Pipes order the steps.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const std::string name = name_;
    plexaro::testing::ChildProcess child([&] {
        char c = 0;
        BTLIpcMmapPool pool(4096);  // 32 blocks per chunk
        pool.Create(name);
        const BTLIpcMmapRef root = pool.Reserve();
        std::strcpy(static_cast<char*>(pool.Resolve(root)), "root block");
        if (write(toParent[1], "1", 1) != 1 || read(toChild[0], &c, 1) != 1) return 1;
        BTLIpcMmapRef last;
        for (int i = 0; i < 100; ++i) last = pool.Reserve();  // adds chunks 2 to 4
        std::strcpy(static_cast<char*>(pool.Resolve(last)), "last block");
        if (write(toParent[1], "2", 1) != 1 || read(toChild[0], &c, 1) != 1) return 2;
        pool.Close();
        if (write(toParent[1], "3", 1) != 1 || read(toChild[0], &c, 1) != 1) return 3;
        return 0;
    });
    char c;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    BTLIpcMmapPool opener(4096);
    opener.Open(name_);
    EXPECT_EQ(opener.GetChunksMapped(), 1u);
    EXPECT_STREQ(static_cast<char*>(opener.Resolve(BTLIpcMmapPool::GetRootRef())), "root block");
    const std::vector<std::string> firstChunks = ChunkNames(name_);
    ASSERT_EQ(firstChunks.size(), 1u);
    EXPECT_TRUE(SectionExists(firstChunks[0]));

    ASSERT_EQ(write(toChild[1], "a", 1), 1);
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_STREQ(static_cast<char*>(opener.Resolve(BTLIpcMmapRef(4, 4))), "last block");
    EXPECT_EQ(opener.GetChunksMapped(), 4u);
    const std::vector<std::string> chunks = ChunkNames(name_);
    ASSERT_EQ(chunks.size(), 4u);

    ASSERT_EQ(write(toChild[1], "b", 1), 1);
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    try {
        opener.Resolve(BTLIpcMmapPool::GetRootRef());
        ADD_FAILURE() << "the closed pool still resolved";
    } catch (const btl::BTLIpcMmapPoolNotAvailable& e) {
        EXPECT_STREQ(e.what(), "Pool no longer available");
    }
    // The creator's clean close removed every name it made.
    EXPECT_FALSE(SectionExists("BTLIpcMmapPool-" + name_));
    for (const auto& chunk : chunks) EXPECT_FALSE(SectionExists(chunk)) << chunk;
    ASSERT_EQ(write(toChild[1], "c", 1), 1);
    EXPECT_EQ(child.Wait(std::chrono::seconds(10)), 0);
}

TEST_F(IpcMmapPool, OpeningAMissingPoolIsNotAvailable) {
    BTLIpcMmapPool opener(20);
    EXPECT_THROW(opener.Open(name_), btl::BTLIpcMmapPoolNotAvailable);
    EXPECT_FALSE(opener.IsOpen());
}

TEST_F(IpcMmapPool, ReadersCannotReserve) {
    BTLIpcMmapPool creator(20);
    creator.Create(name_);
    BTLIpcMmapPool opener(20);
    opener.Open(name_);
    EXPECT_THROW(opener.Reserve(), btl::BTLIpcMmapPoolResourceException);
}

TEST_F(IpcMmapPool, CreatorThatDiedIsTakenOverWithItsChunks) {
    std::vector<std::string> staleChunks;
    {
        const std::string name = name_;
        plexaro::testing::ChildProcess child([&] {
            BTLIpcMmapPool pool(65536);
            pool.Create(name);
            for (int i = 0; i < 5; ++i) pool.Reserve();
            _exit(0);  // dies without closing: its sections stay behind
            return 0;
        });
        ASSERT_EQ(child.Wait(std::chrono::seconds(10)), 0);
    }
    staleChunks = ChunkNames(name_);
    ASSERT_EQ(staleChunks.size(), 3u);
    BTLIpcMmapPool stale(65536);
    stale.Open(name_);  // an opener of the dead creator's pool

    BTLIpcMmapPool pool(65536);
    pool.Create(name_);
    EXPECT_EQ(pool.Reserve(), BTLIpcMmapPool::GetRootRef());
    for (const auto& chunk : staleChunks) EXPECT_FALSE(SectionExists(chunk)) << chunk;
    EXPECT_THROW(stale.Resolve(BTLIpcMmapPool::GetRootRef()), btl::BTLIpcMmapPoolNotAvailable);
    const std::vector<std::string> chunks = ChunkNames(name_);
    pool.Close();
    EXPECT_FALSE(SectionExists("BTLIpcMmapPool-" + name_));
    for (const auto& chunk : chunks) EXPECT_FALSE(SectionExists(chunk)) << chunk;
}

TEST_F(IpcMmapPool, FullChunkTableRefusesButKeepsServingRecycledBlocks) {
    // One block per chunk: every reservation adds a chunk, each holding a descriptor.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 1200) {
        if (limit.rlim_max < 1200) GTEST_SKIP() << "needs 1200 open files";
        limit.rlim_cur = 1200;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    BTLIpcMmapPool pool(BTLIpcMmapPool::c_cbChunkSize);
    pool.Create(name_);
    std::vector<BTLIpcMmapRef> refs;
    for (uint32_t i = 0; i < BTLIpcMmapPool::c_nMaxChunks; ++i) refs.push_back(pool.Reserve());
    EXPECT_EQ(refs.back(), BTLIpcMmapRef(1022, 0));
    try {
        pool.Reserve();
        ADD_FAILURE() << "a 1023rd chunk was added";
    } catch (const btl::BTLIpcMmapPoolResourceException& e) {
        EXPECT_STREQ(e.what(), "Failed to acquire resources: shared memory pool table full");
    }
    BTLIpcMmapRef back = refs[500];
    pool.Recycle(back);
    EXPECT_EQ(pool.Reserve(), refs[500]);
    const std::vector<std::string> chunks = ChunkNames(name_);
    EXPECT_EQ(chunks.size(), 1022u);
    pool.Close();
    for (const auto& chunk : chunks) ASSERT_FALSE(SectionExists(chunk)) << chunk;
}

}  // namespace
