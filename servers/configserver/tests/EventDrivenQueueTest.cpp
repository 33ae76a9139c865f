// The work queue: order across posting threads, one item per wake-up, items kept by the sink,
// and items deleted unprocessed when the queue goes away.

#include <Brantel/BTLEventManager.h>
#include <gtest/gtest.h>
#include <atomic>

#include <memory>
#include <thread>
#include <vector>

#include "EventDrivenQueue.h"
#include "WorkItem.h"
#include "WorkItems.h"

namespace {

class CountedItem : public IWorkItem {
public:
    CountedItem(int32_t type, std::atomic<int>* alive) : type_(type), alive_(alive) { ++*alive_; }
    ~CountedItem() override { --*alive_; }
    int32_t GetType() const override { return type_; }

private:
    int32_t type_;
    std::atomic<int>* alive_;
};

class RecordingSink : public TEventDrivenQueue<IWorkItem>::ISink {
public:
    RecordingSink(btl::BTLEventManager& manager, size_t stopAfter)
        : manager_(manager), stopAfter_(stopAfter) {}
    void ProcessItem(std::unique_ptr<IWorkItem>& item) override {
        seen.push_back(item->GetType());
        if (item->GetType() < 0) kept.push_back(std::move(item));
        if (seen.size() == stopAfter_) manager_.Stop();
    }
    std::vector<int32_t> seen;
    std::vector<std::unique_ptr<IWorkItem>> kept;

private:
    btl::BTLEventManager& manager_;
    size_t stopAfter_;
};

TEST(EventDrivenQueueTest, ProcessesItemsFromSeveralThreadsInPostedOrderPerThread) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::atomic<int> alive{0};
    btl::BTLEventManager manager;
    RecordingSink sink(manager, kThreads * kPerThread);
    TEventDrivenQueue<IWorkItem> queue(manager, sink);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&queue, &alive, t] {
            for (int i = 0; i < kPerThread; ++i)
                queue.Post(std::make_unique<CountedItem>(t * 1000 + i, &alive));
        });
    }
    for (std::thread& poster : posters) poster.join();
    manager.Run();
    ASSERT_EQ(sink.seen.size(), size_t(kThreads * kPerThread));
    // Each poster's items come out in the order that poster queued them.
    std::vector<int> next(kThreads, 0);
    for (int32_t type : sink.seen) {
        const int t = type / 1000;
        EXPECT_EQ(type % 1000, next[t]++);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(EventDrivenQueueTest, KeptItemsLiveOnAndQueuedItemsAreDeletedUnprocessedOnDetach) {
    std::atomic<int> alive{0};
    btl::BTLEventManager manager;
    RecordingSink sink(manager, 2);
    {
        TEventDrivenQueue<IWorkItem> queue(manager, sink);
        queue.Post(std::make_unique<CountedItem>(-1, &alive));  // kept by the sink
        queue.Post(std::make_unique<CountedItem>(5, &alive));
        manager.Run();
        EXPECT_EQ(alive, 1);
        queue.Post(std::make_unique<CountedItem>(6, &alive));
        queue.Post(std::make_unique<CountedItem>(7, &alive));
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(sink.seen, (std::vector<int32_t>{-1, 5}));
    EXPECT_EQ(alive, 1);
    sink.kept.clear();
    EXPECT_EQ(alive, 0);
}

TEST(EventDrivenQueueTest, ASpuriousWakeUpOnAnEmptyQueueOnlyResetsTheEvent) {
    std::atomic<int> alive{0};
    btl::BTLEventManager manager;
    RecordingSink sink(manager, 1);
    TEventDrivenQueue<IWorkItem> queue(manager, sink);
    EXPECT_TRUE(queue.OnObjectSignalled(nullptr));
    EXPECT_TRUE(sink.seen.empty());
    queue.Post(std::make_unique<CountedItem>(3, &alive));
    manager.Run();
    EXPECT_EQ(sink.seen, (std::vector<int32_t>{3}));
}

// Items carry their transactions by ownership: a queue that goes away with a replace request
// in it deletes the request's transaction with it, without processing the request.
class CountedXact : public nvlcfg::CConfigXact {
public:
    explicit CountedXact(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~CountedXact() override { --*alive_; }

private:
    std::atomic<int>* alive_;
};

TEST(EventDrivenQueueTest, AQueuedItemOwnsItsTransaction) {
    std::atomic<int> alive{0};
    btl::BTLEventManager manager;
    RecordingSink sink(manager, 1);
    auto item = std::make_unique<CWorkItemReplaceConfig>();
    item->xact = std::make_unique<CountedXact>(&alive);
    EXPECT_EQ(item->GetType(), 5);
    {
        TEventDrivenQueue<IWorkItem> queue(manager, sink);
        queue.Post(std::move(item));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(sink.seen.empty());
}

}  // namespace
