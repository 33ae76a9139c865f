#include <Brantel/BTLIsvList.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Elem : btl::BTLPIsvListNode<Elem>, btl::BTLListLiteNode<Elem> {
    explicit Elem(int v = 0) : value(v) {}
    int value;
};

using List = btl::BTLIsvList<Elem>;

std::vector<int> Forward(const List& list) {
    std::vector<int> values;
    for (Elem* e : list) values.push_back(e->value);
    return values;
}

std::vector<int> Backward(const List& list) {
    std::vector<int> values;
    for (Elem* e = list.getLast(); e != nullptr; e = e->getIsvPrev()) values.push_back(e->value);
    return values;
}

TEST(IsvList, PushRemoveAndWalkBothWays) {
    Elem a(1), b(2), c(3);
    List list;
    list.pushBack(&a);
    list.pushBack(&b);
    list.pushBack(&c);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.front(), &a);
    EXPECT_EQ(a.getIsvList(), &list);

    // Removing the last of three returns the second, which becomes last.
    EXPECT_EQ(list.remove(&c), &b);
    EXPECT_EQ(list.getLast(), &b);
    EXPECT_EQ(b.getIsvNext(), nullptr);
    EXPECT_FALSE(c.isInIsvList());
    // Removing the first: its next becomes first and loses its previous link.
    EXPECT_EQ(list.remove(&a), nullptr);
    EXPECT_EQ(list.getFirst(), &b);
    EXPECT_EQ(b.getIsvPrev(), nullptr);
    // Removing the only element empties the list.
    EXPECT_TRUE(b.removeFromIsvList());
    EXPECT_FALSE(b.removeFromIsvList());
    EXPECT_EQ(list.getFirst(), nullptr);
    EXPECT_EQ(list.getLast(), nullptr);
    EXPECT_EQ(list.size(), 0u);

    // Removing from the middle relinks the neighbours.
    list.pushBack(&a);
    list.pushBack(&b);
    list.pushBack(&c);
    EXPECT_EQ(list.remove(&b), &a);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 1}));
}

TEST(IsvList, MisuseThrowsAndChangesNothing) {
    Elem a(1), b(2);
    List list, other;
    EXPECT_THROW(list.front(), btl::BTLIsvListEmptyException);
    list.pushBack(&a);
    EXPECT_THROW(list.pushBack(&a), btl::BTLIsvListDupInsException);
    EXPECT_THROW(other.pushBack(&a), btl::BTLIsvListDupInsException);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(other.size(), 0u);
    EXPECT_THROW(other.remove(&a), btl::BTLIsvListUnknownNodeException);
    EXPECT_THROW(list.remove(&b), btl::BTLIsvListUnknownNodeException);
    EXPECT_THROW(other.replace(&a, &b), btl::BTLIsvListUnknownNodeException);
    other.pushBack(&b);
    EXPECT_THROW(list.replace(&a, &b), btl::BTLIsvListDupInsException);
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
    EXPECT_EQ(Forward(other), (std::vector<int>{2}));
}

TEST(IsvList, ReplaceTakesThePlaceOfTheOld) {
    Elem a(1), b(2), c(3), x(9), y(8);
    List list;
    for (Elem* e : {&a, &b, &c}) list.pushBack(e);
    list.replace(&a, &x);  // first
    EXPECT_EQ(list.getFirst(), &x);
    EXPECT_FALSE(a.isInIsvList());
    EXPECT_EQ(a.getIsvNext(), nullptr);
    list.replace(&b, &a);  // middle, reusing a freed element
    list.replace(&c, &y);  // last
    EXPECT_EQ(list.getLast(), &y);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(Forward(list), (std::vector<int>{9, 1, 8}));
    EXPECT_EQ(Backward(list), (std::vector<int>{8, 1, 9}));
}

TEST(IsvList, ElementsAndListsLeaveEachOtherConsistentWhenDestroyed) {
    List list;
    Elem a(1), c(3);
    list.pushBack(&a);
    {
        auto b = std::make_unique<Elem>(2);
        list.pushBack(b.get());
        list.pushBack(&c);
        // A copy of a linked element starts unlinked.
        Elem copy(*b);
        EXPECT_FALSE(copy.isInIsvList());
    }
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.size(), 2u);
    {
        List shortLived;
        Elem d(4);
        list.remove(&c);
        shortLived.pushBack(&c);
    }
    EXPECT_FALSE(c.isInIsvList());
    list.pushBack(&c);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
}

TEST(IsvList, LightListIsAQueueBesideTheIntrusiveList) {
    Elem a(1), b(2), c(3);
    btl::BTLListLite<Elem> queue;
    List list;
    EXPECT_EQ(queue.popFront(), nullptr);
    for (Elem* e : {&a, &b, &c}) {
        queue.pushBack(e);
        list.pushBack(e);
    }
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.popFront(), &a);
    EXPECT_EQ(queue.popFront(), &b);
    EXPECT_EQ(queue.getLast(), &c);
    EXPECT_EQ(queue.popFront(), &c);
    EXPECT_EQ(queue.getLast(), nullptr);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
}

}  // namespace
