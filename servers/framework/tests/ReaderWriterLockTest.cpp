// The reader/writer lock between real threads: readers share, a writer waits for them and
// holds back readers that come after it.

#include <ServerFramework/BTLReaderWriterLock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits (bounded) until `done` holds.
template <class F>
bool Eventually(F done) {
    for (int i = 0; i < 3000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(ReaderWriterLock, WriterWaitsForReadersAndHoldsBackLaterOnes) {
    btl::BTLReaderWriterLock lock;
    std::mutex orderLock;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(what);
    };

    lock.LockRead();
    lock.LockRead();  // two readers together
    std::atomic<bool> writerWaiting{false}, writerIn{false}, lateReaderIn{false};
    std::thread writer([&] {
        writerWaiting = true;
        lock.LockWrite();
        writerIn = true;
        note("writer");
        lock.UnlockWrite();
    });
    ASSERT_TRUE(Eventually([&] { return lock.IsWriterPending(); }));
    std::thread lateReader([&] {
        // Starts once the writer has taken the no-writer flag (it then waits for the readers).
        lock.LockRead();
        lateReaderIn = true;
        note("late reader");
        lock.UnlockRead();
    });
    EXPECT_FALSE(writerIn.load());
    lock.UnlockRead();
    EXPECT_FALSE(writerIn.load());
    lock.UnlockRead();
    writer.join();
    lateReader.join();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "writer");
}

}  // namespace
