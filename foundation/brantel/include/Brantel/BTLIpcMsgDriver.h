#pragma once

// The plain message driver, the older framed driver: fixed 12-byte headers, no signature, no
// control frames, no locks (see BTLIpcFrameDriverBase). Each direction: frames of the 32-bit
// word 1, the body length and the message id, all little-endian, then the body (the message's
// binary stream encoding). A message with id 7 and an empty body goes out as
// 01 00 00 00 00 00 00 00 07 00 00 00.
//
// Threads: every call, writes included, comes on the thread that drives the channel's events.
// The driver owns neither its channel nor its sink.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcFrameDriverBase.h"
#include "Brantel/BTLPersist.h"

namespace btl {

class BTLIpcMsgDriver;

class IBTLIpcMsgDriverSink {
public:
    // A whole frame is queued; the sink calls driver->ReadMsg(&message) to read it. Body bytes
    // left unread are skipped; an exception thrown here drops the link.
    virtual void OnIpcDriverReadMsg(BTLIpcMsgDriver* driver, uint32_t msgId,
                                    uint32_t bodyLength) = 0;
    // Pull mode: the write queue has drained; the sink may WriteMsg its next message.
    virtual void OnIpcDriverWriteMsg(BTLIpcMsgDriver* driver) {}
    // The channel closed or failed, or the link was dropped for bad input. Comes once.
    virtual void OnIpcDriverClose(BTLIpcMsgDriver* driver) = 0;

protected:
    ~IBTLIpcMsgDriverSink() = default;
};

class BTLIpcMsgDriver : public BTLIpcFrameDriverBase {
public:
    // The read queue awaits a 12-byte header; makes itself the channel's sink.
    BTLIpcMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcMsgDriverSink* sink);
    ~BTLIpcMsgDriver() override;

    // Frames and queues the message; flushes only in eWriteImmediate (in eWritePull the bytes
    // wait for the channel's OnIpcIOWrite or a pull loop). True. A body above
    // c_nIpcMaxBodyBytes (btl::BTLIPCException), or a message that throws or writes differently
    // on its second pass, throws with nothing queued.
    bool WriteMsg(const IBTLIpcMsg& message);
    // The pull loop: when the channel is open, flushes what is queued and then, for as long as
    // everything goes out, asks OnIpcDriverWriteMsg for more.
    void WriteMsg();
    // Streams the frame now being delivered into `message`, bounded by its body: reading more
    // throws btl::BTLBufferUnderrunException. True.
    bool ReadMsg(IBTLIpcMsg* message);

protected:
    void OnFrame(uint32_t msgId, uint32_t bodyLength) override;
    void OnLinkClosed() override;
    void OnPull() override;

private:
    IBTLIpcMsgDriverSink* m_pSink;
};

}  // namespace btl
