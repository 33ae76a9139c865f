#pragma once

// The stream driver: raw bytes over a channel, with no framing, no signature and no locks. It
// hands every piece the channel delivers straight to its sink and queues outgoing bytes until
// the channel takes them. The embedded HTTP server, the reconnecting client socket and the
// statistics agent's XML-RPC client carry their outside protocols over it.
//
// Threads: every call, writes included, comes on the thread that drives the channel's events.
// The driver owns neither its channel nor its sink; the owner closes and deletes the channel.

#include <cstddef>
#include <cstdint>

#include "Brantel/BTLIpcDriverTypes.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLIpcWriteQueue.h"

namespace btl {

class BTLIpcStrmDriver;

// How the stream driver sends what it is given. Scoped, because the message drivers' write
// mode uses the same names.
enum class BTLIpcStrmWriteMode {
    eWriteImmediate = 0,  // every WriteStrm flushes
    eWritePull = 1,       // when the queue has drained, the sink is asked for more
    eWriteDeferred = 2,   // WriteStrm only queues; the queue goes out when the channel reports
                          // room (OnIpcIOWrite) or on Flush
};

class IBTLIpcStrmDriverSink {
public:
    // Bytes arrived. `data` is valid during the call only: the sink copies what it keeps.
    virtual void OnIpcDriverReadStrm(BTLIpcStrmDriver* driver, const unsigned char* data,
                                     size_t count) = 0;
    // The write queue has drained (pull mode); the sink may WriteStrm more.
    virtual void OnIpcDriverWriteStrm(BTLIpcStrmDriver* driver) {}
    // The channel closed or failed. Comes once, after every byte that arrived before it.
    virtual void OnIpcDriverClose(BTLIpcStrmDriver* driver) {}

protected:
    ~IBTLIpcStrmDriverSink() = default;
};

class BTLIpcStrmDriver : public IBTLIpcIOSink, public IBTLIpcBatchedWriter {
public:
    // Makes itself the channel's sink; owns neither `io` nor `sink`.
    BTLIpcStrmDriver(IBTLIpcIO* io, BTLIpcStrmWriteMode mode, IBTLIpcStrmDriverSink* sink);
    // Sends what it held for the end of a write batch, frees the queue; leaves the channel
    // open.
    virtual ~BTLIpcStrmDriver();
    BTLIpcStrmDriver(const BTLIpcStrmDriver&) = delete;
    BTLIpcStrmDriver& operator=(const BTLIpcStrmDriver&) = delete;

    // Queues the bytes; flushes in eWriteImmediate (inside an open write batch: once, when
    // the batch ends). Always true.
    bool WriteStrm(const void* data, size_t count);
    // The pull loop: when the channel is open, flushes what is queued and then, for as long as
    // everything goes out, asks the sink (OnIpcDriverWriteStrm) for more.
    void WriteStrm();
    // Flushes now; true when everything was written.
    bool Flush();

    size_t GetWriteChunkCount() const { return m_writeQueue.GetChunkCount(); }
    IBTLIpcIO* GetIpcIO() { return m_pIpcIO; }

protected:
    void OnIpcIORead() override;
    void OnIpcIOWrite() override;
    void OnIpcIOClose() override;
    void FlushBatchedWrites() override;
    const IBTLIpcIO* GetBatchedIO() const override { return m_pIpcIO; }

private:
    void ReportClosed();

    IBTLIpcStrmDriverSink* m_pSink;
    BTLWriteQueue<c_nIpcQueueBlockBytes> m_writeQueue;
    IBTLIpcIO* m_pIpcIO;
    BTLIpcStrmWriteMode m_eWriteMode;
    bool m_bCloseReported = false;
};

}  // namespace btl
