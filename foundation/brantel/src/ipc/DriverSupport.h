#pragma once

// What every message driver does with its channel in the same way: read it in pieces into a
// consumer, and offer a write queue's pieces until the channel stops taking them.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcIO.h"

namespace btl::ipc {

// Largest piece taken from a channel per Read call: large enough that one call takes in all a
// busy peer has sent.
inline constexpr size_t c_nReadPieceBytes = 64 * 1024;
// Bytes one read into a queue offers: twice what a peer holding its writes for one batch sends
// at once (BTLIpcWriteBatch::c_nHoldLimitBytes), so that a whole burst, which ends one message
// past that limit, comes in with one call rather than two.
inline constexpr size_t c_nQueueReadBytes = 2 * c_nReadPieceBytes;
// Per-callback read limit of the drivers that bound one callback: they read again only while
// the running total is at most this, so one busy link cannot hold the loop from the others
// for long.
inline constexpr size_t c_nReadCallbackLimit = 4 * c_nReadPieceBytes;
// The stream driver hands its sink every piece as read, so its pieces stay at 4096 bytes and
// a callback takes at most two of them.
inline constexpr size_t c_nStrmReadPieceBytes = 4096;
inline constexpr size_t c_nStrmReadCallbackLimit = c_nStrmReadPieceBytes;
// No per-callback limit.
inline constexpr size_t c_nReadUnlimited = SIZE_MAX;

enum class ReadOutcome {
    eDrained,  // the channel had nothing more (eIpcIOWouldBlock)
    eClosed,   // the channel reported eIpcIOClosed
    ePaused,   // the per-callback limit was reached, or the consumer asked to stop
};

// Reads `io` in pieces of at most PieceBytes and hands each to `consume(data, count)` until
// the channel would block or closed, the running total passes `limit`, or `stopped()` is true
// after a piece was consumed. Bytes read before a close are always consumed first.
template <size_t PieceBytes = c_nReadPieceBytes, class Consume, class Stopped>
ReadOutcome ReadChannel(IBTLIpcIO* io, size_t limit, Consume&& consume, Stopped&& stopped) {
    unsigned char buffer[PieceBytes];
    size_t total = 0;
    for (;;) {
        uint64_t count = 0;
        switch (io->Read(buffer, sizeof buffer, count)) {
            case IBTLIpcIO::eIpcIOSuccess:
                // A channel never reports more than it was asked for, nor success with nothing;
                // should one do so anyway, treat it as drained rather than loop or overrun.
                if (count == 0 || count > sizeof buffer) return ReadOutcome::eDrained;
                consume(buffer, static_cast<size_t>(count));
                total += static_cast<size_t>(count);
                if (stopped()) return ReadOutcome::ePaused;
                if (total > limit) return ReadOutcome::ePaused;
                break;
            case IBTLIpcIO::eIpcIOClosed:
                return ReadOutcome::eClosed;
            default:
                return ReadOutcome::eDrained;
        }
    }
}

// Spans of a read queue's own blocks offered to one scattered read.
inline constexpr size_t c_nReadRoomSlices = 17;

// Reads `io` into a read queue (which delivers the frames now complete) until the channel
// would block, the running total passes `limit`, or `stopped` turns true; true when the channel
// reported that it closed. Each read offers c_nQueueReadBytes: the queue's free room first
// (bytes land in its blocks without a copy), the rest, up to c_nReadPieceBytes, in a buffer
// copied in after.
template <class Queue>
bool ReadIntoQueue(IBTLIpcIO* io, size_t limit, Queue& queue, const bool& stopped) {
    unsigned char overflow[c_nReadPieceBytes];
    IBTLIpcIO::ReadSlice slices[c_nReadRoomSlices + 1];
    size_t total = 0;
    for (;;) {
        size_t sliceCount = queue.GatherRoom(slices, c_nReadRoomSlices);
        size_t room = 0;
        for (size_t i = 0; i < sliceCount; ++i) room += slices[i].size;
        size_t offered = room;
        if (room < c_nQueueReadBytes) {
            const size_t extra = c_nQueueReadBytes - room;
            const size_t spill = extra < c_nReadPieceBytes ? extra : c_nReadPieceBytes;
            slices[sliceCount++] = {overflow, spill};
            offered += spill;
        }
        uint64_t count = 0;
        switch (io->ReadScatter(slices, sliceCount, count)) {
            case IBTLIpcIO::eIpcIOSuccess: {
                // A channel never reports more than it was offered, nor success with nothing;
                // should one do so anyway, treat it as drained rather than loop or overrun.
                if (count == 0 || count > offered) return false;
                const size_t read = static_cast<size_t>(count);
                const size_t inRoom = read < room ? read : room;
                queue.CommitRoom(inRoom, overflow, read - inRoom);
                total += read;
                if (stopped || total > limit) return false;
                break;
            }
            case IBTLIpcIO::eIpcIOClosed:
                return true;
            default:
                return false;
        }
    }
}

// Blocks offered to the channel in one gathered write.
inline constexpr size_t c_nGatherSlices = 64;

// Offers the queued bytes to `io`, many blocks per gathered write, until the queue is empty
// (true) or the channel would block or closed (false; `onClosed()` is called on a close). Adds
// the bytes taken to `written`.
template <class Queue, class OnClosed>
bool FlushQueue(Queue& queue, IBTLIpcIO* io, size_t& written, OnClosed&& onClosed) {
    IBTLIpcIO::Slice slices[c_nGatherSlices];
    for (;;) {
        const size_t sliceCount = queue.GatherChunks(slices, c_nGatherSlices);
        if (sliceCount == 0) return true;
        size_t offered = 0;
        for (size_t i = 0; i < sliceCount; ++i) offered += slices[i].size;
        uint64_t count = 0;
        switch (io->WriteGather(slices, sliceCount, count)) {
            case IBTLIpcIO::eIpcIOSuccess:
                if (count == 0) return false;
                if (count > offered) count = offered;
                queue.ConsumeGathered(static_cast<size_t>(count));
                written += static_cast<size_t>(count);
                break;
            case IBTLIpcIO::eIpcIOClosed:
                onClosed();
                return false;
            default:
                return false;
        }
    }
}

// The pull loop: when nothing is queued and the channel is open, asks the sink for more
// (`ask()`), then flushes (`flush()` → true when everything went out), until the sink queued
// nothing or the channel stopped taking bytes.
template <class Queue, class Ask, class Flush>
void RunPullLoop(Queue& queue, IBTLIpcIO* io, Ask&& ask, Flush&& flush) {
    if (!queue.IsEmpty() || !io->IsOpen()) return;
    for (;;) {
        ask();
        if (queue.IsEmpty() || !flush()) return;
    }
}

// Pull behaviour once the channel can take bytes again: flush what is queued, then ask the sink
// for more for as long as everything goes out.
template <class Queue, class Ask, class Flush>
void PullWhenWritable(Queue& queue, Ask&& ask, Flush&& flush) {
    bool flushedAll = queue.IsEmpty() || flush();
    while (flushedAll) {
        ask();
        if (queue.IsEmpty()) return;
        flushedAll = flush();
    }
}

// Restores a flag on every way out of a scope (the pull loops' in-pull flag).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// Little-endian 32-bit values of the fixed frame headers.
inline void PutLE32(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t GetLE32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace btl::ipc
