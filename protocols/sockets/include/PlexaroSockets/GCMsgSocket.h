#pragma once

// GCMsgSocket: a connected TCP socket that carries whole messages (the TCP/IP input handler's
// contributor connections and the TC2I conversations). Each message, both ways, is
// a four-byte big-endian body length followed by the body. A derived class may refuse a message
// by its length (CheckLength) or by its first two body bytes (CheckSignature) before the rest
// has arrived; a refusal closes the socket. Complete messages are queued and handed to
// OnMessage one per posted message 0x43A, always after the read event that completed them.
//
// Bounds: while kMaxWaitingMessages complete messages wait for delivery the socket stops
// reading, so TCP pushes the peer back; reading resumes once delivery has caught up. Replies
// that the network does not take at once are queued (GetQueuedBytes tells how much).
//
// Threads: as GCSocket, one thread; nothing is locked. The socket owns its queues.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "PlexaroSockets/GCSocket.h"

class GCMsgSocket : public GCSocket {
public:
    static constexpr uint32_t kReceiveBufferSize_bytes = 2048;
    // Messages received and not yet delivered before the socket stops reading.
    static constexpr size_t kMaxWaitingMessages = 256;

    GCMsgSocket() = default;
    // GCMsgSocket::Close, then the base closes its window.
    ~GCMsgSocket() override;

    // Frames and sends one message: at once when nothing is queued, the unsent rest queued for
    // the next send-ready event; behind the queue otherwise, so frames leave in order. false
    // (nothing kept) when the socket is closed or the send failed.
    bool Send(const void* body, uint32_t length);
    // The same with the body given in two pieces; the tail is used only when both its pointer
    // and its length are non-zero.
    bool SendWithTail(const void* head, uint32_t headLength, const void* tail, uint32_t tailLength);
    // Drops both queues and any partly received message, closes the socket without
    // notification and resets the read state. Pending posted messages then deliver nothing.
    void Close();

    // Frame bytes accepted by Send and not yet taken by the network.
    uint64_t GetQueuedBytes() const { return m_queued_bytes; }
    // Complete messages waiting for delivery.
    size_t GetWaitingMessages() const { return m_received.size(); }

protected:
    // One complete message; `body` is valid only during the call. The callee may reply, close
    // the socket or (through its owner's later pass) have it deleted.
    virtual void OnMessage(const char* body, uint32_t length) {}
    // Called once the length prefix has arrived; false refuses (closes) the connection.
    virtual bool CheckLength(uint32_t length) { return true; }
    // Called once the first two body bytes have arrived (never for a one-byte body).
    virtual bool CheckSignature(const char* body) { return true; }

    void OnReceive() override;
    void OnSend() override;
    intptr_t OnPostedMessage(uintptr_t wParam, intptr_t lParam) override;

private:
    struct SendBlock {
        uint32_t length;
        uint32_t sent;
        std::unique_ptr<char[]> frame;
    };

    // Ends the message being filled: queues it and posts its delivery.
    void CompleteMessage();
    void ResetReadState();
    std::vector<char> TakeBuffer();

    char m_receiveBuffer[kReceiveBufferSize_bytes];
    bool m_readingBody = false;
    unsigned char m_lengthBytes[4] = {};
    uint32_t m_lengthReceived = 0;
    uint32_t m_bodyReceived = 0;
    uint32_t m_bodyLength = 0;
    bool m_filling = false;
    std::vector<char> m_filled;
    // Reading stopped until delivery catches up.
    bool m_readHeld = false;

    std::deque<std::vector<char>> m_received;
    // Bodies already delivered, kept for reuse so that steady traffic allocates nothing.
    std::vector<std::vector<char>> m_spare;
    std::deque<SendBlock> m_sendQueue;
    uint64_t m_queued_bytes = 0;
    // The frame being sent, reused from message to message.
    std::vector<char> m_frame;
};
