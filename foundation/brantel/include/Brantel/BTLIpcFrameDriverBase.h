#pragma once

// What the plain and the enciphered message drivers share: the fixed 12-byte frame header
// (the 32-bit word 1, the body length, the message id, all little-endian; a reader ignores the
// first word), the queues, reading the channel into the read queue, flushing, the pull loop,
// and the handling of a peer that sends what it should not. Not used on its own: the drivers
// derive from it and supply how a frame is handed to their sink.
//
// Threads: no locks; every call, writes included, comes on the thread that drives the channel's
// events. Bad input never ends the process: a body length above c_nIpcMaxBodyBytes, or a frame
// whose handling throws in the sink, is logged as an error, the channel is closed, reading
// stops, and the sink is told the link closed. Body bytes the sink leaves unread are skipped.
//
// Writes in eWriteImmediate made while a write batch is open (inside the event manager's
// callbacks) are held and go out together when the batch ends; a driver destroyed meanwhile
// sends what it held first.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcDriverTypes.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcReadQueue.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLIpcWriteQueue.h"

namespace btl {

// Read states of the plain and enciphered drivers.
enum BTLIpcMsgReadState {
    eReadHeader = 0,
    eReadBody = 1,
};
using BTLIpcTEAMsgReadState = BTLIpcMsgReadState;

class BTLIpcFrameDriverBase : public IBTLIpcIOSink,
                              public IBTLReadQueueSink<BTLIpcMsgReadState>,
                              public IBTLIpcBatchedWriter {
public:
    virtual ~BTLIpcFrameDriverBase();
    BTLIpcFrameDriverBase(const BTLIpcFrameDriverBase&) = delete;
    BTLIpcFrameDriverBase& operator=(const BTLIpcFrameDriverBase&) = delete;

    IBTLIpcIO* GetIpcIO() { return m_pIpcIO; }
    size_t GetWriteChunkCount() const { return m_writeQueue.GetChunkCount(); }

protected:
    static constexpr size_t c_nHeaderBytes = 12;

    // Makes itself the channel's sink. `readLimit`: bytes one read callback takes in before it
    // leaves the rest to the next (ipc::c_nReadUnlimited for none).
    BTLIpcFrameDriverBase(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, size_t readLimit);

    // A whole frame body is queued: hand it to the sink (which reads it through the queue).
    virtual void OnFrame(uint32_t msgId, uint32_t bodyLength) = 0;
    // Tell the sink the link is gone (once).
    virtual void OnLinkClosed() = 0;
    // Pull mode: ask the sink for its next message.
    virtual void OnPull() = 0;

    void OnIpcIORead() override;
    void OnIpcIOWrite() override;
    void OnIpcIOClose() override;
    void OnBoundary(BTLIpcMsgReadState state) override;

    // Queues a frame header; the caller queues exactly `bodyLength` body bytes after it.
    void QueueHeader(uint32_t bodyLength, uint32_t msgId);
    // After a frame is queued: flushes in eWriteImmediate (at the end of an open batch).
    void FrameQueued();
    bool Flush();
    void RunPullLoop();
    void ReportClosed();
    void FlushBatchedWrites() override;
    const IBTLIpcIO* GetBatchedIO() const override { return m_pIpcIO; }

    using ReadQueue = BTLReadQueue<c_nIpcQueueBlockBytes, BTLIpcMsgReadState>;
    using WriteQueue = BTLWriteQueue<c_nIpcQueueBlockBytes>;

    ReadQueue m_readQueue;
    WriteQueue m_writeQueue;
    IBTLIpcIO* m_pIpcIO;
    BTLIpcMsgWriteMode m_eWriteMode;
    // The header of the frame being read: first word, body length, message id.
    uint32_t m_nHeader[3] = {0, 0, 0};
    // Body bytes of the frame being delivered that the sink has not taken yet.
    size_t m_nBodyLeft = 0;

private:
    void ReadFromChannel(size_t limit);
    void DropLink(const char* text);

    size_t m_nReadLimit;
    bool m_bReadStopped = false;
    bool m_bCloseReported = false;
};

}  // namespace btl
