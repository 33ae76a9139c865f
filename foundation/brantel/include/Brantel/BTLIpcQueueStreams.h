#pragma once

// Byte sinks and sources that put the binary streams over the drivers' queues, so a message
// body is streamed straight into the write queue's blocks and read straight out of the read
// queue's blocks, with no temporary buffer:
//
//   TBTLBinaryOutStream<BinWriter<Q>> out(&writeQueue);   message.Stream(out);
//   out.CommitWindow();
//   TBTLBinaryInStream<BinReader<Q>>  in(&readQueue, &bodyLeft);  message.Stream(in);
//
// Both offer the stream a window over the queue's current block (the free room of the last
// block, the unread bytes of the first), so values are copied in and out in place; a value that
// does not fit the window takes the slow path, which brings the queue up to date, copies across
// the block boundary and opens the window on the next block. The bytes are the same either way.
// While a stream is open nothing else may use its queue.
//
// A reader may be bounded by a byte budget (the unread rest of the current frame body): a read
// beyond it throws btl::BTLBufferUnderrunException, so a message that reads more than it wrote
// can never consume the next frame, and counts read from the peer are checked against what the
// body still holds before anything is allocated.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLBinaryStreamT.h"

namespace btl {

// Appends each value's bytes to a write queue (BTLWriteQueue or BTLWriteQueueEx). Bytes written
// in place join the queue at the next slow-path write, at CommitWindow, or when the writer goes;
// until then the queue's size leaves them out.
template <class Queue>
class BinWriter : public TBTLBinaryWriter {
public:
    explicit BinWriter(Queue* queue) : m_pQueue(queue) { OpenWindow(); }
    ~BinWriter() { CommitWindow(); }
    BinWriter(const BinWriter&) = delete;
    BinWriter& operator=(const BinWriter&) = delete;

    void Write(const void* data, std::size_t count) {
        // count - 1 sends an empty write (which may carry a null pointer) to the slow path.
        if (count - 1 < m_window.Room()) {
            detail::CopyBytes(m_window.put, data, count);
            m_window.put += count;
            return;
        }
        CommitWindow();
        m_pQueue->Write(data, count);
        OpenWindow();
    }

    BTLByteWindow* GetWindow() { return &m_window; }

    // Takes the bytes written in place into the queue; the window stays empty until the next
    // slow-path write. Call before the queue is used otherwise (measured, flushed, truncated).
    void CommitWindow() {
        const std::size_t written = static_cast<std::size_t>(m_window.put - m_pStart);
        m_window = BTLByteWindow{};
        m_pStart = nullptr;
        if (written > 0) m_pQueue->CommitRoom(written);
    }

private:
    struct Span {
        unsigned char* data;
        std::size_t size;
    };

    // The queue's room: the rest of its last block, or a spare block that joins the queue when
    // bytes written into it are committed; none (an empty window) when there is neither.
    void OpenWindow() {
        Span span{};
        if (m_pQueue->GatherRoom(&span, 1) == 0) return;
        m_pStart = span.data;
        m_window.put = span.data;
        m_window.end = span.data + span.size;
    }

    Queue* m_pQueue;
    BTLByteWindow m_window;
    unsigned char* m_pStart = nullptr;  // where the open window began
};

// Takes each value's bytes from a read queue (BTLReadQueue or BTLReadQueueEx). A short queue,
// or a read beyond the budget, throws btl::BTLBufferUnderrunException and takes nothing. Bytes
// read in place leave the queue (and the budget) at the next slow-path read or when the reader
// goes.
template <class Queue>
class BinReader : public TBTLBinaryReader {
public:
    // `budget` (optional, not owned): the bytes this reader may still take; decreased by every
    // read. Without it the reader may take whatever is queued.
    explicit BinReader(Queue* queue, std::size_t* budget = nullptr)
        : m_pQueue(queue), m_pBudget(budget) {
        OpenWindow();
    }
    ~BinReader() { TakeWindow(); }
    BinReader(const BinReader&) = delete;
    BinReader& operator=(const BinReader&) = delete;

    void Read(void* dest, std::size_t count) {
        // The window never reaches past the budget; an empty read takes the slow path.
        if (count - 1 < m_window.Left()) {
            detail::CopyBytes(dest, m_window.get, count);
            m_window.get += count;
            return;
        }
        TakeWindow();
        if (m_pBudget != nullptr && count > *m_pBudget) throw BTLBufferUnderrunException();
        if (!m_pQueue->Read(dest, count)) throw BTLBufferUnderrunException();
        if (m_pBudget != nullptr) *m_pBudget -= count;
        OpenWindow();
    }

    std::size_t GetRemaining() const {
        const std::size_t taken = Taken();
        const std::size_t queued = m_pQueue->GetSize() - taken;
        if (m_pBudget != nullptr && *m_pBudget - taken < queued) return *m_pBudget - taken;
        return queued;
    }

    BTLConstByteWindow* GetWindow() { return &m_window; }

private:
    std::size_t Taken() const { return static_cast<std::size_t>(m_window.get - m_pStart); }

    // The unread bytes of the queue's first block, cut to the budget.
    void OpenWindow() {
        const unsigned char* data = nullptr;
        std::size_t count = m_pQueue->Front(data);
        if (m_pBudget != nullptr && *m_pBudget < count) count = *m_pBudget;
        m_pStart = data;
        m_window.get = data;
        m_window.end = data + count;
    }

    // Removes what was read in place from the queue and the budget; empties the window.
    void TakeWindow() {
        const std::size_t taken = Taken();
        m_window = BTLConstByteWindow{};
        m_pStart = nullptr;
        if (taken == 0) return;
        m_pQueue->ConsumeFront(taken);
        if (m_pBudget != nullptr) *m_pBudget -= taken;
    }

    Queue* m_pQueue;
    std::size_t* m_pBudget;
    BTLConstByteWindow m_window;
    const unsigned char* m_pStart = nullptr;  // where the open window began
};

}  // namespace btl
