// The binary streams over the drivers' queues write and read in place through windows on the
// queues' blocks. Values of every width, raw runs and in-place room are streamed so that many
// of them straddle a block boundary, in both directions: the queue must hold exactly the bytes
// a plain buffer stream produces, and reading them back must give every value, whatever size
// the pieces arrived in.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "Brantel/BTLBinaryStreamT.h"
#include "Brantel/BTLIpcQueueStreams.h"
#include "Brantel/BTLIpcReadQueue.h"
#include "Brantel/BTLIpcWriteQueue.h"

namespace {

using Bytes = std::vector<unsigned char>;
using WriteQueue = btl::BTLWriteQueueEx<4096>;

enum class State { eBody };
using ReadQueue = btl::BTLReadQueueEx<4096, State>;

class IgnoreBoundaries : public btl::IBTLReadQueueExSink<State> {
public:
    void OnBoundary(State) override {}
};

// One record of every kind of write the codecs make: typed virtual writes, the window's fast
// path, a run of raw bytes and room reserved and filled in place. `n` varies the sizes so that
// successive records end at different offsets in a block.
void WriteRecord(btl::IBTLOutStream& out, uint32_t n) {
    out.WriteUChar(static_cast<unsigned char>(n));
    out.PutRaw<uint16_t>(static_cast<uint16_t>(n * 3));
    out.WriteInt(static_cast<int32_t>(n) - 1000);
    out.PutRaw<double>(n * 0.5);
    out.WriteInt64(static_cast<int64_t>(n) << 33);
    Bytes run(n % 700 + 1);
    std::iota(run.begin(), run.end(), static_cast<unsigned char>(n));
    out.PutBytes(run.data(), run.size());
    const size_t roomBytes = 12;
    if (unsigned char* room = out.ReserveRoom(roomBytes)) {
        for (size_t i = 0; i < roomBytes; ++i) room[i] = static_cast<unsigned char>(n + i);
        out.CommitRoom(roomBytes);
    } else {
        unsigned char local[roomBytes];
        for (size_t i = 0; i < roomBytes; ++i) local[i] = static_cast<unsigned char>(n + i);
        out.PutBytes(local, roomBytes);
    }
    out.WriteBytes(run.data(), n % 5);
    out.WriteDouble(-static_cast<double>(n));
}

size_t RecordSize(uint32_t n) {
    return 1 + 2 + 4 + 8 + 8 + (n % 700 + 1) + 12 + n % 5 + 8;
}

// Reads a record back, mixing the window's fast path, peeks and virtual reads.
void ReadRecord(btl::IBTLInStream& in, uint32_t n) {
    unsigned char tag = 0;
    in.ReadUChar(tag);
    EXPECT_EQ(tag, static_cast<unsigned char>(n));
    uint16_t triple = 0;
    in.GetRaw(triple);
    EXPECT_EQ(triple, static_cast<uint16_t>(n * 3));
    int32_t offset = 0;
    in.ReadInt(offset);
    EXPECT_EQ(offset, static_cast<int32_t>(n) - 1000);
    double half = 0;
    in.GetRaw(half);
    EXPECT_EQ(half, n * 0.5);
    int64_t wide = 0;
    in.ReadInt64(wide);
    EXPECT_EQ(wide, static_cast<int64_t>(n) << 33);
    Bytes expected(n % 700 + 1);
    std::iota(expected.begin(), expected.end(), static_cast<unsigned char>(n));
    Bytes run(expected.size());
    in.GetBytes(run.data(), run.size());
    EXPECT_EQ(run, expected);
    unsigned char room[12];
    if (const unsigned char* peeked = in.PeekBytes(sizeof room)) {
        std::memcpy(room, peeked, sizeof room);
        in.SkipPeeked(sizeof room);
    } else {
        in.GetBytes(room, sizeof room);
    }
    for (size_t i = 0; i < sizeof room; ++i) EXPECT_EQ(room[i], static_cast<unsigned char>(n + i));
    Bytes tail(n % 5);
    if (!tail.empty()) in.ReadBytes(tail.data(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin()));
    double negative = 0;
    in.ReadDouble(negative);
    EXPECT_EQ(negative, -static_cast<double>(n));
}

Bytes Drain(WriteQueue& queue) {
    Bytes bytes;
    const unsigned char* piece = nullptr;
    while (size_t n = queue.GetNextChunk(piece)) {
        bytes.insert(bytes.end(), piece, piece + n);
        queue.Consume(n);
    }
    return bytes;
}

constexpr uint32_t kRecords = 60;

TEST(IpcQueueStreamsTest, WritesInPlaceAcrossBlocksGiveTheBytesOfAPlainBuffer) {
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> plain;
    for (uint32_t n = 0; n < kRecords; ++n) WriteRecord(plain, n * 37 + 1);
    const Bytes expected(plain.GetData(), plain.GetData() + plain.GetSize());

    // One stream per record, as the drivers stream one message body at a time; a few bytes
    // before the first push the records off the block boundaries.
    WriteQueue queue(4);
    const unsigned char lead[3] = {1, 2, 3};
    queue.Write(lead, sizeof lead);
    for (uint32_t n = 0; n < kRecords; ++n) {
        btl::TBTLBinaryOutStream<btl::BinWriter<WriteQueue>> out(&queue);
        WriteRecord(out, n * 37 + 1);
        out.CommitWindow();
        EXPECT_EQ(out.GetCount(), RecordSize(n * 37 + 1));
    }
    EXPECT_GE(queue.GetChunkCount(), 5u);  // many boundaries were crossed
    Bytes written = Drain(queue);
    ASSERT_EQ(written.size(), expected.size() + sizeof lead);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin() + sizeof lead));
}

TEST(IpcQueueStreamsTest, ReadsInPlaceAcrossBlocksWhateverThePiecesThatArrived) {
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> plain;
    for (uint32_t n = 0; n < kRecords; ++n) WriteRecord(plain, n * 37 + 1);
    const Bytes bytes(plain.GetData(), plain.GetData() + plain.GetSize());

    for (size_t piece : {size_t{1}, size_t{7}, size_t{4095}, size_t{4097}, bytes.size()}) {
        SCOPED_TRACE(piece);
        IgnoreBoundaries sink;
        ReadQueue queue(&sink, 4);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            queue.Append(bytes.data() + at, std::min(piece, bytes.size() - at));
        }
        for (uint32_t n = 0; n < kRecords; ++n) {
            size_t budget = RecordSize(n * 37 + 1);
            {
                btl::TBTLBinaryInStream<btl::BinReader<ReadQueue>> in(&queue, &budget);
                EXPECT_EQ(in.GetRemaining(), budget);
                ReadRecord(in, n * 37 + 1);
                EXPECT_EQ(in.GetRemaining(), 0u);
            }
            EXPECT_EQ(budget, 0u);
        }
        EXPECT_EQ(queue.GetSize(), 0u);
    }
}

TEST(IpcQueueStreamsTest, TheBudgetBoundsInPlaceReadsAndWhatIsReadInPlaceLeavesTheQueue) {
    IgnoreBoundaries sink;
    ReadQueue queue(&sink, 4);
    Bytes bytes(64);
    std::iota(bytes.begin(), bytes.end(), 0);
    queue.Append(bytes.data(), bytes.size());

    size_t budget = 10;
    {
        btl::TBTLBinaryInStream<btl::BinReader<ReadQueue>> in(&queue, &budget);
        uint64_t first = 0;
        in.GetRaw(first);  // in place
        EXPECT_EQ(in.GetRemaining(), 2u);
        EXPECT_EQ(in.PeekBytes(4), nullptr);  // the window stops at the budget
        uint32_t beyond = 0;
        EXPECT_THROW(in.GetRaw(beyond), btl::BTLBufferUnderrunException);
        EXPECT_EQ(beyond, 0u);
    }
    EXPECT_EQ(budget, 2u);
    EXPECT_EQ(queue.GetSize(), 56u);
    unsigned char next = 0;
    ASSERT_TRUE(queue.Read(&next, 1));
    EXPECT_EQ(next, 8);
}

TEST(IpcQueueStreamsTest, EmptyWritesAndReadsMoveNothing) {
    WriteQueue writeQueue(4);
    {
        btl::BinWriter<WriteQueue> writer(&writeQueue);
        writer.Write(nullptr, 0);
        const unsigned char byte = 9;
        writer.Write(&byte, 1);
        writer.Write(nullptr, 0);
    }
    EXPECT_EQ(writeQueue.GetSize(), 1u);

    IgnoreBoundaries sink;
    ReadQueue readQueue(&sink, 4);
    const unsigned char byte = 9;
    readQueue.Append(&byte, 1);
    size_t budget = 1;
    {
        btl::BinReader<ReadQueue> reader(&readQueue, &budget);
        reader.Read(nullptr, 0);
        EXPECT_EQ(reader.GetRemaining(), 1u);
    }
    EXPECT_EQ(budget, 1u);
    EXPECT_EQ(readQueue.GetSize(), 1u);
}

TEST(IpcQueueStreamsTest, AFailedMessageTakenBackLeavesTheQueueAsBefore) {
    WriteQueue queue(4);
    Bytes before(4090, 0x11);
    queue.Write(before.data(), before.size());
    {
        btl::TBTLBinaryOutStream<btl::BinWriter<WriteQueue>> out(&queue);
        for (uint32_t n = 0; n < 20; ++n) WriteRecord(out, n);  // past the block boundary
        out.CommitWindow();
    }
    EXPECT_GT(queue.GetSize(), 4096u);
    queue.TruncateTo(before.size());
    EXPECT_EQ(Drain(queue), before);
}

}  // namespace
