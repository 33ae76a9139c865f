#pragma once

// Write queues: the bytes a driver has framed but the channel has not yet taken, in 4096-byte
// blocks (TBTLIpcBlockChain). The driver offers the channel one piece at a time
// (`GetNextChunk`) and removes what the channel took (`Consume`). A piece is the unread part of
// the first block, but 1024 bytes when that is more than 2048: no write call offers the channel
// more than 2048 bytes, and a full block goes out as 1024, 1024 and 2048. Channels that take a
// gathered write are offered all queued blocks at once (`GatherChunks`).
//
// Two generations share one implementation: `BTLWriteQueue` (emptied blocks freed) and
// `BTLWriteQueueEx` (spare blocks recycled up to a limit, block counts and age for the
// metrics). Neither locks; the driver holds its write lock.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcBlockChain.h"

namespace btl {

template <size_t BlockSize>
class TBTLWriteQueue {
public:
    static constexpr size_t c_nSmallPiece = 1024;
    static constexpr size_t c_nLargePiece = 2048;

    // `clock` stamps the blocks for GetAge; not owned, it must outlive the queue.
    explicit TBTLWriteQueue(size_t spareLimit, const IClock& clock = SystemClock())
        : m_chain(spareLimit, clock) {}

    void Write(const void* data, size_t count) { m_chain.Append(data, count); }
    // Room at the end of the queue for writing in place, without allocating (see the block
    // chain's GatherRoom); CommitRoom takes the first `count` bytes written there.
    template <class Span>
    size_t GatherRoom(Span* spans, size_t max) {
        return m_chain.GatherRoom(spans, max);
    }
    void CommitRoom(size_t count) { m_chain.CommitRoom(count); }
    bool IsEmpty() const { return m_chain.IsEmpty(); }

    // The next piece to offer the channel; 0 (and null) when nothing is queued.
    size_t GetNextChunk(const unsigned char*& data) const {
        size_t count = m_chain.Front(data);
        return count > c_nLargePiece ? c_nSmallPiece : count;
    }
    // The channel took `count` bytes of the piece that `GetNextChunk` offered.
    void Consume(size_t count) { m_chain.ConsumeFront(count); }

    // The queued bytes as up to `max` spans (whole blocks), for one gathered write; returns
    // how many were filled.
    template <class Span>
    size_t GatherChunks(Span* spans, size_t max) const {
        return m_chain.Gather(spans, max);
    }
    // The channel took `count` bytes from the front of the gathered spans.
    void ConsumeGathered(size_t count) { m_chain.Skip(count); }

    // Keeps only the first `keep` queued bytes (takes back an incomplete frame).
    void TruncateTo(size_t keep) { m_chain.TruncateTo(keep); }

    size_t GetSize() const { return m_chain.GetSize(); }
    size_t GetChunkCount() const { return m_chain.GetChunkCount(); }
    size_t GetMaxChunksUsed() const { return m_chain.GetMaxChunksUsed(); }
    size_t GetSpareLimit() const { return m_chain.GetSpareLimit(); }
    size_t GetSpareCount() const { return m_chain.GetSpareCount(); }
    // Milliseconds since the oldest queued byte was written; 0 without bytes.
    uint32_t GetAge() const { return m_chain.GetAge(); }

private:
    TBTLIpcBlockChain<BlockSize> m_chain;
};

// The older write queue: every emptied block but the only one is freed.
template <size_t BlockSize>
class BTLWriteQueue : public TBTLWriteQueue<BlockSize> {
public:
    BTLWriteQueue() : TBTLWriteQueue<BlockSize>(0) {}
};

// The write queue of the framed and data drivers, recycling up to `spareLimit` blocks.
template <size_t BlockSize>
class BTLWriteQueueEx : public TBTLWriteQueue<BlockSize> {
public:
    explicit BTLWriteQueueEx(size_t spareLimit, const IClock& clock = SystemClock())
        : TBTLWriteQueue<BlockSize>(spareLimit, clock) {}
};

}  // namespace btl
