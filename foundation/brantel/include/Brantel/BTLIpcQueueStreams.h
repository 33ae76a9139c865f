#pragma once

// Byte sinks and sources that put the binary streams over the drivers' queues, so a message
// body is streamed straight into the write queue's blocks and read straight out of the read
// queue's blocks, with no temporary buffer:
//
//   TBTLBinaryOutStream<BinWriter<Q>> out(&writeQueue);   message.Stream(out);
//   TBTLBinaryInStream<BinReader<Q>>  in(&readQueue, &bodyLeft);  message.Stream(in);
//
// A reader may be bounded by a byte budget (the unread rest of the current frame body): a read
// beyond it throws btl::BTLBufferUnderrunException, so a message that reads more than it wrote
// can never consume the next frame, and counts read from the peer are checked against what the
// body still holds before anything is allocated.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLBinaryStreamT.h"

namespace btl {

// Appends each value's bytes to a write queue (BTLWriteQueue or BTLWriteQueueEx).
template <class Queue>
class BinWriter : public TBTLBinaryWriter {
public:
    explicit BinWriter(Queue* queue) : m_pQueue(queue) {}
    void Write(const void* data, std::size_t count) { m_pQueue->Write(data, count); }

private:
    Queue* m_pQueue;
};

// Takes each value's bytes from a read queue (BTLReadQueue or BTLReadQueueEx). A short queue,
// or a read beyond the budget, throws btl::BTLBufferUnderrunException and takes nothing.
template <class Queue>
class BinReader : public TBTLBinaryReader {
public:
    // `budget` (optional, not owned): the bytes this reader may still take; decreased by every
    // read. Without it the reader may take whatever is queued.
    explicit BinReader(Queue* queue, std::size_t* budget = nullptr)
        : m_pQueue(queue), m_pBudget(budget) {}

    void Read(void* dest, std::size_t count) {
        if (m_pBudget != nullptr && count > *m_pBudget) throw BTLBufferUnderrunException();
        if (!m_pQueue->Read(dest, count)) throw BTLBufferUnderrunException();
        if (m_pBudget != nullptr) *m_pBudget -= count;
    }

    std::size_t GetRemaining() const {
        std::size_t queued = m_pQueue->GetSize();
        if (m_pBudget != nullptr && *m_pBudget < queued) return *m_pBudget;
        return queued;
    }

private:
    Queue* m_pQueue;
    std::size_t* m_pBudget;
};

}  // namespace btl
