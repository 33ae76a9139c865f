#pragma once

// CTcpoSocket: a GCSocket that carries STX-framed messages, the framing of the TCPO and TC2I
// protocols. A frame is STX (0x02), a 4-byte big-endian length L that counts the whole frame
// from STX to ETX, the content, and ETX (0x03).
//
// Reading: each read event takes at most 2048 bytes and feeds them to the frame reader. A
// complete frame is queued and message 0x43A posted; each 0x43A delivers one queued frame to
// OnMessage (starting at its STX, length L), so frames arrive in order, each in its own turn of
// the loop and never inside the read. A first byte other than STX, a last byte other than ETX,
// or a length below 6 or above the maximum frame length closes the connection (Reset, with an
// error line); nothing is allocated for a refused length.
//
// Sending: Send copies the bytes; with nothing queued they go at once and only the unsent rest
// is queued, else they wait behind the queue. A send on a closed socket fails and drops them.
//
// Same thread rules as GCSocket. OnMessage may send, Reset or close; it must not delete the
// object (owners defer deletion).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "PlexaroSockets/GCSocket.h"
#include "PlexaroSockets/SocketSendQueue.h"

class CTcpoSocket : public GCSocket {
public:
    static constexpr unsigned char STX = 0x02;
    static constexpr unsigned char ETX = 0x03;
    static constexpr uint32_t kReceiveBufferSize_bytes = 2048;
    // STX, the length and ETX.
    static constexpr uint32_t kMinFrameLength_bytes = 6;
    static constexpr uint32_t kDefaultMaxFrameLength_bytes = 1024 * 1024;

    CTcpoSocket() = default;
    // Runs Reset.
    ~CTcpoSocket() override;

    // Queues a copy of the bytes for sending. false when the socket is closed or failed.
    bool Send(const void* data, uint32_t length);
    // Drops both queues and any partly received frame, closes the socket without notification
    // and starts the reader afresh.
    void Reset();

    // The largest frame accepted (default 1 MiB); a longer one closes the connection before
    // anything is allocated for it.
    void SetMaxFrameLength(uint32_t maxFrameLength_bytes) {
        m_maxFrame_bytes = maxFrameLength_bytes;
    }
    uint32_t GetMaxFrameLength() const { return m_maxFrame_bytes; }

    // The peer's IPv4 address in dotted form, or "UNKNOWN" when it cannot be read; read from
    // the connected socket when first asked for and kept for the life of the object.
    const std::string& PeerAddress();

    // Bytes accepted by Send and not yet sent; frames received and not yet delivered.
    uint64_t GetQueuedSendBytes() const { return m_sendQueue.GetQueuedBytes(); }
    size_t GetReceivedFrameCount() const { return m_received.size(); }

protected:
    // One complete frame: `frame` starts at its STX, `length` is L. Valid only during the call.
    virtual void OnMessage(const unsigned char* frame, uint32_t length) = 0;

    void OnReceive() override;
    void OnSend() override;
    intptr_t OnPostedMessage(uintptr_t wParam, intptr_t lParam) override;

private:
    enum Phase { eWaitStx = 0, eLength = 1, eRest = 2 };

    struct Frame {
        uint32_t length;
        std::unique_ptr<unsigned char[]> bytes;
    };

    // Feeds one byte to the reader; false when the connection was reset.
    bool Feed(unsigned char byte);
    void RefuseFrame(const std::string& reason);

    unsigned char m_receiveBuffer[kReceiveBufferSize_bytes];
    Phase m_phase = eWaitStx;
    unsigned char m_lengthBytes[4] = {};
    uint32_t m_nLengthBytes = 0;
    uint32_t m_position = 0;
    uint32_t m_frameLength = 0;
    Frame m_frame{0, nullptr};
    std::deque<Frame> m_received;
    CSocketSendQueue m_sendQueue;
    uint32_t m_maxFrame_bytes = kDefaultMaxFrameLength_bytes;
    std::string m_peerAddress;
};
