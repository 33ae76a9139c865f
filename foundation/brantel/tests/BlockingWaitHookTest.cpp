#include <gtest/gtest.h>

#include "Brantel/BTLEvent.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLKernelObject.h"
#include "platform/WaitForMultipleObjects.h"

namespace {

// A writer that only counts its flushes.
class CountingWriter : public btl::IBTLIpcBatchedWriter {
public:
    ~CountingWriter() { btl::BTLIpcWriteBatch::Release(this); }
    void FlushBatchedWrites() override { ++flushes; }
    const btl::IBTLIpcIO* GetBatchedIO() const override { return nullptr; }
    int flushes = 0;
};

// Held writes go out before any wait that may block, whichever waiter it is; a wait that
// only polls (0 ms) leaves them held until the batch ends.
TEST(BlockingWaitHook, HeldWritesGoOutBeforeAWaitThatMayBlock) {
    btl::BTLEvent event;
    event.Create(false, false, nullptr);
    btl::BTLWaitForMultipleObjects waiter;
    uint64_t cookie = 0;

    CountingWriter writer;
    btl::BTLIpcWriteBatch::Scope batch;

    btl::BTLIpcWriteBatch::Hold(&writer);
    EXPECT_EQ(btl::WaitForObject(event, 0), btl::kWaitTimeout);
    EXPECT_EQ(waiter.Wait(0, cookie, false, 0), btl::kWaitTimeout);
    EXPECT_EQ(writer.flushes, 0);
    EXPECT_EQ(btl::WaitForObject(event, 5), btl::kWaitTimeout);
    EXPECT_EQ(writer.flushes, 1);

    btl::BTLIpcWriteBatch::Hold(&writer);
    EXPECT_EQ(waiter.Wait(5, cookie, false, 0), btl::kWaitTimeout);
    EXPECT_EQ(writer.flushes, 2);
    // Nothing held: the next wait has nothing to send.
    EXPECT_EQ(waiter.Wait(5, cookie, false, 0), btl::kWaitTimeout);
    EXPECT_EQ(writer.flushes, 2);
}

}  // namespace
