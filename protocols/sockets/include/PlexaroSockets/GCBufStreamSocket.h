#pragma once

// GCBufStreamSocket: a GCSocket with a receive buffer and a send queue, so that a caller can
// hand over any amount of data at any time; the queue drains whenever the socket can take more.
// Each read event makes one read of at most 2048 bytes and passes what arrived to OnData.
// Same thread rules as GCSocket.

#include <cstdint>

#include "PlexaroSockets/GCSocket.h"
#include "PlexaroSockets/SocketSendQueue.h"

class GCBufStreamSocket : public GCSocket {
public:
    static constexpr uint32_t kReceiveBufferSize_bytes = 2048;

    GCBufStreamSocket() = default;
    // Runs GCBufStreamSocket::Close.
    ~GCBufStreamSocket() override;

    // Takes a copy of the bytes for sending, in order behind anything queued. false, nothing
    // kept, only when the socket is closed or failed. While connecting the whole block waits
    // for the connection.
    bool Send(const void* data, uint32_t length);
    void ClearSendQueue() { m_sendQueue.Clear(); }
    // Bytes accepted by Send and not yet sent.
    uint64_t GetQueuedBytes() const { return m_sendQueue.GetQueuedBytes(); }
    // ClearSendQueue, then GCSocket::Close.
    void Close();

protected:
    // Bytes received; `data` points into the receive buffer and is valid only during the call.
    virtual void OnData(const unsigned char* data, uint32_t length) {}

    void OnReceive() override;
    void OnSend() override;

private:
    unsigned char m_receiveBuffer[kReceiveBufferSize_bytes];
    CSocketSendQueue m_sendQueue;
};
