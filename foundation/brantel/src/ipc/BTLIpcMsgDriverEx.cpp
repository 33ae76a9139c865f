#include "Brantel/BTLIpcMsgDriverEx.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "Brantel/BTLBinaryStreamT.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcQueueStreams.h"
#include "Brantel/BTLLogging.h"
#include "ipc/DriverSupport.h"
#include "ipc/MessageFraming.h"

namespace btl {

namespace {

constexpr uint8_t c_bControlFrame = 255;
constexpr size_t c_nControlBytes = 8;
constexpr size_t c_nMinPackedHeader = 2;
constexpr size_t c_nMaxPackedHeader = 10;
constexpr size_t c_nFixedHeader = 8;

const char c_szBadSignature[] = "Received invalid message signature from peer, disconnecting";
const char c_szBadHeader[] = "Received malformed message header from peer, disconnecting";

std::atomic<size_t> s_nWriteQueueLimit{BTLIpcMsgDriverEx::c_nDefaultWriteQueueLimit};

}  // namespace

BTLIpcMsgDriverEx::BTLIpcMsgDriverEx(IBTLIpcIO* io, BTLIpcMsgWriteMode mode,
                                     IBTLIpcMsgDriverExSink* sink, size_t freeBlockLimit)
    : BTLIpcMsgDriverEx(io, mode, sink, freeBlockLimit, EHeaderStyle::ePacked) {}

BTLIpcMsgDriverEx::BTLIpcMsgDriverEx(IBTLIpcIO* io, BTLIpcMsgWriteMode mode,
                                     IBTLIpcMsgDriverExSink* sink, size_t freeBlockLimit,
                                     EHeaderStyle style)
    : m_pSink(sink),
      m_readQueue(this, freeBlockLimit),
      m_writeQueue(freeBlockLimit),
      m_pIpcIO(io),
      m_eWriteMode(mode),
      m_nFreeBlockLimit(freeBlockLimit),
      m_eHeaderStyle(style) {
    m_readQueue.SetBoundary(c_nSignatureLength, eExReadSignature);
    m_pIpcIO->SetSink(this);
}

BTLIpcMsgDriverEx::~BTLIpcMsgDriverEx() {
    // Writes held for the end of the batch go out before the driver does (the channel is
    // still open then: a close flushes its held writers first); the sink hears nothing more.
    size_t written = 0;
    if (BTLIpcWriteBatch::Release(this))
        ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [] {});
}

// ---- writing -------------------------------------------------------------------------------

void BTLIpcMsgDriverEx::SetWriteQueueLimit(size_t bytes) {
    s_nWriteQueueLimit.store(bytes, std::memory_order_relaxed);
}

size_t BTLIpcMsgDriverEx::GetWriteQueueLimit() {
    return s_nWriteQueueLimit.load(std::memory_order_relaxed);
}

bool BTLIpcMsgDriverEx::WriteMsg(const IBTLIpcMsg& message) {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    // A link dropped for a full queue takes nothing more: its bytes would never go out.
    if (m_bDroppedForQueue) return true;

    // Measured before anything is queued, so a refused or throwing message leaves no trace.
    const size_t bodyLength = ipc::MeasureBody(message);
    const uint32_t msgId = message.GetMsgId();

    if (m_bSignaturePending) {
        m_bSignaturePending = false;
        m_writeQueue.Write(c_szSignature, c_nSignatureLength);
    }
    const size_t frameStart = m_writeQueue.GetSize();

    unsigned char header[1 + c_nMaxPackedHeader];
    size_t headerBytes;
    if (m_eHeaderStyle == EHeaderStyle::ePacked) {
        unsigned char* out = header + 1;
        size_t packed = PackHeaderValue(static_cast<uint32_t>(bodyLength), out);
        packed += PackHeaderValue(msgId, out);
        header[0] = static_cast<unsigned char>(packed);
        headerBytes = packed + 1;
    } else {
        ipc::PutLE32(header, static_cast<uint32_t>(bodyLength));
        ipc::PutLE32(header + 4, msgId);
        headerBytes = c_nFixedHeader;
    }
    m_writeQueue.Write(header, headerBytes);

    ipc::StreamBody(message, m_writeQueue, frameStart, bodyLength);
    ++m_nMsgsWritten;

    if (DropIfOverLimit()) return true;
    if (m_bInPull) return true;
    // A channel that refused bytes calls OnIpcIOWrite once it has room: until then a write
    // only queues, rather than ask the full channel again for every message.
    if (m_bChannelFull) return true;
    if (BTLIpcWriteBatch::MayHold(this) &&
        m_writeQueue.GetSize() < BTLIpcWriteBatch::c_nHoldLimitBytes) {
        BTLIpcWriteBatch::Hold(this);
    } else {
        RunPullAfterWrite();
    }
    return true;
}

bool BTLIpcMsgDriverEx::DropIfOverLimit() {
    const size_t limit = s_nWriteQueueLimit.load(std::memory_order_relaxed);
    if (limit == 0 || m_writeQueue.GetSize() <= limit) return false;
    // Give the channel one chance to take what it has room for before judging the peer.
    size_t written = 0;
    if (!m_bIpcIOClosed.load(std::memory_order_relaxed)) FlushWriteQueue(written);
    const size_t queued = m_writeQueue.GetSize();
    if (queued <= limit) return false;
    m_bDroppedForQueue = true;
    LogErr(
        "Write queue to peer holds %zu bytes, above the limit of %zu bytes: the peer is not "
        "reading, disconnecting",
        queued, limit);
    m_writeQueue.TruncateTo(0);
    BTLIpcWriteBatch::Release(this);
    m_pIpcIO->Close();
    ReportClosed();
    return true;
}

void BTLIpcMsgDriverEx::FlushBatchedWrites() {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    if (m_bInPull) return;  // the pull loop in progress flushes what it queued
    RunPullAfterWrite();
}

void BTLIpcMsgDriverEx::RunPullAfterWrite() {
    size_t written = 0;
    if (FlushWriteQueue(written) && m_eWriteMode == eWritePull) WriteMsg();
}

void BTLIpcMsgDriverEx::WriteMsg() {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    if (m_bInPull || !m_writeQueue.IsEmpty() || !m_pIpcIO->IsOpen()) return;
    ipc::FlagScope pulling(m_bInPull);
    ipc::RunPullLoop(
        m_writeQueue, m_pIpcIO, [this] { m_pSink->OnIpcDriverWriteMsg(this); },
        [this] {
            size_t written = 0;
            return FlushWriteQueue(written);
        });
}

bool BTLIpcMsgDriverEx::WriteMsgNoLockWait(const IBTLIpcMsg& message, bool& written) {
    std::unique_lock<std::recursive_mutex> lock(m_writeLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        written = false;
        return true;
    }
    written = true;
    return WriteMsg(message);
}

bool BTLIpcMsgDriverEx::FlushWriteQueue(size_t& written) {
    const bool all =
        ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [this] { ReportClosed(); });
    m_bChannelFull = !all && !m_bIpcIOClosed.load(std::memory_order_relaxed);
    return all;
}

void BTLIpcMsgDriverEx::OnIpcIOWrite() {
    ServedOnThisThread();
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    m_bChannelFull = false;
    size_t written = 0;
    if (m_eWriteMode == eWritePull) {
        if (m_bInPull) return;
        ipc::FlagScope pulling(m_bInPull);
        ipc::PullWhenWritable(
            m_writeQueue, [this] { m_pSink->OnIpcDriverWriteMsg(this); },
            [this, &written] { return FlushWriteQueue(written); });
    } else if (m_eWriteMode == eWriteImmediate) {
        FlushWriteQueue(written);
    }
}

void BTLIpcMsgDriverEx::Ping(uint32_t value) {
    WriteCtlMsg(c_bCtlMsgPingReqst, value);
}

void BTLIpcMsgDriverEx::GetPartnerQueueSize() {
    WriteCtlMsg(c_bCtlMsgPqszReqst, 0);
}

void BTLIpcMsgDriverEx::WriteCtlMsg(uint8_t type, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    if (m_bDroppedForQueue) return;
    if (m_eHeaderStyle != EHeaderStyle::ePacked) {
        // A peer with fixed headers cannot tell a control frame from a message frame.
        LogErr("Control message %u refused: the data message driver has no control frames",
               static_cast<unsigned>(type));
        return;
    }
    if (m_bSignaturePending) {
        m_bSignaturePending = false;
        m_writeQueue.Write(c_szSignature, c_nSignatureLength);
    }
    unsigned char frame[1 + c_nControlBytes] = {c_bControlFrame, type, 0, 0, 0};
    ipc::PutLE32(frame + 5, value);
    m_writeQueue.Write(frame, sizeof frame);
    if (DropIfOverLimit()) return;
    if (!m_bInPull) {
        size_t written = 0;
        FlushWriteQueue(written);
    }
}

// ---- reading -------------------------------------------------------------------------------

void BTLIpcMsgDriverEx::OnIpcIORead() {
    ServedOnThisThread();
    std::lock_guard<std::recursive_mutex> lock(m_readLock);
    ReadFromChannel(ipc::c_nReadCallbackLimit);
}

void BTLIpcMsgDriverEx::OnIpcIOClose() {
    ServedOnThisThread();
    std::lock_guard<std::recursive_mutex> lock(m_readLock);
    if (m_bReadStopped) return;  // dropped for bad input: the sink has been told already
    // Whatever the peer sent before it closed is delivered before the close.
    ReadFromChannel(ipc::c_nReadUnlimited);
    ReportClosed();
}

void BTLIpcMsgDriverEx::ReadFromChannel(size_t limit) {
    if (m_bReadStopped) return;
    if (ipc::ReadIntoQueue(m_pIpcIO, limit, m_readQueue, m_bReadStopped)) ReportClosed();
}

void BTLIpcMsgDriverEx::ReportClosed() {
    // The channel may report its end several times (a read, a write, OnIpcIOClose); the owner
    // is told once.
    if (m_bIpcIOClosed.exchange(true, std::memory_order_acq_rel)) return;
    m_pSink->OnIpcDriverClose(this);
}

void BTLIpcMsgDriverEx::DropLink(const char* text) {
    LogErr("%s", text);
    m_bReadStopped = true;
    m_pIpcIO->Close();
    ReportClosed();
}

void BTLIpcMsgDriverEx::OnBoundary(BTLIpcMsgExReadState state) {
    switch (state) {
        case eExReadSignature:
            CheckSignature();
            if (!m_bReadStopped) m_readQueue.SetBoundary(1, eExReadHeaderLength);
            break;
        case eExReadHeaderLength: {
            uint8_t headerLength = 0;
            m_readQueue.Read(&headerLength, 1);
            m_nHeaderLength = headerLength;
            if (headerLength == c_bControlFrame) {
                m_readQueue.SetBoundary(c_nControlBytes, eExReadControl);
            } else if (headerLength < c_nMinPackedHeader || headerLength > c_nMaxPackedHeader) {
                DropLink(c_szBadHeader);
            } else {
                m_readQueue.SetBoundary(headerLength, eExReadHeader);
            }
            break;
        }
        case eExReadHeader: {
            unsigned char header[c_nMaxPackedHeader];
            m_readQueue.Read(header, m_nHeaderLength);
            const unsigned char* in = header;
            const unsigned char* end = header + m_nHeaderLength;
            uint32_t bodyLength = 0;
            uint32_t msgId = 0;
            // The two values must fill the header exactly: anything else is not our framing.
            if (!UnpackHeaderValue(in, end, bodyLength) || !UnpackHeaderValue(in, end, msgId) ||
                in != end) {
                DropLink(c_szBadHeader);
                break;
            }
            ExpectBody(bodyLength, msgId);
            break;
        }
        case eExReadBody:
            DeliverBody();
            if (!m_bReadStopped) m_readQueue.SetBoundary(1, eExReadHeaderLength);
            break;
        case eExReadControl: {
            unsigned char control[c_nControlBytes];
            m_readQueue.Read(control, sizeof control);
            m_readQueue.SetBoundary(1, eExReadHeaderLength);
            OnCtlMsg(control[0], ipc::GetLE32(control + 4));
            break;
        }
    }
}

void BTLIpcMsgDriverEx::CheckSignature() {
    char signature[c_nSignatureLength];
    m_readQueue.Read(signature, sizeof signature);
    if (std::memcmp(signature, c_szSignature, c_nSignatureLength) != 0) {
        DropLink(c_szBadSignature);
    }
}

void BTLIpcMsgDriverEx::ExpectBody(uint32_t bodyLength, uint32_t msgId) {
    if (bodyLength > c_nIpcMaxBodyBytes) {
        DropLink(ipc::OversizeBodyText(msgId, bodyLength).c_str());
        return;
    }
    m_nBodyLength = bodyLength;
    m_nMsgId = msgId;
    m_readQueue.SetBoundary(bodyLength, eExReadBody);
}

void BTLIpcMsgDriverEx::DeliverBody() {
    m_nBodyLeft = m_nBodyLength;
    try {
        m_pSink->OnIpcDriverReadMsg(this, m_nMsgId, m_nBodyLength);
    } catch (const std::exception& e) {
        m_readQueue.Skip(m_nBodyLeft);
        m_nBodyLeft = 0;
        const std::string text = ipc::DecodeFailureText(m_nMsgId, m_nBodyLength, e.what());
        DropLink(text.c_str());
        return;
    }
    // A sink that did not know the id, or read only part of the body, leaves the rest: skip it
    // so the next frame is read from its first byte.
    m_readQueue.Skip(m_nBodyLeft);
    m_nBodyLeft = 0;
}

bool BTLIpcMsgDriverEx::ReadMsg(IBTLIpcMsg* message) {
    std::lock_guard<std::recursive_mutex> lock(m_readLock);
    TBTLBinaryInStream<BinReader<ReadQueue>> in(&m_readQueue, &m_nBodyLeft);
    message->Stream(in);
    ++m_nMsgsRead;
    return true;
}

void BTLIpcMsgDriverEx::OnCtlMsg(uint8_t type, uint32_t value) {
    switch (type) {
        case c_bCtlMsgPingReqst:
            WriteCtlMsg(c_bCtlMsgPingReply, value);
            break;
        case c_bCtlMsgPingReply:
            m_pSink->OnIpcDriverPingReply(this, value);
            break;
        case c_bCtlMsgPqszReqst:
            WriteCtlMsg(c_bCtlMsgPqszReply, static_cast<uint32_t>(m_readQueue.GetSize()));
            break;
        case c_bCtlMsgPqszReply:
            m_pSink->OnIpcDriverPartnerQueueSize(this, value);
            break;
        default:
            break;  // unknown control types are ignored
    }
}

// ---- packed header values ------------------------------------------------------------------

size_t BTLIpcMsgDriverEx::PackHeaderValue(uint32_t value, unsigned char*& out) {
    size_t bytes = 1;
    if (value >= 0x10000000u) {
        bytes = 5;
    } else if (value >= 0x200000u) {
        bytes = 4;
    } else if (value >= 0x4000u) {
        bytes = 3;
    } else if (value >= 0x80u) {
        bytes = 2;
    }
    for (size_t i = bytes; i-- > 0;) {
        unsigned char group = static_cast<unsigned char>((value >> (7 * i)) & 0x7F);
        if (i == 0) group |= 0x80;
        *out++ = group;
    }
    return bytes;
}

bool BTLIpcMsgDriverEx::UnpackHeaderValue(const unsigned char*& in, const unsigned char* end,
                                          uint32_t& value) {
    uint64_t result = 0;
    for (size_t bytes = 0; bytes < 5 && in != end; ++bytes) {
        const unsigned char byte = *in++;
        result = (result << 7) | (byte & 0x7F);
        if (result > UINT32_MAX) return false;
        if (byte & 0x80) {
            value = static_cast<uint32_t>(result);
            return true;
        }
    }
    return false;
}

// ---- metrics -------------------------------------------------------------------------------

size_t BTLIpcMsgDriverEx::GetWriteChunkCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    return m_writeQueue.GetChunkCount();
}

void BTLIpcMsgDriverEx::GetMetrics(BTLIpcMsgDriverExMetrics& metrics) {
    metrics.nMaxFreeChunks = m_nFreeBlockLimit;
    {
        std::lock_guard<std::recursive_mutex> lock(m_readLock);
        metrics.nMsgsRead = m_nMsgsRead;
        m_nMsgsRead = 0;
        metrics.nReadQueueSize = m_readQueue.GetSize();
        metrics.nReadQueueChunksInUse = m_readQueue.GetChunkCount();
        metrics.nReadQueueMaxChunksUsed = m_readQueue.GetMaxChunksUsed();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_writeLock);
        metrics.nMsgsWritten = m_nMsgsWritten;
        m_nMsgsWritten = 0;
        metrics.nWriteQueueSize = m_writeQueue.GetSize();
        metrics.nWriteQueueChunksInUse = m_writeQueue.GetChunkCount();
        metrics.nWriteQueueMaxChunksUsed = m_writeQueue.GetMaxChunksUsed();
    }
}

uint32_t BTLIpcMsgDriverEx::GetWriteQueueAge() {
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    return m_writeQueue.GetAge();
}

uint32_t BTLIpcMsgDriverEx::GetReadQueueAge() {
    std::lock_guard<std::recursive_mutex> lock(m_readLock);
    return m_readQueue.GetAge();
}

}  // namespace btl
