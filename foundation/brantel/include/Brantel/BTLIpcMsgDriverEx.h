#pragma once

// The framed message driver: turns one open byte channel (IBTLIpcIO) into a two-way stream of
// typed messages. Every link between the system's processes runs through one driver at each
// end; the protocol codec owns the driver, hands it every outgoing message and gets a callback
// for every incoming one.
//
// Wire format, each direction independent of the other:
//  1. The 29 ASCII bytes "BTLIpcMsgDriverEx Version 1.0" (no terminator), once, immediately
//     before the first frame this side sends. A side that never writes never sends it.
//  2. Frames, back to back, told apart by their first byte H:
//     - message frame: H (2..10, the header length), then H header bytes holding two packed
//       values, the body length and then the message id, then the body (the message's binary
//       stream encoding);
//     - control frame: H = 255, then 8 bytes: the control type, three zero bytes, a 32-bit
//       little-endian value.
//  Packed value: 7-bit groups, most significant first, one per byte; the last byte has its top
//  bit set, the others clear. 5 is 85; 300 is 02 AC; 65537 is 04 00 81. A message with id
//  65537 and a 5-byte body goes out as 04 85 04 00 81 and the 5 body bytes.
//
// Threads and locks: the channel's callbacks come on the event-manager thread that watches the
// channel; WriteMsg, WriteMsgNoLockWait, Ping, GetPartnerQueueSize, GetMetrics and the ages may
// be called from any thread. The read lock is held through OnIpcIORead (and so through every
// sink call made from reading) and ReadMsg; the write lock through every write, OnIpcIOWrite
// (and so OnIpcDriverWriteMsg) and the write half of the metrics. Both are recursive. Lock
// order: read before write; no path takes the read lock while holding the write lock.
//
// Bad input from the peer never ends the process: a wrong signature, a malformed header, a
// body length above c_nIpcMaxBodyBytes, or a message whose decoding throws in the sink's
// OnIpcDriverReadMsg is logged as an error, the channel is closed, reading stops, and the
// sink's OnIpcDriverClose tells the owner the link is gone. Bytes that arrived before the peer
// closed are delivered before OnIpcDriverClose.
//
// The driver owns neither its channel nor its sink; the owner closes and deletes the channel
// after the driver (through deferred deletion when inside a callback).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Brantel/BTLIpcDriverTypes.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcReadQueue.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLIpcWriteQueue.h"
#include "Brantel/BTLPersist.h"

namespace btl {

class BTLIpcMsgDriverEx;

// Read states of the framed driver (the read queue's boundary states).
enum BTLIpcMsgExReadState {
    eExReadSignature = 0,
    eExReadHeaderLength = 1,
    eExReadHeader = 2,
    eExReadBody = 3,
    eExReadControl = 4,
};

// Per-direction counters for the servers' metrics; sizes in bytes, chunks are the queues'
// 4096-byte blocks.
struct BTLIpcMsgDriverExMetrics {
    uint64_t nMsgsRead;
    uint64_t nMsgsWritten;
    uint64_t nMaxFreeChunks;
    uint64_t nReadQueueSize;
    uint64_t nReadQueueChunksInUse;
    uint64_t nReadQueueMaxChunksUsed;
    uint64_t nWriteQueueSize;
    uint64_t nWriteQueueChunksInUse;
    uint64_t nWriteQueueMaxChunksUsed;
};

// Implemented by every codec. Calls come with the driver's read lock held (reading) or its
// write lock held (OnIpcDriverWriteMsg, and OnIpcDriverClose after a failed write).
class IBTLIpcMsgDriverExSink {
public:
    // A whole message frame is queued; the sink calls driver->ReadMsg(&message) to read it.
    // Body bytes it leaves unread are skipped. An exception thrown here (a message that cannot
    // be decoded) drops the link.
    virtual void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* driver, uint32_t msgId,
                                    uint32_t bodyLength) = 0;
    // Pull mode: the write queue has drained; the sink may WriteMsg its next message.
    virtual void OnIpcDriverWriteMsg(BTLIpcMsgDriverEx* driver) {}
    // The channel closed or failed, or the link was dropped for bad input. Comes once. After a
    // failed write it comes with the write lock held: it must not take the read lock then
    // (ReadMsg, GetMetrics, GetReadQueueAge), which would break the lock order.
    virtual void OnIpcDriverClose(BTLIpcMsgDriverEx* driver) = 0;
    // The peer answered Ping(value).
    virtual void OnIpcDriverPingReply(BTLIpcMsgDriverEx* driver, uint32_t value) {}
    // The peer answered GetPartnerQueueSize with the bytes then unread in its read queue.
    virtual void OnIpcDriverPartnerQueueSize(BTLIpcMsgDriverEx* driver, uint32_t bytes) {}
    virtual ~IBTLIpcMsgDriverExSink() = default;
};

class BTLIpcMsgDriverEx : public IBTLIpcIOSink,
                          public IBTLReadQueueExSink<BTLIpcMsgExReadState>,
                          public IBTLIpcBatchedWriter {
public:
    // Control frame types.
    static constexpr uint8_t c_bCtlMsgPingReqst = 1;
    static constexpr uint8_t c_bCtlMsgPingReply = 2;
    static constexpr uint8_t c_bCtlMsgPqszReqst = 3;
    static constexpr uint8_t c_bCtlMsgPqszReply = 4;

    // The signature each side sends before its first frame.
    static constexpr const char* c_szSignature = "BTLIpcMsgDriverEx Version 1.0";
    static constexpr size_t c_nSignatureLength = 29;

    // Makes itself the channel's sink. `freeBlockLimit` bounds each queue's spare blocks
    // (16 for most links, 64 for the audit links). Owns neither `io` nor `sink`.
    BTLIpcMsgDriverEx(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcMsgDriverExSink* sink,
                      size_t freeBlockLimit);
    // Frees the queues; leaves the channel alone (neither closed nor detached).
    virtual ~BTLIpcMsgDriverEx();
    BTLIpcMsgDriverEx(const BTLIpcMsgDriverEx&) = delete;
    BTLIpcMsgDriverEx& operator=(const BTLIpcMsgDriverEx&) = delete;

    // Frames and queues the message (the signature first when this side has sent nothing yet)
    // and flushes; in pull mode a complete flush asks the sink for more. Inside
    // OnIpcDriverWriteMsg it only queues. Inside a write batch (BTLIpcWriteBatch: any callback
    // of an event manager or channel) it only queues, up to the batch's byte limit, and
    // flushes once when the batch ends. Always true. The message is streamed twice (measure,
    // then straight into the write queue) and must write the same bytes both times; if its
    // second pass throws or differs, the partial frame is taken back and the exception (or
    // btl::BTLIPCException) passes to the caller. A body above c_nIpcMaxBodyBytes throws
    // btl::BTLIPCException with nothing queued.
    bool WriteMsg(const IBTLIpcMsg& message);
    // The pull loop: when nothing is queued and the channel is open, asks the sink for messages
    // (OnIpcDriverWriteMsg) and flushes them, until the sink has nothing or the channel is full.
    void WriteMsg();
    // As WriteMsg(message) when the write lock is free at once (written = true); otherwise
    // returns true at once with written = false and nothing queued.
    bool WriteMsgNoLockWait(const IBTLIpcMsg& message, bool& written);

    // Streams the body of the frame now being delivered into `message`; called by the sink from
    // OnIpcDriverReadMsg. Reads are bounded by the body: a message that reads more than the body
    // gets btl::BTLBufferUnderrunException (passed to the caller, counter unchanged). Always
    // true otherwise.
    bool ReadMsg(IBTLIpcMsg* message);

    // Asks the peer to echo `value` (OnIpcDriverPingReply).
    void Ping(uint32_t value);
    // Asks the peer how many bytes wait unread in its read queue (OnIpcDriverPartnerQueueSize).
    void GetPartnerQueueSize();

    IBTLIpcIO* GetIpcIO() { return m_pIpcIO; }
    // True once the channel reported a close or failure, or the link was dropped for bad input.
    bool IsIpcIOClosed() const { return m_bIpcIOClosed.load(std::memory_order_acquire); }
    size_t GetWriteChunkCount() const;
    // Fills `metrics` and resets the message counters (the high-water marks are never reset).
    void GetMetrics(BTLIpcMsgDriverExMetrics& metrics);
    // Milliseconds since the oldest queued byte of that queue arrived; 0 when it holds none.
    uint32_t GetWriteQueueAge();
    uint32_t GetReadQueueAge();

    // Bytes a link's write queue may hold that its channel would not take (a peer that stopped
    // reading). A write that leaves more queued than this drops the link: an error line, the
    // channel is closed, the queue is discarded and the sink gets OnIpcDriverClose; writes
    // after that queue nothing. One value for the process (default 64 MiB); 0 for no limit.
    // Any thread may change it.
    static constexpr size_t c_nDefaultWriteQueueLimit = 64u * 1024u * 1024u;
    static void SetWriteQueueLimit(size_t bytes);
    static size_t GetWriteQueueLimit();

    // Writes `value` packed at `out`, advances `out`, returns the byte count (1 to 5).
    static size_t PackHeaderValue(uint32_t value, unsigned char*& out);
    // Decodes one packed value from [in, end), advancing `in`. False, with `in` unspecified,
    // when the value does not end before `end` or does not fit 32 bits.
    static bool UnpackHeaderValue(const unsigned char*& in, const unsigned char* end,
                                  uint32_t& value);

protected:
    enum class EHeaderStyle {
        ePacked,  // H, then the two packed values (this driver)
        eFixed,   // 32-bit body length, 32-bit message id (the data driver); no control frames
    };
    BTLIpcMsgDriverEx(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcMsgDriverExSink* sink,
                      size_t freeBlockLimit, EHeaderStyle style);

    void OnIpcIORead() override;
    void OnIpcIOWrite() override;
    void FlushBatchedWrites() override;
    const IBTLIpcIO* GetBatchedIO() const override { return m_pIpcIO; }
    void OnIpcIOClose() override;
    void OnBoundary(BTLIpcMsgExReadState state) override;

    // Offers the write queue to the channel; adds the bytes taken to `written`. True when the
    // queue is empty afterwards. Called with the write lock held.
    bool FlushWriteQueue(size_t& written);
    void WriteCtlMsg(uint8_t type, uint32_t value);
    void OnCtlMsg(uint8_t type, uint32_t value);

    // Read-side steps shared with the data driver; called with the read lock held.
    void CheckSignature();
    // Accepts a body length from the peer and awaits the body; drops the link above the cap.
    void ExpectBody(uint32_t bodyLength, uint32_t msgId);
    // Hands the queued body to the sink and skips what it left unread.
    void DeliverBody();
    // Logs `text` as an error, closes the channel, stops reading and tells the sink.
    void DropLink(const char* text);

    using ReadQueue = BTLReadQueueEx<c_nIpcQueueBlockBytes, BTLIpcMsgExReadState>;
    using WriteQueue = BTLWriteQueueEx<c_nIpcQueueBlockBytes>;

    IBTLIpcMsgDriverExSink* m_pSink;
    mutable std::recursive_mutex m_readLock;
    mutable std::recursive_mutex m_writeLock;
    ReadQueue m_readQueue;
    WriteQueue m_writeQueue;
    IBTLIpcIO* m_pIpcIO;
    BTLIpcMsgWriteMode m_eWriteMode;
    // The frame being read.
    uint8_t m_nHeaderLength = 0;
    uint32_t m_nBodyLength = 0;
    uint32_t m_nMsgId = 0;
    // Body bytes of the frame being delivered that the sink has not read yet.
    size_t m_nBodyLeft = 0;
    bool m_bSignaturePending = true;
    bool m_bInPull = false;
    // The last flush left bytes the channel would not take; it calls OnIpcIOWrite with room.
    bool m_bChannelFull = false;
    bool m_bReadStopped = false;
    // The link was dropped because its write queue passed the limit.
    bool m_bDroppedForQueue = false;
    std::atomic<bool> m_bIpcIOClosed{false};
    uint64_t m_nMsgsRead = 0;
    uint64_t m_nMsgsWritten = 0;
    size_t m_nFreeBlockLimit;
    EHeaderStyle m_eHeaderStyle;

private:
    // Reads the channel into the read queue (which delivers the complete frames).
    void ReadFromChannel(size_t limit);
    void ReportClosed();
    void RunPullAfterWrite();
    // Drops the link when the write queue is over the limit after a flush; called with the
    // write lock held. True when the link was dropped.
    bool DropIfOverLimit();
};

}  // namespace btl
