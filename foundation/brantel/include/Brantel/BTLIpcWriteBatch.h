#pragma once

// Write coalescing for message drivers. While a batch scope is open on a thread (the event
// manager opens one around every callback it makes, a channel around the callbacks it makes to
// its sink), a driver that is written to only queues the bytes and holds itself here; when the
// outermost scope closes, every held driver flushes once, so all the messages written during
// one turn of the loop go out in one system call per channel. Outside any scope a write flushes
// at once, so a lone message costs one send as before.
//
// Thread: everything here is per thread; a driver is held by the thread that wrote to it, and
// must be flushed or released on that thread (drivers release themselves when destroyed). A
// channel flushes its held writers before it closes (`FlushFor`), so a close right after a
// burst still sends the burst, and a wait that may block flushes first (`FlushHeld`), so a
// callback that waits for a reply has sent its request.

#include <atomic>
#include <cstddef>

namespace btl {

class IBTLIpcIO;

// A driver whose writes can be held until the end of the batch.
class IBTLIpcBatchedWriter {
public:
    // Sends what was queued while held. Called on the holding thread; must not throw.
    virtual void FlushBatchedWrites() = 0;
    // The channel the writer writes to.
    virtual const IBTLIpcIO* GetBatchedIO() const = 0;

protected:
    // Writes are held only on the thread that serves the writer's channel: the thread that
    // built the writer until the channel's first callback, then the thread of the latest one.
    // A write from any other thread goes out at once, so that no thread keeps a writer in its
    // batch that the owner may delete meanwhile.
    IBTLIpcBatchedWriter();
    ~IBTLIpcBatchedWriter() = default;
    // Called by the writer on each callback of its channel.
    void ServedOnThisThread();

private:
    friend class BTLIpcWriteBatch;
    bool m_bHeldInBatch = false;
    std::atomic<const void*> m_pServingThread;
};

class BTLIpcWriteBatch {
public:
    // Bytes a held writer may queue before it flushes anyway (keeps latency bounded).
    static constexpr size_t c_nHoldLimitBytes = 64 * 1024;

    // Opens a scope; the outermost one flushes every held writer when it closes.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // True while a scope is open on this thread: a writer may hold its bytes.
    static bool IsOpen();
    // True while a scope is open on this thread and `writer` is served by this thread.
    static bool MayHold(const IBTLIpcBatchedWriter* writer);
    // Holds `writer` until the outermost scope closes (once, however often it is called).
    static void Hold(IBTLIpcBatchedWriter* writer);
    // Forgets `writer` without flushing it (it is going away); true when it was held, so that
    // it still has bytes that were due to go out.
    static bool Release(IBTLIpcBatchedWriter* writer);
    // Flushes now every writer held on this thread that writes to `io`.
    static void FlushFor(const IBTLIpcIO* io);
    // Flushes now every writer held on this thread. The waits that may block call it, so
    // that a callback that waits for an answer has sent its question first.
    static void FlushHeld();

private:
    static void FlushAll();
};

}  // namespace btl
