#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Brantel/BTLIpcReadQueue.h"
#include "Brantel/BTLIpcWriteQueue.h"
#include "PlexaroTesting/ManualClock.h"

namespace {

enum class TestState { eA = 0, eB = 1 };

using plexaro::testing::ManualClock;
using ReadQueue = btl::BTLReadQueueEx<4096, TestState>;
using WriteQueue = btl::BTLWriteQueueEx<4096>;

std::vector<unsigned char> Bytes(size_t count, unsigned char first = 0) {
    std::vector<unsigned char> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Records boundaries; optionally reads a fixed amount and re-arms for the next.
class RecordingSink : public btl::IBTLReadQueueExSink<TestState> {
public:
    ReadQueue* queue = nullptr;
    size_t take = 0;
    size_t rearm = 0;
    bool rearmEnabled = true;
    std::vector<TestState> states;
    std::vector<unsigned char> taken;

    void OnBoundary(TestState state) override {
        states.push_back(state);
        std::vector<unsigned char> buf(take);
        if (take > 0) {
            ASSERT_TRUE(queue->Read(buf.data(), take));
        }
        taken.insert(taken.end(), buf.begin(), buf.end());
        if (rearmEnabled) queue->SetBoundary(rearm, TestState::eB);
    }
};

TEST(IpcReadQueueTest, BlocksFillAtExactlyTheBlockSize) {
    RecordingSink sink;
    ReadQueue queue(&sink, 16);
    const auto data = Bytes(4097);
    queue.Append(data.data(), 4096);
    EXPECT_EQ(queue.GetChunkCount(), 1u);
    queue.Append(data.data() + 4096, 1);
    EXPECT_EQ(queue.GetChunkCount(), 2u);
    EXPECT_EQ(queue.GetSize(), 4097u);

    std::vector<unsigned char> out(4097);
    EXPECT_FALSE(queue.Read(out.data(), 4098));
    EXPECT_EQ(queue.GetSize(), 4097u);
    ASSERT_TRUE(queue.Read(out.data(), 4097));
    EXPECT_EQ(out, data);
}

TEST(IpcReadQueueTest, EmptiedOnlyBlockIsResetAndAgeIsZero) {
    RecordingSink sink;
    ManualClock clock(0, 1000);
    ReadQueue queue(&sink, 16, clock);
    const auto data = Bytes(100);
    queue.Append(data.data(), data.size());
    clock.Advance_ms(250);
    EXPECT_EQ(queue.GetAge(), 250u);
    unsigned char out[100];
    ASSERT_TRUE(queue.Read(out, 100));
    EXPECT_EQ(queue.GetChunkCount(), 1u);
    EXPECT_EQ(queue.GetSize(), 0u);
    EXPECT_EQ(queue.GetAge(), 0u);
}

TEST(IpcReadQueueTest, AgeIsTakenAcrossTheTickWrap) {
    RecordingSink sink;
    ManualClock clock(0, 0xFFFFFFF0u);
    ReadQueue queue(&sink, 16, clock);
    const auto data = Bytes(10);
    queue.Append(data.data(), data.size());
    clock.SetTick(0x10);
    EXPECT_EQ(queue.GetAge(), 0x20u);
}

TEST(IpcReadQueueTest, ZeroByteBoundaryIsDeliveredOnNextAppend) {
    RecordingSink sink;
    ReadQueue queue(&sink, 16);
    sink.queue = &queue;
    sink.rearmEnabled = false;
    queue.SetBoundary(0, TestState::eA);
    EXPECT_TRUE(sink.states.empty());
    const unsigned char byte = 7;
    queue.Append(&byte, 1);
    ASSERT_EQ(sink.states.size(), 1u);
    EXPECT_EQ(sink.states[0], TestState::eA);
    // Disarmed: nothing more until re-armed.
    queue.Append(&byte, 1);
    EXPECT_EQ(sink.states.size(), 1u);
}

TEST(IpcReadQueueTest, OneAppendDeliversManyBoundariesInOrder) {
    RecordingSink sink;
    ReadQueue queue(&sink, 16);
    sink.queue = &queue;
    sink.take = 3;
    sink.rearm = 3;
    queue.SetBoundary(3, TestState::eA);
    const auto data = Bytes(10);
    queue.Append(data.data(), data.size());
    // 10 bytes: three boundaries of 3, one byte left waiting.
    EXPECT_EQ(sink.states.size(), 3u);
    EXPECT_EQ(sink.states[0], TestState::eA);
    EXPECT_EQ(sink.states[1], TestState::eB);
    EXPECT_EQ(queue.GetSize(), 1u);
    EXPECT_EQ(sink.taken, Bytes(9));
    queue.Append(data.data(), 2);
    EXPECT_EQ(sink.states.size(), 4u);
}

TEST(IpcReadQueueTest, ZeroByteBoundaryArmedDuringDeliveryIsDeliveredAtOnce) {
    int remaining = 5;
    struct CountingSink : btl::IBTLReadQueueExSink<TestState> {
        ReadQueue* queue;
        int* remaining;
        int calls = 0;
        void OnBoundary(TestState) override {
            ++calls;
            if (--*remaining > 0) queue->SetBoundary(0, TestState::eA);
        }
    } counting;
    ReadQueue queue(&counting, 16);
    counting.queue = &queue;
    counting.remaining = &remaining;
    queue.SetBoundary(0, TestState::eA);
    const unsigned char byte = 1;
    queue.Append(&byte, 1);
    EXPECT_EQ(counting.calls, 5);
}

TEST(IpcReadQueueTest, SpareListIsCappedByHighWaterMarkThenByLimit) {
    RecordingSink sink;
    ReadQueue queue(&sink, 16);
    const auto data = Bytes(4096);
    // Five blocks appended; nothing read yet, so the high-water mark is still 2.
    for (int i = 0; i < 5; ++i) queue.Append(data.data(), data.size());
    EXPECT_EQ(queue.GetMaxChunksUsed(), 2u);
    // The first read raises the mark to 5.
    std::vector<unsigned char> out(4096);
    ASSERT_TRUE(queue.Read(out.data(), out.size()));
    EXPECT_EQ(queue.GetMaxChunksUsed(), 5u);

    RecordingSink sink3;
    ReadQueue small(&sink3, 16);
    for (int round = 0; round < 10; ++round) {
        small.Append(data.data(), data.size());
        small.Append(data.data(), data.size());
        ASSERT_TRUE(small.Read(out.data(), out.size()));
        ASSERT_TRUE(small.Read(out.data(), out.size()));
    }
    EXPECT_EQ(small.GetMaxChunksUsed(), 2u);
    EXPECT_LE(small.GetSpareCount(), 2u);

    RecordingSink sink4;
    ReadQueue big(&sink4, 16);
    for (int i = 0; i < 40; ++i) big.Append(data.data(), data.size());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(big.Read(out.data(), out.size()));
    EXPECT_EQ(big.GetMaxChunksUsed(), 40u);
    EXPECT_EQ(big.GetSpareCount(), 16u);
    EXPECT_EQ(big.GetChunkCount(), 1u);
    // Refilling draws on the spares first.
    for (int i = 0; i < 10; ++i) big.Append(data.data(), data.size());
    EXPECT_EQ(big.GetSpareCount(), 7u);
}

TEST(IpcReadQueueTest, OlderQueueKeepsNoSpares) {
    struct Sink : btl::IBTLReadQueueSink<TestState> {
        void OnBoundary(TestState) override {}
    } sink;
    btl::BTLReadQueue<4096, TestState> queue(&sink);
    const auto data = Bytes(4096);
    std::vector<unsigned char> out(4096);
    for (int i = 0; i < 8; ++i) queue.Append(data.data(), data.size());
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.Read(out.data(), out.size()));
    EXPECT_EQ(queue.GetSpareCount(), 0u);
    EXPECT_EQ(queue.GetChunkCount(), 1u);
}

TEST(IpcReadQueueTest, BytesSurviveManyBlocksInOddPieces) {
    RecordingSink sink;
    ReadQueue queue(&sink, 4);
    const auto data = Bytes(50000, 3);
    std::vector<unsigned char> out;
    size_t in = 0;
    size_t piece = 1;
    while (in < data.size() || queue.GetSize() > 0) {
        size_t n = std::min(piece, data.size() - in);
        queue.Append(data.data() + in, n);
        in += n;
        size_t want = std::min<size_t>(queue.GetSize(), piece * 7 % 5003 + 1);
        std::vector<unsigned char> buf(want);
        ASSERT_TRUE(queue.Read(buf.data(), want));
        out.insert(out.end(), buf.begin(), buf.end());
        piece = piece * 13 % 9001 + 1;
    }
    EXPECT_EQ(out, data);
}

// What a scattered read does: fill the queue's own room (tail, then spares), copy the rest in.
TEST(IpcReadQueueTest, RoomFilledInPlaceJoinsTheQueueInOrderWithTheOverflow) {
    struct Span {
        unsigned char* data;
        size_t size;
    };
    RecordingSink sink;
    ReadQueue queue(&sink, 16);
    sink.queue = &queue;
    sink.take = 1000;
    sink.rearm = 1000;
    queue.SetBoundary(1000, TestState::eA);
    // Make spares: five blocks through the queue and out again.
    const auto warm = Bytes(5 * 4096 - 4096 / 2, 9);
    queue.Append(warm.data(), warm.size());
    const size_t sparesBefore = queue.GetSpareCount();
    ASSERT_GT(sparesBefore, 0u);

    const auto data = Bytes(60000, 1);
    size_t in = 0;
    for (size_t round = 0; in < data.size(); ++round) {
        Span spans[8];
        const size_t n = queue.GatherRoom(spans, 8);
        ASSERT_GT(n, 0u);
        size_t room = 0;
        for (size_t i = 0; i < n; ++i) room += spans[i].size;
        // Reads of varying size: within the room, or beyond it into the overflow.
        const size_t read = std::min(data.size() - in, round % 2 == 0 ? room / 3 + 1 : room + 777);
        size_t placed = 0;
        for (size_t i = 0; i < n && placed < read; ++i) {
            const size_t k = std::min(spans[i].size, read - placed);
            std::copy_n(data.data() + in + placed, k, spans[i].data);
            placed += k;
        }
        queue.CommitRoom(placed, data.data() + in + placed, read - placed);
        in += read;
    }
    std::vector<unsigned char> expected(warm.begin(), warm.end());
    expected.insert(expected.end(), data.begin(), data.end());
    expected.resize(expected.size() / 1000 * 1000);
    EXPECT_EQ(sink.taken, expected);
    EXPECT_EQ(queue.GetSize(), (warm.size() + data.size()) % 1000);
    EXPECT_LE(queue.GetSpareCount(), 16u);
}

TEST(IpcWriteQueueTest, PiecesAreCutAt2048) {
    WriteQueue queue(16);
    const unsigned char* piece = nullptr;
    EXPECT_EQ(queue.GetNextChunk(piece), 0u);
    EXPECT_TRUE(queue.IsEmpty());

    const auto data = Bytes(3000);
    queue.Write(data.data(), data.size());
    EXPECT_FALSE(queue.IsEmpty());
    ASSERT_EQ(queue.GetNextChunk(piece), 1024u);
    EXPECT_EQ(piece[0], data[0]);
    queue.Consume(1024);
    ASSERT_EQ(queue.GetNextChunk(piece), 1976u);
    EXPECT_EQ(piece[0], data[1024]);
    queue.Consume(1976);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetChunkCount(), 1u);

    const auto block = Bytes(4096);
    queue.Write(block.data(), block.size());
    std::vector<size_t> pieces;
    while (size_t n = queue.GetNextChunk(piece)) {
        pieces.push_back(n);
        queue.Consume(n);
    }
    EXPECT_EQ(pieces, (std::vector<size_t>{1024, 1024, 2048}));
}

TEST(IpcWriteQueueTest, PartialConsumeKeepsOrderAcrossBlocks) {
    btl::BTLWriteQueue<4096> queue;
    const auto data = Bytes(10000, 9);
    queue.Write(data.data(), data.size());
    EXPECT_EQ(queue.GetChunkCount(), 3u);
    std::vector<unsigned char> out;
    const unsigned char* piece = nullptr;
    size_t step = 1;
    while (size_t n = queue.GetNextChunk(piece)) {
        size_t take = std::min(n, step);
        out.insert(out.end(), piece, piece + take);
        queue.Consume(take);
        step = step * 5 % 997 + 1;
    }
    EXPECT_EQ(out, data);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetChunkCount(), 1u);
}

TEST(IpcWriteQueueTest, ExQueueAgeAndHighWater) {
    ManualClock clock(0, 500);
    WriteQueue queue(16, clock);
    const auto data = Bytes(9000);
    queue.Write(data.data(), data.size());
    EXPECT_EQ(queue.GetSize(), 9000u);
    clock.Advance_ms(300);
    EXPECT_EQ(queue.GetAge(), 300u);
    const unsigned char* piece = nullptr;
    while (size_t n = queue.GetNextChunk(piece)) queue.Consume(n);
    EXPECT_EQ(queue.GetMaxChunksUsed(), 3u);
    EXPECT_EQ(queue.GetAge(), 0u);
    EXPECT_EQ(queue.GetSize(), 0u);
}

}  // namespace
