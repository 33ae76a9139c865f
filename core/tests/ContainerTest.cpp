#include <gtest/gtest.h>

#include <PlexaroCore/Container.h>

#include <PlexaroTesting/AllocationCounter.h>

#include <string>
#include <vector>

#include "ExceptionMessage.h"

using coretest::MessageOf;

namespace {

struct FakeRoot;

// Counts live items so that deletion (at once or deferred) is observable.
struct Item {
    static int s_live;
    Item(FakeRoot& root, FakeRoot&) : root(root) { ++s_live; }
    ~Item() { --s_live; }
    void SetName(const std::string& n) { name = n; }
    const std::string& GetName() const { return name; }
    FakeRoot& root;
    std::string name;
};
int Item::s_live = 0;

struct FakeNotifier {
    bool accept = true;
    std::vector<std::string> events;
    bool OnAdd(Item& item) {
        events.push_back("add " + item.GetName());
        return accept;
    }
    void OnRemove(Item& item) { events.push_back("remove " + item.GetName()); }
    void OnRename(Item& item, const std::string& old) {
        events.push_back("rename " + old + "->" + item.GetName());
    }
};

struct FakeRoot {
    FakeNotifier notifier;
    bool deferred = true;
    FakeNotifier& GetChangeNotifier() { return notifier; }
    bool IsDeferredDeletionEnabled() const { return deferred; }
};

struct NoEnumerator {};

using Deferrable = nvlcmn::TContainer<FakeRoot, NoEnumerator, FakeRoot, Item, 2, true>;
using Immediate = nvlcmn::TContainer<FakeRoot, NoEnumerator, FakeRoot, Item, 3, false>;

template <class C>
std::vector<std::string> Names(const C& c) {
    std::vector<std::string> names;
    for (Item& item : c) names.push_back(item.GetName());
    return names;
}

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override { Item::s_live = 0; }
    FakeRoot root;
};

TEST_F(ContainerTest, PrefixNamesShareNodesAndSurviveEachOthersRemoval) {
    Immediate c(root, root);
    Item& ab = c.Add("AB");
    Item& abc = c.Add("ABC");
    EXPECT_EQ(&c.GetByName("AB"), &ab);
    EXPECT_EQ(c.FindByName("ABC"), &abc);
    EXPECT_EQ(c.GetCount(), 2u);

    c.Remove("AB");
    EXPECT_EQ(c.FindByName("AB"), nullptr);
    EXPECT_EQ(c.FindByName("A"), nullptr);
    EXPECT_EQ(&c.GetByName("ABC"), &abc);
    EXPECT_EQ(c.GetCount(), 1u);
    EXPECT_EQ(Item::s_live, 1);

    // The freed nodes are reused and the index stays consistent.
    c.Add("AB");
    c.Add("ABD");
    EXPECT_EQ(Names(c), (std::vector<std::string>{"AB", "ABC", "ABD"}));
    c.Remove("ABC");
    c.Remove("ABD");
    c.Remove("AB");
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(Names(c), std::vector<std::string>{});
}

TEST_F(ContainerTest, OrderIsSignedBytesWithTheEndOfANameTakingPart) {
    Immediate c(root, root);
    const std::string high = std::string("\xE9") + "t";
    const std::string abHigh = std::string("ab") + "\xC3";
    for (const std::string& name :
         {std::string("b"), std::string("a"), std::string("ab"), high, abHigh, std::string("")})
        c.Add(name);
    EXPECT_EQ(Names(c), (std::vector<std::string>{high, "", "a", abHigh, "ab", "b"}));

    std::vector<std::string> visited;
    struct Collect : nvlcmn::IContainerEnum<Item> {
        std::vector<std::string>* out;
        void OnEnum(Item& item) override { out->push_back(item.GetName()); }
    } collect;
    collect.out = &visited;
    c.ForEach(collect);
    EXPECT_EQ(visited, Names(c));
}

TEST_F(ContainerTest, ExceptionsCarryTheNameAndLeaveTheContainerAsItWas) {
    Immediate c(root, root);
    c.Add("A");
    c.Add("B");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Add("A"); }), "CAlreadyExistsException: A");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.GetByName("Z"); }), "CNotFoundException: Z");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Remove("Z"); }), "CNotFoundException: Z");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Rename("A", "B"); }),
              "CAlreadyExistsException: B");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Rename("A", "A"); }),
              "CAlreadyExistsException: A");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Rename("Z", "Y"); }), "CNotFoundException: Z");
    EXPECT_EQ(Names(c), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Item::s_live, 2);
    EXPECT_EQ(root.notifier.events, (std::vector<std::string>{"add A", "add B"}));
    EXPECT_STREQ(nvlcmn::CContainerException().what(), "CContainerException");
    EXPECT_STREQ(nvlcmn::CNotFoundException().what(), "CNotFoundException");
    EXPECT_EQ(std::string(nvlcmn::CNotFoundException("").what()), "CNotFoundException: ");
}

TEST_F(ContainerTest, RefusedAddLeavesNothingBehind) {
    Immediate c(root, root);
    c.Add("A");
    root.notifier.accept = false;
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Add("AB"); }), "CAddRefusedException: AB");
    EXPECT_EQ(c.GetCount(), 1u);
    EXPECT_EQ(c.FindByName("AB"), nullptr);
    EXPECT_EQ(Item::s_live, 1);
    EXPECT_EQ(Names(c), std::vector<std::string>{"A"});
}

TEST_F(ContainerTest, RenameMovesTheItemAndAnnouncesTheOldName) {
    Immediate c(root, root);
    Item& a = c.Add("A");
    c.Rename("A", "Q");
    EXPECT_EQ(&c.GetByName("Q"), &a);
    EXPECT_EQ(a.GetName(), "Q");
    EXPECT_EQ(c.FindByName("A"), nullptr);
    EXPECT_EQ(root.notifier.events.back(), "rename A->Q");
}

TEST_F(ContainerTest, DeferredRemovalParksItemsUntilDestruction) {
    {
        Deferrable c(root, root);
        Item& r = c.Add("R");
        c.Add("S");
        c.Remove("R");
        EXPECT_EQ(c.FindByName("R"), nullptr);
        EXPECT_EQ(Names(c), std::vector<std::string>{"S"});
        EXPECT_EQ(Item::s_live, 2);  // still valid
        EXPECT_EQ(r.GetName(), "R");
        EXPECT_EQ(root.notifier.events.back(), "remove R");

        root.deferred = false;
        c.Remove("S");
        EXPECT_EQ(Item::s_live, 1);
        // A parked item's name can be used again.
        c.Add("R");
        EXPECT_EQ(Item::s_live, 2);
    }
    EXPECT_EQ(Item::s_live, 0);
}

TEST_F(ContainerTest, ParkedItemsAreDestroyedOnRequestInRemovalOrder) {
    Deferrable c(root, root);
    c.Add("A");
    c.Add("B");
    c.Add("C");
    c.Remove("B");
    c.Remove("A");
    EXPECT_EQ(c.GetRemovedCount(), 2u);
    EXPECT_EQ(Item::s_live, 3);
    c.DestroyRemovedItems();
    EXPECT_EQ(c.GetRemovedCount(), 0u);
    EXPECT_EQ(Item::s_live, 1);
    EXPECT_EQ(Names(c), std::vector<std::string>{"C"});
    c.DestroyRemovedItems();  // nothing left: nothing happens
    EXPECT_EQ(Item::s_live, 1);
}

TEST_F(ContainerTest, ParkingManyRemovalsDoesNotRegrowTheListEachTime) {
    // A long-lived model removes records for hours between two cleanups: parking one more must
    // not copy every pointer parked so far.
    constexpr int c_items = 4000;
    Deferrable c(root, root);
    for (int i = 0; i < c_items; ++i) c.Add("R" + std::to_string(i));
    root.notifier.events.clear();
    root.notifier.events.reserve(c_items);
    std::vector<std::string> names;
    for (int i = 0; i < c_items; ++i) names.push_back("R" + std::to_string(i));
    std::size_t allocations = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (const std::string& name : names) c.Remove(name);
        allocations = counter.Count();
    }
    EXPECT_EQ(c.GetRemovedCount(), static_cast<std::size_t>(c_items));
    EXPECT_EQ(Item::s_live, c_items);
    EXPECT_LT(allocations, 64u);
}

TEST_F(ContainerTest, InsertIndexesAnItemMadeElsewhere) {
    Immediate c(root, root);
    c.Add("taken");
    auto outside = std::make_unique<Item>(root, root);
    outside->SetName("taken");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Insert(*outside); }),
              "CAlreadyExistsException: taken");
    root.notifier.accept = false;
    outside->SetName("new");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { c.Insert(*outside); }),
              "CAddRefusedException: new");
    EXPECT_EQ(c.FindByName("new"), nullptr);
    root.notifier.accept = true;
    c.Insert(*outside);
    EXPECT_EQ(&c.GetByName("new"), outside.release());
}

TEST_F(ContainerTest, ManyNamesAcrossManyBlocks) {
    Immediate c(root, root);
    for (int i = 999; i >= 0; --i) c.Add("R" + std::to_string(i));
    EXPECT_EQ(c.GetCount(), 1000u);
    for (int i = 0; i < 1000; i += 2) c.Remove("R" + std::to_string(i));
    EXPECT_EQ(c.GetCount(), 500u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(c.FindByName("R" + std::to_string(i)) != nullptr, i % 2 == 1) << i;
    std::vector<std::string> names = Names(c);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), 500u);
}

}  // namespace
