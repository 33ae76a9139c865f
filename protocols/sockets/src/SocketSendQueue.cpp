#include "PlexaroSockets/SocketSendQueue.h"

#include <cstring>

#include "PlexaroSockets/GCSocket.h"

bool CSocketSendQueue::Send(GCSocket& socket, const void* data, uint32_t length) {
    // Behind a queue the bytes would wait for a socket that is gone: refused, as with an empty
    // queue, rather than reported as sent and kept for ever.
    if (!socket.IsOpen()) return false;
    Block block{length, 0, std::make_unique<unsigned char[]>(length)};
    if (length != 0) std::memcpy(block.data.get(), data, length);
    if (m_blocks.empty()) {
        uint32_t sent = 0;
        if (!socket.SendRaw(block.data.get(), length, sent)) return false;
        if (sent == length) return true;
        block.sent = sent;
    }
    m_queued_bytes += block.length - block.sent;
    m_blocks.push_back(std::move(block));
    return true;
}

void CSocketSendQueue::Flush(GCSocket& socket) {
    while (!m_blocks.empty()) {
        Block& block = m_blocks.front();
        const uint32_t rest = block.length - block.sent;
        uint32_t sent = 0;
        if (!socket.SendRaw(block.data.get() + block.sent, rest, sent)) return;
        m_queued_bytes -= sent;
        if (sent < rest) {
            block.sent += sent;
            return;
        }
        m_blocks.pop_front();
    }
}

void CSocketSendQueue::Clear() {
    m_blocks.clear();
    m_queued_bytes = 0;
}
