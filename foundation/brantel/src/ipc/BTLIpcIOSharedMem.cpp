#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLNamedObjects.h"
#include "ipc/BTLIpcSharedMemMonitorThread.h"
#include "ipc/SharedMemNames.h"
#include "ipc/SharedMemRing.h"

namespace btl {
namespace {

constexpr uint32_t c_nClaim_ms = 10000;
constexpr uint32_t c_nCloseClaim_ms = 15000;

// The mutex a process holds for its whole life is claimed without time-out. A holder that
// died leaves it abandoned, which the claim reports once (and leaves free): claim again then.
void ClaimForLife(BTLMutex& mutex) {
    for (int attempt = 0;; ++attempt) {
        try {
            mutex.Claim(kInfinite);
            return;
        } catch (const BTLMtxClaimAbandonedException&) {
            if (attempt >= 2) throw;
        }
    }
}

uint32_t LoadPid(uint32_t* slot) {
    return std::atomic_ref<uint32_t>(*slot).load(std::memory_order_relaxed);
}

void StorePid(uint32_t* slot) {
    std::atomic_ref<uint32_t>(*slot).store(static_cast<uint32_t>(getpid()),
                                           std::memory_order_relaxed);
}

}  // namespace

BTLIpcIOSharedMem::BTLIpcIOSharedMem(const std::string& name, bool client)
    : m_strName(name),
      m_bClient(client),
      m_writeRing(std::make_unique<ipc::SharedMemRing>()),
      m_readRing(std::make_unique<ipc::SharedMemRing>()) {
    const std::string own = (client ? ipc::c_szShmClientAlive : ipc::c_szShmServerAlive) + name;
    const std::string peer = (client ? ipc::c_szShmServerAlive : ipc::c_szShmClientAlive) + name;
    m_ownAlive = std::make_unique<BTLMutex>();
    m_ownAlive->Create(false, own.c_str());
    ClaimForLife(*m_ownAlive);
    m_nAliveHolderThread = GetCurrentThreadId();
    m_peerAlive = std::make_unique<BTLMutex>();
    m_peerAlive->Create(false, peer.c_str());
    BTLIpcSharedMemMonitorThread* monitor = BTLIpcSharedMemMonitorThread::Instance();
    if (!monitor->IsRunning()) monitor->Start();
    monitor->Monitor(m_peerAlive.get(), this);
}

BTLIpcIOSharedMem::~BTLIpcIOSharedMem() {
    try {
        ReallyClose();
    } catch (...) {
    }
}

HANDLE BTLIpcIOSharedMem::GetHandle() const {
    return m_ownEvent ? m_ownEvent->GetHandle() : kInvalidHandle;
}

uint32_t BTLIpcIOSharedMem::GetPeerPid() const {
    uint32_t* slot = m_pPeerPid.load(std::memory_order_acquire);
    return slot == nullptr ? 0 : LoadPid(slot);
}

void BTLIpcIOSharedMem::BindRings(unsigned char* view, bool client) {
    unsigned char* ringA = view;
    unsigned char* ringB = view + ipc::c_cbSharedMemRing;
    m_writeRing->Bind(client ? ringA : ringB);
    m_readRing->Bind(client ? ringB : ringA);
    StorePid(&m_writeRing->header->writerPid);
    m_pView = view;
    // Last: from here on the monitor may look at the rings.
    m_pPeerPid.store(&m_readRing->header->writerPid, std::memory_order_release);
}

void BTLIpcIOSharedMem::Attach(BTLFileMapping* segment, BTLEvent* ownEvent, BTLEvent* peerEvent,
                               BTLMutex* connection) {
    m_segment.reset(segment);
    m_ownEvent.reset(ownEvent);
    m_peerEvent.reset(peerEvent);
    m_connection.reset(connection);
    try {
        auto* view = static_cast<unsigned char*>(m_segment->MapView(kFileMapAllAccess));
        if (m_segment->GetSize() < ipc::c_cbSharedMemSegment) throw BTLFMapViewException(EINVAL);
        BindRings(view, true);
        m_ownEvent->Set();
    } catch (const BTLException& e) {
        LogErr("BTLIpcIOSharedMem::Attach (client) failed. (%s)", e.what());
        ReportAttachFailure();
    }
}

void BTLIpcIOSharedMem::Attach(const BTLString& name) {
    try {
        m_ownEvent = std::make_unique<BTLEvent>();
        m_ownEvent->Open((ipc::c_szShmServerEvent + name).c_str(), 0, false);
        m_peerEvent = std::make_unique<BTLEvent>();
        m_peerEvent->Open((ipc::c_szShmClientEvent + name).c_str(), 0, false);
        m_connection = std::make_unique<BTLMutex>();
        m_connection->Open((ipc::c_szShmMutex + name).c_str(), 0, false);
        m_segment = std::make_unique<BTLFileMapping>();
        m_segment->Open(kFileMapAllAccess, false, (ipc::c_szShmSegment + name).c_str());
        auto* view = static_cast<unsigned char*>(m_segment->MapView(kFileMapAllAccess));
        if (m_segment->GetSize() < ipc::c_cbSharedMemSegment) throw BTLFMapViewException(EINVAL);
        BindRings(view, false);
        m_ownEvent->Set();
    } catch (const BTLWin32Exception& e) {
        LogErr("Unable to attach to incoming client connection. %s", e.what());
        ReportAttachFailure();
    }
}

void BTLIpcIOSharedMem::ReportAttachFailure() {
    m_pPeerPid.store(nullptr, std::memory_order_release);
    m_pView = nullptr;
    // The owner learns of the failure through OnIpcIOClose: the handle must fire.
    try {
        if (m_ownEvent && m_ownEvent->GetHandle() != kInvalidHandle) {
            m_ownEvent->Set();
            return;
        }
        auto event = std::make_unique<BTLEvent>();
        event->Create(false, true, nullptr);
        m_ownEvent = std::move(event);
    } catch (const BTLException& e) {
        LogErr("BTLIpcIOSharedMem: unable to report the failed attach. (%s)", e.what());
    }
}

bool BTLIpcIOSharedMem::ClaimConnection(uint32_t timeout_ms, const char* failText,
                                        const char* retryText) {
    for (int attempt = 0;; ++attempt) {
        try {
            m_connection->Claim(timeout_ms);
            return true;
        } catch (const BTLMtxClaimAbandonedException& e) {
            // The peer died holding the mutex; the abandonment left it free.
            if (retryText != nullptr && attempt == 0) {
                LogErr(retryText, e.what());
                continue;
            }
            LogErr(failText, e.what());
            return false;
        } catch (const BTLMtxClaimException& e) {
            LogErr(failText, e.what());
            return false;
        }
    }
}

void BTLIpcIOSharedMem::ReleaseConnection() {
    try {
        m_connection->Release();
    } catch (const BTLMtxReleaseException&) {
    }
}

void BTLIpcIOSharedMem::SignalPeer() {
    try {
        m_peerEvent->Set();
    } catch (const BTLEvtSetException& e) {
        LogErr("BTLIpcIOSharedMem unable to signal its peer. (%s)", e.what());
    }
}

void BTLIpcIOSharedMem::SignalSelf() {
    try {
        m_ownEvent->Set();
    } catch (const BTLEvtSetException& e) {
        LogErr("BTLIpcIOSharedMem unable to signal itself. (%s)", e.what());
    }
}

IBTLIpcIO::IpcIOResult BTLIpcIOSharedMem::Read(unsigned char* buffer, uint64_t size,
                                               uint64_t& count) {
    count = 0;
    if (m_pView == nullptr || m_bClosedByOwner.load(std::memory_order_relaxed)) {
        return eIpcIOClosed;
    }
    if (!ClaimConnection(c_nClaim_ms, "BTLIpcIOSharedMem Read failed. Unable to claim mutex. (%s)",
                         nullptr)) {
        return eIpcIOWouldBlock;
    }
    ipc::SharedMemRing& ring = *m_readRing;
    IpcIOResult result;
    bool wakeWriter = false;
    if (!ring.IsSane()) {
        LogErr("BTLIpcIOSharedMem Read failed. The connection's ring is damaged; closing.");
        ring.header->closed = 1;
        m_writeRing->header->closed = 1;
        result = eIpcIOClosed;
    } else if (const size_t n = ring.Take(buffer, std::min<uint64_t>(size, SIZE_MAX)); n > 0) {
        count = n;
        ring.header->writerTold = 0;
        // The writer is woken only when it found the ring full.
        wakeWriter = ring.header->writerWaiting != 0;
        ring.header->writerWaiting = 0;
        result = eIpcIOSuccess;
    } else {
        result = ring.header->closed != 0 || m_writeRing->header->closed != 0 ? eIpcIOClosed
                                                                              : eIpcIOWouldBlock;
    }
    ReleaseConnection();
    m_bDrained = result != eIpcIOSuccess;
    if (wakeWriter) SignalPeer();
    return result;
}

IBTLIpcIO::IpcIOResult BTLIpcIOSharedMem::Write(const unsigned char* data, uint64_t size,
                                                uint64_t& count) {
    count = 0;
    if (m_pView == nullptr || m_bClosedByOwner.load(std::memory_order_relaxed)) {
        return eIpcIOClosed;
    }
    if (!ClaimConnection(c_nClaim_ms, "BTLIpcIOSharedMem Write failed. Unable to claim mutex. (%s)",
                         nullptr)) {
        return eIpcIOWouldBlock;
    }
    ipc::SharedMemRing& ring = *m_writeRing;
    IpcIOResult result;
    bool wakeReader = false;
    if (ring.header->closed != 0 || m_readRing->header->closed != 0) {
        result = eIpcIOClosed;
    } else if (!ring.IsSane()) {
        LogErr("BTLIpcIOSharedMem Write failed. The connection's ring is damaged; closing.");
        ring.header->closed = 1;
        m_readRing->header->closed = 1;
        result = eIpcIOClosed;
    } else if (const size_t n = ring.Put(data, std::min<uint64_t>(size, SIZE_MAX)); n > 0) {
        count = n;
        // A reader not yet told of the earlier bytes has a signal on its way already.
        wakeReader = ring.header->readerTold != 0;
        ring.header->readerTold = 0;
        result = eIpcIOSuccess;
    } else {
        ring.header->writerWaiting = 1;
        result = eIpcIOWouldBlock;
    }
    ReleaseConnection();
    if (wakeReader) SignalPeer();
    return result;
}

void BTLIpcIOSharedMem::Close() {
    if (m_pView == nullptr) return;
    m_bClosedByOwner.store(true);
    MarkClosed();
}

void BTLIpcIOSharedMem::OnPeerEnded() {
    m_bPeerEnded.store(true);
    if (IsAttached()) MarkClosed();
}

void BTLIpcIOSharedMem::MarkClosed() {
    if (!ClaimConnection(c_nCloseClaim_ms, "Unable to close BTLIpcIOSharedMem. %s",
                         "Unable to close BTLIpcIOSharedMem, retrying. %s")) {
        return;
    }
    if (m_pView == nullptr) {
        ReleaseConnection();
        return;
    }
    m_writeRing->header->closed = 1;
    m_readRing->header->closed = 1;
    ReleaseConnection();
    SignalSelf();
    SignalPeer();
}

bool BTLIpcIOSharedMem::OnObjectSignalled(const IBTLKernelObject* /*object*/) {
    if (m_pSink == nullptr) return true;
    if (m_pView == nullptr) {
        m_pSink->OnIpcIOClose();
        return false;
    }
    if (!ClaimConnection(c_nClaim_ms, "BTLIpcIOSharedMem OnObjectSignalled failed: %s",
                         "BTLIpcIOSharedMem OnObjectSignalled failed, retrying: %s")) {
        SignalSelf();  // the notice is not lost: try again on a later turn
        return true;
    }
    ipc::SharedMemRingHeader& in = *m_readRing->header;
    ipc::SharedMemRingHeader& out = *m_writeRing->header;
    const bool sane = m_readRing->IsSane();
    const bool closed = in.closed != 0 || out.closed != 0 || !sane;
    const bool unread = sane && in.stored > 0;
    bool readable = false;
    bool writable = false;
    if (!closed) {
        readable = in.readerTold == 0;
        in.readerTold = 1;
        writable = out.writerTold == 0;
        out.writerTold = 1;
    }
    ReleaseConnection();

    if (closed) {
        // What the peer wrote before it closed or died is delivered before the close.
        if (unread && !m_bClosedByOwner.load()) {
            m_pSink->OnIpcIORead();
            SignalSelf();
            return true;
        }
        m_pSink->OnIpcIOClose();
        return false;
    }
    if (readable) {
        m_bDrained = false;
        m_pSink->OnIpcIORead();
    }
    if (writable) m_pSink->OnIpcIOWrite();
    if (readable && !m_bDrained) RearmIfUnread();
    return true;
}

void BTLIpcIOSharedMem::RearmIfUnread() {
    // The sink stopped before it drained the ring: call it again on the next turn, as a
    // level-triggered channel would.
    if (m_pView == nullptr || m_bClosedByOwner.load()) return;
    try {
        m_connection->Claim(c_nClaim_ms);
    } catch (const BTLMtxClaimException&) {
        SignalSelf();
        return;
    }
    ipc::SharedMemRingHeader& in = *m_readRing->header;
    const bool rearm = in.stored > 0 && in.readerTold != 0;
    if (rearm) in.readerTold = 0;
    ReleaseConnection();
    if (rearm) SignalSelf();
}

void BTLIpcIOSharedMem::ReallyClose() {
    // Out of the monitor first: once Unmonitor returns, the monitor thread no longer touches
    // this channel, so everything below is this thread's alone.
    if (BTLMutex* monitored = m_pMonitored.exchange(nullptr)) {
        BTLIpcSharedMemMonitorThread::Instance()->Unmonitor(monitored);
    }
    // A channel destroyed without Close still tells its peer at once.
    if (m_pView != nullptr && !m_bClosedByOwner.load()) MarkClosed();
    if (m_connection && m_connection->GetHandle() != kInvalidHandle) {
        const bool held =
            ClaimConnection(c_nCloseClaim_ms, "Unable to fully close BTLIpcIOSharedMem. %s",
                            "Unable to fully close BTLIpcIOSharedMem, retrying. %s");
        m_pPeerPid.store(nullptr);
        m_pView = nullptr;
        if (m_segment) m_segment->UnmapView();
        m_segment.reset();
        m_peerEvent.reset();
        m_ownEvent.reset();
        if (held) ReleaseConnection();
    }
    m_connection.reset();
    BTLIpcSharedMemMonitorThread::Instance()->StopIfIdle();

    if (m_ownAlive && GetCurrentThreadId() != m_nAliveHolderThread) {
        // Another thread holds the mutex in its list of held robust mutexes: unmapping it under
        // that thread would leave the list pointing at freed memory. Keep the mapping; only
        // the name goes.
        LogWarn("BTLIpcIOSharedMem %s destroyed on another thread than the one that made it",
                m_strName.c_str());
        const std::string own =
            (m_bClient ? ipc::c_szShmClientAlive : ipc::c_szShmServerAlive) + m_strName;
        shm_unlink(NamedObjectShmName(BTLNamedKind::eMutex, own.c_str()).c_str());
        (void)m_ownAlive.release();
    }
    m_ownAlive.reset();
    m_peerAlive.reset();
    if (m_segment) m_segment->UnmapView();
    m_segment.reset();
    m_pView = nullptr;
    // The peer died: nobody else will remove what it made.
    if (m_bPeerEnded.load()) ipc::RemoveConnectionNames(m_strName);
}

}  // namespace btl
