#pragma once

// The send queue that the buffered and framed sockets share: blocks of bytes that the socket
// did not take yet, oldest first, each with the count already sent, so that a partial send
// resumes without a copy.

#include <cstdint>
#include <deque>
#include <memory>

class GCSocket;

class CSocketSendQueue {
public:
    // Copies the bytes. With an empty queue they are sent at once (GCSocket::SendRaw) and only
    // the unsent rest is queued; otherwise they are queued behind the others. false, nothing
    // kept, when the socket is closed or failed, also while earlier blocks are still queued.
    bool Send(GCSocket& socket, const void* data, uint32_t length);
    // Sends the unsent rest of the oldest blocks in order; stops at a failure or a partial
    // send (the rest waits for the next FD_WRITE).
    void Flush(GCSocket& socket);
    void Clear();

    bool IsEmpty() const { return m_blocks.empty(); }
    // Bytes accepted and not yet sent.
    uint64_t GetQueuedBytes() const { return m_queued_bytes; }

private:
    struct Block {
        uint32_t length;
        uint32_t sent;
        std::unique_ptr<unsigned char[]> data;
    };

    std::deque<Block> m_blocks;
    uint64_t m_queued_bytes = 0;
};
