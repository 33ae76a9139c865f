#include <Brantel/BTLContainers.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <PlexaroTesting/AllocationCounter.h>

#include "StreamTestSupport.h"

namespace {

using btltest::Bytes;
using btltest::Decode;
using btltest::Encode;

// An element that streams itself and counts live instances.
struct Item : btl::IBTLPersist {
    static inline int s_live = 0;
    std::int32_t id = 0;
    std::string name;

    Item() { ++s_live; }
    Item(std::int32_t i, std::string n) : id(i), name(std::move(n)) { ++s_live; }
    Item(const Item& o) : id(o.id), name(o.name) { ++s_live; }
    Item& operator=(const Item&) = default;
    virtual ~Item() { --s_live; }
    bool operator==(const Item& o) const { return id == o.id && name == o.name; }

    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteInt(id);
        out << name;
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadInt(id);
        in >> name;
    }
};

using U64Vector = btl::BTLVector<std::uint64_t, btl::Persistent<std::uint64_t>>;
using ByteVector = btl::BTLVector<unsigned char, btl::Persistent<unsigned char>>;

TEST(Containers, GoldenBytes) {
    EXPECT_EQ(Encode(U64Vector()), Bytes(8, 0));
    EXPECT_EQ(Encode(U64Vector{1, 2}),
              (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Encode(ByteVector{0xAA, 0xBB}), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB}));
    EXPECT_EQ(Encode(btl::BTLPList<Item, btl::Persistent<Item>>()), Bytes(4, 0));
    EXPECT_EQ(Encode(btl::BTLPVector<Item, btl::Persistent<Item>>()), Bytes(8, 0));

    // Elements of several widths go through the typed operation of their width.
    btl::BTLList<std::int16_t, btl::Persistent<std::int16_t>> shorts{-2, 3};
    EXPECT_EQ(Encode(shorts), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 3, 0}));
    btl::BTLVector<bool, btl::Persistent<bool>> flags{true, false};
    EXPECT_EQ(Encode(flags), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    btl::BTLList<std::string, btl::Persistent<std::string>> texts{"a"};
    EXPECT_EQ(Encode(texts), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a'}));

    btl::BTLPList<Item, btl::Persistent<Item>> items;
    items.push_back(new Item(7, "x"));
    EXPECT_EQ(Encode(items), (Bytes{1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 'x'}));
}

TEST(Containers, EveryKindRoundTrips) {
    U64Vector numbers{1, 2, 0xFFFFFFFFFFFFFFFFull};
    U64Vector numbersBack{9};
    Decode(Encode(numbers), numbersBack);
    EXPECT_EQ(numbersBack, numbers);

    btl::BTLVector<Item, btl::Persistent<Item>> values{{1, "a"}, {2, "bb"}};
    btl::BTLVector<Item, btl::Persistent<Item>> valuesBack{{5, "x"}, {6, "y"}, {7, "z"}};
    Decode(Encode(values), valuesBack);
    EXPECT_EQ(valuesBack, values);

    btl::BTLList<Item, btl::Persistent<Item>> list{{3, "c"}, {4, ""}};
    btl::BTLList<Item, btl::Persistent<Item>> listBack{{9, "old"}};
    Decode(Encode(list), listBack);
    EXPECT_EQ(listBack, list);

    btl::BTLPVector<Item, btl::Persistent<Item>> pointers;
    pointers.push_back(new Item(1, "one"));
    pointers.push_back(new Item(2, "two"));
    btl::BTLPList<Item, btl::Persistent<Item>> pointerList;
    btl::BTLPVector<Item, btl::Persistent<Item>> pointersBack;
    Decode(Encode(pointers), pointersBack);
    ASSERT_EQ(pointersBack.size(), 2u);
    EXPECT_EQ(*pointersBack[1], Item(2, "two"));
    pointerList.push_back(new Item(3, "three"));
    btl::BTLPList<Item, btl::Persistent<Item>> pointerListBack;
    Decode(Encode(pointerList), pointerListBack);
    ASSERT_EQ(pointerListBack.size(), 1u);
    EXPECT_EQ(*pointerListBack.front(), Item(3, "three"));
}

TEST(Containers, PointerContainersOwnTheirElements) {
    const int before = Item::s_live;
    {
        btl::BTLPVector<Item, btl::Persistent<Item>> vec;
        vec.push_back(new Item(1, "a"));
        vec.push_back(new Item(2, "b"));
        vec.push_back(nullptr);
        // Reading deletes both held elements before it creates the new one.
        Bytes one = {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
        Decode(one, vec);
        EXPECT_EQ(Item::s_live, before + 1);
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_EQ(vec[0]->id, 9);

        btl::BTLPVector<Item, btl::Persistent<Item>> moved(std::move(vec));
        EXPECT_EQ(Item::s_live, before + 1);
        btl::BTLPList<Item, btl::Persistent<Item>> list;
        list.push_back(new Item());
        list.DeleteAll();
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(Item::s_live, before);
}

TEST(Containers, NotPersistentCarriesOnlyAnEmptyCount) {
    btl::BTLVector<int, btl::NotPersistent> empty;
    EXPECT_EQ(Encode(empty), Bytes(8, 0));
    btl::BTLPList<Item, btl::NotPersistent> emptyPointers;
    EXPECT_EQ(Encode(emptyPointers), Bytes(4, 0));

    // Writing with elements: the count goes out, then the exception.
    btl::BTLList<int, btl::NotPersistent> filled{1, 2};
    btltest::BufferOut out;
    EXPECT_THROW(filled.Stream(out), btl::BTLNotPersistentException);
    EXPECT_EQ(out.CopyBuffer(), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));

    // Reading a count of 3 empties the container and throws; a hostile count allocates
    // nothing.
    const Bytes three = {3, 0, 0, 0, 0, 0, 0, 0};
    btl::BTLList<int, btl::NotPersistent> list{4, 5};
    EXPECT_THROW(Decode(three, list), btl::BTLNotPersistentException);
    EXPECT_TRUE(list.empty());
    btl::BTLVector<int, btl::NotPersistent> vec{4};
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_THROW(Decode(huge, vec), btl::BTLNotPersistentException);
    EXPECT_TRUE(vec.empty());

    const int before = Item::s_live;
    btl::BTLPVector<Item, btl::NotPersistent> pointers;
    pointers.push_back(new Item());
    EXPECT_THROW(Decode(three, pointers), btl::BTLNotPersistentException);
    EXPECT_TRUE(pointers.empty());
    EXPECT_EQ(Item::s_live, before);
}

using btltest::OpaqueSource;

template <class Container>
void ExpectHostileCountRejected(const Bytes& bytes) {
    {
        plexaro::testing::AllocationCounter probe;
        Container c;
        EXPECT_THROW(Decode(bytes, c), btl::BTLBufferUnderrunException);
        EXPECT_LT(probe.LargestRequestBytes(), 4096u);
    }
    {
        plexaro::testing::AllocationCounter probe;
        Container c;
        btl::TBTLBinaryInStream<OpaqueSource> in(bytes);
        EXPECT_THROW(c.Stream(in), btl::BTLBufferUnderrunException);
        EXPECT_LT(probe.LargestRequestBytes(), 1024u * 1024u);
    }
}

TEST(Containers, HostileCountsThrowUnderrunWithoutLargeAllocation) {
    // Counts near 2^63 (2^31 for the pointer list) followed by a few element bytes.
    const Bytes count64 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0};
    const Bytes count32 = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0, 0, 0, 0};
    ExpectHostileCountRejected<U64Vector>(count64);
    ExpectHostileCountRejected<ByteVector>(count64);
    ExpectHostileCountRejected<btl::BTLVector<Item, btl::Persistent<Item>>>(count64);
    ExpectHostileCountRejected<btl::BTLList<Item, btl::Persistent<Item>>>(count64);
    ExpectHostileCountRejected<btl::BTLPVector<Item, btl::Persistent<Item>>>(count64);
    ExpectHostileCountRejected<btl::BTLPList<Item, btl::Persistent<Item>>>(count32);
    // A count that the remaining bytes could hold at one byte each, but not at eight.
    const Bytes eightShort = {2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    U64Vector numbers{5};
    EXPECT_THROW(Decode(eightShort, numbers), btl::BTLBufferUnderrunException);
}

TEST(Containers, LargeByteVectorReadsFromSourceOfUnknownSize) {
    ByteVector big(100000);
    for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<unsigned char>(k * 31);
    const Bytes bytes = Encode(big);
    ByteVector back;
    btl::TBTLBinaryInStream<OpaqueSource> in(bytes);
    back.Stream(in);
    EXPECT_EQ(back, big);
}

}  // namespace
