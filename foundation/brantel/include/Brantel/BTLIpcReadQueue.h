#pragma once

// Read queues: the bytes a driver has received but not yet consumed, in 4096-byte blocks
// (TBTLIpcBlockChain). The queue also paces the driver's parsing: the driver arms it with the
// number of bytes it awaits next and the read state it will then be in (`SetBoundary`), and
// every `Append` calls the sink's `OnBoundary` with that state as soon as that many bytes are
// queued. The sink takes what it needs with `Read` and re-arms before returning, so one
// `Append` may deliver many boundaries; a sink that does not re-arm stops delivery until it
// does. A boundary awaiting 0 bytes is delivered on the next `Append` (at once when armed during
// a delivery).
//
// Two generations share one implementation: `BTLReadQueue` (no spare blocks: emptied blocks are
// freed) and `BTLReadQueueEx` (spare blocks recycled up to a limit, block counts and the age of
// the oldest bytes for the metrics). Neither locks; the driver holds its read lock.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcBlockChain.h"

namespace btl {

// Called by a `BTLReadQueue` when the awaited bytes are queued.
template <class State>
class IBTLReadQueueSink {
public:
    virtual void OnBoundary(State state) = 0;

protected:
    ~IBTLReadQueueSink() = default;
};

// Called by a `BTLReadQueueEx` when the awaited bytes are queued.
template <class State>
class IBTLReadQueueExSink {
public:
    virtual void OnBoundary(State state) = 0;

protected:
    ~IBTLReadQueueExSink() = default;
};

template <size_t BlockSize, class State, class Sink>
class TBTLReadQueue {
public:
    // `sink` and `clock` (which stamps the blocks for GetAge) are not owned and must outlive
    // the queue.
    TBTLReadQueue(Sink* sink, size_t spareLimit, const IClock& clock = SystemClock())
        : m_pSink(sink), m_chain(spareLimit, clock) {}

    // Stores the bytes, then delivers every boundary now complete. Exceptions from the sink
    // pass to the caller; the bytes stay queued.
    void Append(const void* data, size_t count) {
        m_chain.Append(data, count);
        Deliver();
    }

    // Room at the end of the queue that a read may fill directly (see the block chain's
    // GatherRoom); allocates nothing.
    template <class Span>
    size_t GatherRoom(Span* spans, size_t max) {
        return m_chain.GatherRoom(spans, max);
    }
    // Takes `count` bytes read into that room, then `extra` more bytes copied from `data` (the
    // part of a read that did not fit), and delivers every boundary now complete.
    void CommitRoom(size_t count, const void* data, size_t extra) {
        m_chain.CommitRoom(count);
        if (extra > 0) m_chain.Append(data, extra);
        Deliver();
    }

    // Copies and removes exactly `count` bytes; false, taking nothing, when fewer are queued.
    bool Read(void* dest, size_t count) { return m_chain.Take(dest, count); }
    // The unread bytes of the first block, for reading in place; ConsumeFront removes `count`
    // of them (at most what Front gave).
    size_t Front(const unsigned char*& data) const { return m_chain.Front(data); }
    void ConsumeFront(size_t count) { m_chain.ConsumeFront(count); }
    // Drops up to `count` queued bytes; returns how many were dropped.
    size_t Skip(size_t count) { return m_chain.Skip(count); }

    size_t GetSize() const { return m_chain.GetSize(); }

    // Awaits `count` bytes in `state` and arms the queue.
    void SetBoundary(size_t count, State state) {
        m_nAwaited = count;
        m_awaitedState = state;
        m_bArmed = 1;
    }
    bool IsArmed() const { return m_bArmed != 0; }

    size_t GetChunkCount() const { return m_chain.GetChunkCount(); }
    size_t GetMaxChunksUsed() const { return m_chain.GetMaxChunksUsed(); }
    size_t GetSpareLimit() const { return m_chain.GetSpareLimit(); }
    size_t GetSpareCount() const { return m_chain.GetSpareCount(); }
    // Milliseconds since the oldest queued byte arrived; 0 without bytes.
    uint32_t GetAge() const { return m_chain.GetAge(); }

private:
    void Deliver() {
        while (m_bArmed && m_chain.GetSize() >= m_nAwaited) {
            m_bArmed = 0;
            m_pSink->OnBoundary(m_awaitedState);
        }
    }

    Sink* m_pSink;
    int32_t m_bArmed = 0;
    size_t m_nAwaited = 0;
    State m_awaitedState{};
    TBTLIpcBlockChain<BlockSize> m_chain;
};

// The older read queue: every emptied block but the only one is freed.
template <size_t BlockSize, class State>
class BTLReadQueue : public TBTLReadQueue<BlockSize, State, IBTLReadQueueSink<State>> {
public:
    explicit BTLReadQueue(IBTLReadQueueSink<State>* sink)
        : TBTLReadQueue<BlockSize, State, IBTLReadQueueSink<State>>(sink, 0) {}
};

// The read queue of the framed and data drivers: emptied blocks are kept for reuse, at most
// `spareLimit` of them and never more than the queue once held at one time.
template <size_t BlockSize, class State>
class BTLReadQueueEx : public TBTLReadQueue<BlockSize, State, IBTLReadQueueExSink<State>> {
public:
    BTLReadQueueEx(IBTLReadQueueExSink<State>* sink, size_t spareLimit,
                   const IClock& clock = SystemClock())
        : TBTLReadQueue<BlockSize, State, IBTLReadQueueExSink<State>>(sink, spareLimit, clock) {}
};

}  // namespace btl
