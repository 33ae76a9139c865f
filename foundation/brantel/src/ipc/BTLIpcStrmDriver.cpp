#include "Brantel/BTLIpcStrmDriver.h"

#include "ipc/DriverSupport.h"

namespace btl {

BTLIpcStrmDriver::BTLIpcStrmDriver(IBTLIpcIO* io, BTLIpcStrmWriteMode mode,
                                   IBTLIpcStrmDriverSink* sink)
    : m_pSink(sink), m_pIpcIO(io), m_eWriteMode(mode) {
    m_pIpcIO->SetSink(this);
}

BTLIpcStrmDriver::~BTLIpcStrmDriver() {
    // Writes held for the end of the batch go out before the driver does (the channel is
    // still open then: a close flushes its held writers first); the sink hears nothing more.
    size_t written = 0;
    if (BTLIpcWriteBatch::Release(this))
        ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [] {});
}

bool BTLIpcStrmDriver::WriteStrm(const void* data, size_t count) {
    m_writeQueue.Write(data, count);
    if (m_eWriteMode != BTLIpcStrmWriteMode::eWriteImmediate) return true;
    if (BTLIpcWriteBatch::MayHold(this) &&
        m_writeQueue.GetSize() < BTLIpcWriteBatch::c_nHoldLimitBytes) {
        BTLIpcWriteBatch::Hold(this);
    } else {
        Flush();
    }
    return true;
}

void BTLIpcStrmDriver::FlushBatchedWrites() {
    Flush();
}

void BTLIpcStrmDriver::WriteStrm() {
    // In pull mode a write outside the loop only queues; the loop sends such bytes first
    // rather than waiting for a room notice that only comes after a blocked write.
    if (!m_pIpcIO->IsOpen()) return;
    ipc::PullWhenWritable(
        m_writeQueue, [this] { m_pSink->OnIpcDriverWriteStrm(this); }, [this] { return Flush(); });
}

bool BTLIpcStrmDriver::Flush() {
    size_t written = 0;
    return ipc::FlushQueue(m_writeQueue, m_pIpcIO, written, [this] { ReportClosed(); });
}

void BTLIpcStrmDriver::OnIpcIOWrite() {
    ServedOnThisThread();
    if (m_eWriteMode == BTLIpcStrmWriteMode::eWritePull) {
        ipc::PullWhenWritable(
            m_writeQueue, [this] { m_pSink->OnIpcDriverWriteStrm(this); },
            [this] { return Flush(); });
    } else {
        Flush();
    }
}

void BTLIpcStrmDriver::OnIpcIORead() {
    ServedOnThisThread();
    const ipc::ReadOutcome outcome = ipc::ReadChannel<ipc::c_nStrmReadPieceBytes>(
        m_pIpcIO, ipc::c_nStrmReadCallbackLimit,
        [this](const unsigned char* data, size_t count) {
            m_pSink->OnIpcDriverReadStrm(this, data, count);
        },
        [] { return false; });
    if (outcome == ipc::ReadOutcome::eClosed) ReportClosed();
}

void BTLIpcStrmDriver::OnIpcIOClose() {
    ServedOnThisThread();
    if (m_bCloseReported) return;
    // Bytes that arrived before the close reach the sink first.
    ipc::ReadChannel<ipc::c_nStrmReadPieceBytes>(
        m_pIpcIO, ipc::c_nReadUnlimited,
        [this](const unsigned char* data, size_t count) {
            m_pSink->OnIpcDriverReadStrm(this, data, count);
        },
        [] { return false; });
    ReportClosed();
}

void BTLIpcStrmDriver::ReportClosed() {
    // A channel may report its end from a read, a write and OnIpcIOClose; the sink hears once.
    if (m_bCloseReported) return;
    m_bCloseReported = true;
    m_pSink->OnIpcDriverClose(this);
}

}  // namespace btl
