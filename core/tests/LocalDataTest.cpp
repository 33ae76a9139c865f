#include <gtest/gtest.h>

#include <PlexaroCore/LocalData.h>

#include <cstring>

using nvlcmn::CLocalData;
using nvlcmn::CLocalDataRegistrar;
using nvlcmn::CLocalDataSlotException;
using nvlcmn::ILocalData;

namespace {

struct Tracked : ILocalData {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

TEST(LocalData, SlotsAreLaidOutInRegistrationOrder) {
    CLocalDataRegistrar reg;
    EXPECT_EQ(reg.Register(), 0u);
    EXPECT_EQ(reg.RegisterCustom(5), 1u);
    EXPECT_EQ(reg.Register(), 2u);
    EXPECT_EQ(reg.RegisterCustom(12), 3u);
    const std::uint64_t offsets[] = {0, 8, 16, 24};
    const std::uint64_t lengths[] = {8, 8, 8, 12};
    CLocalData store(reg);
    for (std::uint64_t id = 0; id < 4; ++id) {
        EXPECT_EQ(reg.GetSlot(id).offset, offsets[id]);
        EXPECT_EQ(store.GetLength(id), lengths[id]);
    }
    EXPECT_EQ(reg.GetTotalLength(), 36u);
}

TEST(LocalData, ObjectsAreOwnedReplacedAndDetached) {
    CLocalDataRegistrar reg;
    const std::uint64_t id = reg.Register();
    int deaths = 0;
    Tracked* b = nullptr;
    {
        CLocalData store(reg);
        EXPECT_EQ(store.Get(id), nullptr);
        auto* a = new Tracked(&deaths);
        store.Set(id, a);
        EXPECT_EQ(store.Get(id), a);
        store.Set(id, a);  // the same object stays attached
        EXPECT_EQ(deaths, 0);
        b = new Tracked(&deaths);
        store.Set(id, b);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(store.Detach(id), b);
        EXPECT_EQ(store.Get(id), nullptr);
    }
    EXPECT_EQ(deaths, 1);
    delete b;
    {
        CLocalData store(reg);
        store.Set(id, new Tracked(&deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST(LocalData, CustomSlotsReadZeroAndGrowOnFirstWrite) {
    CLocalDataRegistrar reg;
    const std::uint64_t custom = reg.RegisterCustom(6);
    CLocalData store(reg);
    const CLocalData& constStore = store;
    EXPECT_EQ(constStore.GetCustom(custom), nullptr);
    unsigned char* bytes = store.GetCustom(custom);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0\0\0", 8), 0);
    bytes[0] = 42;
    EXPECT_EQ(constStore.GetCustom(custom)[0], 42);

    // A slot registered after the store grew is reachable; its first write grows the store.
    const std::uint64_t late = reg.Register();
    int deaths = 0;
    EXPECT_EQ(store.Get(late), nullptr);
    store.Set(late, new Tracked(&deaths));
    EXPECT_NE(store.Get(late), nullptr);
    EXPECT_EQ(store.GetCustom(custom)[0], 42);
}

TEST(LocalData, UnknownSlotsAndWrongKindsAreRefused) {
    CLocalDataRegistrar reg;
    const std::uint64_t object = reg.Register();
    const std::uint64_t custom = reg.RegisterCustom(4);
    CLocalData store(reg);
    int deaths = 0;
    Tracked orphan(&deaths);
    EXPECT_THROW(store.Get(2), CLocalDataSlotException);
    EXPECT_THROW(store.Set(7, &orphan), CLocalDataSlotException);
    EXPECT_THROW(store.Set(custom, &orphan), CLocalDataSlotException);
    EXPECT_THROW(store.GetCustom(object), CLocalDataSlotException);
    EXPECT_THROW(store.Detach(custom), CLocalDataSlotException);
    EXPECT_EQ(deaths, 0);  // a refused object stays the caller's
    try {
        store.Get(9);
    } catch (const CLocalDataSlotException& e) {
        EXPECT_STREQ(e.what(), "Invalid local data slot: slot 9 of 2");
    }
}

}  // namespace
