#include "Brantel/BTLIpcFrameDriverBase.h"

#include <exception>
#include <string>

#include "Brantel/BTLLogging.h"
#include "ipc/DriverSupport.h"
#include "ipc/MessageFraming.h"

namespace btl {

namespace {
constexpr uint32_t c_nFirstWord = 1;
}

BTLIpcFrameDriverBase::BTLIpcFrameDriverBase(IBTLIpcIO* io, BTLIpcMsgWriteMode mode,
                                             size_t readLimit)
    : m_readQueue(this), m_pIpcIO(io), m_eWriteMode(mode), m_nReadLimit(readLimit) {
    m_readQueue.SetBoundary(c_nHeaderBytes, eReadHeader);
    m_pIpcIO->SetSink(this);
}

BTLIpcFrameDriverBase::~BTLIpcFrameDriverBase() {
    // Writes held for the end of the batch go out before the driver does (the channel is
    // still open then: a close flushes its held writers first); the sink hears nothing more.
    size_t written = 0;
    if (BTLIpcWriteBatch::Release(this))
        ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [] {});
}

// ---- writing -------------------------------------------------------------------------------

void BTLIpcFrameDriverBase::QueueHeader(uint32_t bodyLength, uint32_t msgId) {
    unsigned char header[c_nHeaderBytes];
    ipc::PutLE32(header, c_nFirstWord);
    ipc::PutLE32(header + 4, bodyLength);
    ipc::PutLE32(header + 8, msgId);
    m_writeQueue.Write(header, sizeof header);
}

void BTLIpcFrameDriverBase::FrameQueued() {
    if (m_eWriteMode != eWriteImmediate) return;
    if (BTLIpcWriteBatch::MayHold(this) &&
        m_writeQueue.GetSize() < BTLIpcWriteBatch::c_nHoldLimitBytes) {
        BTLIpcWriteBatch::Hold(this);
    } else {
        Flush();
    }
}

void BTLIpcFrameDriverBase::FlushBatchedWrites() {
    Flush();
}

bool BTLIpcFrameDriverBase::Flush() {
    size_t written = 0;
    return ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [this] { ReportClosed(); });
}

void BTLIpcFrameDriverBase::RunPullLoop() {
    // In pull mode a write outside the loop only queues; the loop sends such bytes first
    // rather than waiting for a room notice that only comes after a blocked write.
    if (!m_pIpcIO->IsOpen()) return;
    ipc::PullWhenWritable(
        m_writeQueue, [this] { OnPull(); }, [this] { return Flush(); });
}

void BTLIpcFrameDriverBase::OnIpcIOWrite() {
    ServedOnThisThread();
    if (m_eWriteMode == eWritePull) {
        ipc::PullWhenWritable(
            m_writeQueue, [this] { OnPull(); }, [this] { return Flush(); });
    } else if (m_eWriteMode == eWriteImmediate) {
        Flush();
    }
}

// ---- reading -------------------------------------------------------------------------------

void BTLIpcFrameDriverBase::OnIpcIORead() {
    ServedOnThisThread();
    ReadFromChannel(m_nReadLimit);
}

void BTLIpcFrameDriverBase::OnIpcIOClose() {
    ServedOnThisThread();
    if (m_bReadStopped) return;
    // Frames that arrived before the close are delivered first.
    ReadFromChannel(ipc::c_nReadUnlimited);
    ReportClosed();
}

void BTLIpcFrameDriverBase::ReadFromChannel(size_t limit) {
    if (m_bReadStopped) return;
    if (ipc::ReadIntoQueue(m_pIpcIO, limit, m_readQueue, m_bReadStopped)) ReportClosed();
}

void BTLIpcFrameDriverBase::ReportClosed() {
    // A channel may report its end from a read, a write and OnIpcIOClose; the sink hears once.
    if (m_bCloseReported) return;
    m_bCloseReported = true;
    OnLinkClosed();
}

void BTLIpcFrameDriverBase::DropLink(const char* text) {
    LogErr("%s", text);
    m_bReadStopped = true;
    m_pIpcIO->Close();
    ReportClosed();
}

void BTLIpcFrameDriverBase::OnBoundary(BTLIpcMsgReadState state) {
    if (state == eReadHeader) {
        unsigned char header[c_nHeaderBytes];
        m_readQueue.Read(header, sizeof header);
        m_nHeader[0] = ipc::GetLE32(header);
        m_nHeader[1] = ipc::GetLE32(header + 4);
        m_nHeader[2] = ipc::GetLE32(header + 8);
        if (m_nHeader[1] > c_nIpcMaxBodyBytes) {
            DropLink(ipc::OversizeBodyText(m_nHeader[2], m_nHeader[1]).c_str());
            return;
        }
        m_readQueue.SetBoundary(m_nHeader[1], eReadBody);
        return;
    }

    m_nBodyLeft = m_nHeader[1];
    try {
        OnFrame(m_nHeader[2], m_nHeader[1]);
    } catch (const std::exception& e) {
        m_readQueue.Skip(m_nBodyLeft);
        m_nBodyLeft = 0;
        DropLink(ipc::DecodeFailureText(m_nHeader[2], m_nHeader[1], e.what()).c_str());
        return;
    }
    // What the sink left unread is skipped, so the next header is read from its first byte.
    m_readQueue.Skip(m_nBodyLeft);
    m_nBodyLeft = 0;
    m_readQueue.SetBoundary(c_nHeaderBytes, eReadHeader);
}

}  // namespace btl
