#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLNamedObjects.h"
#include "ipc/BTLIpcSharedMemMonitorThread.h"
#include "ipc/SharedMemNames.h"
#include "ipc/SharedMemRing.h"

namespace btl {

using Ring = ipc::SharedMemRing;

namespace {

constexpr uint32_t c_nClaim_ms = 10000;
constexpr uint32_t c_nCloseClaim_ms = 15000;
// How long a close waits for the reader to make room for the bytes written right before it.
constexpr uint32_t c_nCloseFlushPatience_ms = 1000;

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

// Whether the thread that holds `mutex` (never this one) has ended: its claim then comes back
// abandoned, or free when somebody else saw the abandonment first. A claim made here is
// given back by the mutex's Close.
bool HolderHasEnded(BTLMutex& mutex) {
    try {
        mutex.Claim(0);
        return true;
    } catch (const BTLMtxClaimAbandonedException&) {
        return true;
    } catch (const BTLMtxClaimException&) {
        return false;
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
      m_writeRing(std::make_unique<Ring>()),
      m_readRing(std::make_unique<Ring>()) {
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

BTLSignalState BTLIpcIOSharedMem::ConsumeSignal() const {
    return m_ownEvent ? m_ownEvent->ConsumeSignal() : BTLSignalState::eSignalled;
}

uint32_t BTLIpcIOSharedMem::GetPeerPid() const {
    uint32_t* slot = m_pPeerPid.load(std::memory_order_acquire);
    return slot == nullptr ? 0 : LoadPid(slot);
}

void BTLIpcIOSharedMem::BindRings(unsigned char* view, bool client) {
    unsigned char* ringA = view;
    unsigned char* ringB = view + ipc::c_cbSharedMemRing;
    m_writeRing->Bind(client ? ringA : ringB, true);
    m_readRing->Bind(client ? ringB : ringA, false);
    StorePid(&m_writeRing->Header()->writerPid);
    m_pView = view;
    // Last: from here on the monitor may look at the rings.
    m_pPeerPid.store(&m_readRing->Header()->writerPid, std::memory_order_release);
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

bool BTLIpcIOSharedMem::IsClosedByEither() const {
    return Ring::Load(m_readRing->Header()->closed) || Ring::Load(m_writeRing->Header()->closed);
}

void BTLIpcIOSharedMem::SetClosedFlags() {
    Ring::Store(m_writeRing->Header()->closed, true);
    Ring::Store(m_readRing->Header()->closed, true);
}

IBTLIpcIO::IpcIOResult BTLIpcIOSharedMem::Read(unsigned char* buffer, uint64_t size,
                                               uint64_t& count) {
    count = 0;
    if (m_pView == nullptr || m_bClosedByOwner.load(std::memory_order_relaxed)) {
        return eIpcIOClosed;
    }
    Ring& ring = *m_readRing;
    ipc::SharedMemRingHeader& header = *ring.Header();
    // Looked at before the take: bytes the peer wrote before it closed are all seen by it.
    const bool closed = IsClosedByEither();
    if (!ring.IsSane()) {
        LogErr("BTLIpcIOSharedMem Read failed. The connection's ring is damaged; closing.");
        SetClosedFlags();
        m_bDrained = true;
        return eIpcIOClosed;
    }
    const size_t n = ring.Take(buffer, static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX)));
    if (n == 0) {
        m_bDrained = true;
        return closed ? eIpcIOClosed : eIpcIOWouldBlock;
    }
    count = n;
    m_bDrained = false;
    Ring::Store(header.writerTold, false);
    // The writer is woken only when it found the ring full, and only once this side has made
    // room in a large step (it takes the rest of the ring at once as a rule): a writer woken
    // for a few bytes would only find the ring full again.
    if (ring.Stored() <= ipc::c_cbSharedMemRingData / 2) WakeWaitingWriter();
    return eIpcIOSuccess;
}

void BTLIpcIOSharedMem::WakeWaitingWriter() {
    if (Ring::Exchange(m_readRing->Header()->writerWaiting, false)) SignalPeer();
}

namespace {

std::atomic<uint32_t> s_nSpinMicroseconds{5};
// Times one signal may read, spin and read again.
constexpr int c_nSpinRounds = 64;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Looks at the ring between two yields of the processor.
constexpr int c_nPausesPerLook = 16;

// Watches `ready()` until it holds or the spin time has passed. Between looks the thread
// gives up the processor to any other that is ready to run: the peer it waits for may share
// this processor (the scheduler tends to keep two processes that wake each other on one), and
// would otherwise not run before the spin ends. With nothing else ready the yield returns at
// once.
template <class Ready>
bool SpinUntil(Ready&& ready) {
    const uint32_t spin = s_nSpinMicroseconds.load(std::memory_order_relaxed);
    if (spin == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(spin);
    do {
        for (int i = 0; i < c_nPausesPerLook; ++i) {
            if (ready()) return true;
            CpuRelax();
        }
        sched_yield();
    } while (std::chrono::steady_clock::now() < deadline);
    return ready();
}

}  // namespace

void BTLIpcIOSharedMem::SetSpinMicroseconds(uint32_t microseconds) {
    s_nSpinMicroseconds.store(microseconds, std::memory_order_relaxed);
}

uint32_t BTLIpcIOSharedMem::GetSpinMicroseconds() {
    return s_nSpinMicroseconds.load(std::memory_order_relaxed);
}

size_t BTLIpcIOSharedMem::PutSpinning(const unsigned char* data, size_t size) {
    Ring& ring = *m_writeRing;
    size_t n = ring.Put(data, size);
    if (n != 0) return n;
    // Full: the reader may be taking bytes right now.
    if (SpinUntil([&] { return ring.Stored() < ipc::c_cbSharedMemRingData || IsClosedByEither(); }))
        n = ring.Put(data, size);
    if (n != 0) return n;
    if (m_bFlushingForClose.load(std::memory_order_relaxed)) return PutBeforeClose(data, size);
    // Still full: ask to be woken, then look once more, in case the reader made room between.
    Ring::Store(ring.Header()->writerWaiting, true);
    return ring.Put(data, size);
}

size_t BTLIpcIOSharedMem::PutBeforeClose(const unsigned char* data, size_t size) {
    // The owner closes right after it wrote: a socket's buffer would still carry those bytes
    // after the close, so the ring carries them before it, for as long as the reader keeps
    // making room (a reader that makes none within the patience is stuck, or gone).
    Ring& ring = *m_writeRing;
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(c_nCloseFlushPatience_ms);
    while (!IsClosedByEither()) {
        if (const size_t n = ring.Put(data, size)) return n;
        if (std::chrono::steady_clock::now() >= giveUp) {
            LogErr("BTLIpcIOSharedMem %s closed with bytes the peer did not take within %u ms",
                   m_strName.c_str(), static_cast<unsigned>(c_nCloseFlushPatience_ms));
            break;
        }
        usleep(100);
    }
    return 0;
}

IBTLIpcIO::IpcIOResult BTLIpcIOSharedMem::Write(const unsigned char* data, uint64_t size,
                                                uint64_t& count) {
    const Slice slice{data, static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX))};
    return WriteGather(&slice, 1, count);
}

IBTLIpcIO::IpcIOResult BTLIpcIOSharedMem::WriteGather(const Slice* slices, size_t sliceCount,
                                                      uint64_t& count) {
    count = 0;
    if (m_pView == nullptr || m_bClosedByOwner.load(std::memory_order_relaxed) ||
        IsClosedByEither()) {
        return eIpcIOClosed;
    }
    for (size_t i = 0; i < sliceCount; ++i) {
        if (slices[i].size == 0) continue;
        // Only the first piece may wait for room: after that, what went in is reported.
        const size_t n = count == 0 ? PutSpinning(slices[i].data, slices[i].size)
                                    : m_writeRing->Put(slices[i].data, slices[i].size);
        count += n;
        if (n < slices[i].size) break;
    }
    if (count == 0) return eIpcIOWouldBlock;
    // A reader that is awake, or not yet told of earlier bytes, looks at the ring again
    // without a signal.
    if (Ring::Exchange(m_writeRing->Header()->readerTold, false)) SignalPeer();
    return eIpcIOSuccess;
}

void BTLIpcIOSharedMem::Close() {
    if (m_pView == nullptr) return;
    // What drivers of this channel held for the end of the batch goes out before the close.
    if (!m_bClosedByOwner.load()) {
        m_bFlushingForClose.store(true, std::memory_order_relaxed);
        BTLIpcWriteBatch::FlushFor(this);
        m_bFlushingForClose.store(false, std::memory_order_relaxed);
    }
    m_bClosedByOwner.store(true);
    MarkClosed();
}

void BTLIpcIOSharedMem::OnPeerEnded() {
    m_bPeerEnded.store(true);
    if (IsAttached()) MarkClosed();
}

void BTLIpcIOSharedMem::MarkClosed() {
    // The connection mutex orders a close against the peer's teardown of its end.
    if (!ClaimConnection(c_nCloseClaim_ms, "Unable to close BTLIpcIOSharedMem. %s",
                         "Unable to close BTLIpcIOSharedMem, retrying. %s")) {
        return;
    }
    if (m_pView == nullptr) {
        ReleaseConnection();
        return;
    }
    SetClosedFlags();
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
    ipc::SharedMemRingHeader& in = *m_readRing->Header();
    ipc::SharedMemRingHeader& out = *m_writeRing->Header();
    if (IsClosedByEither() || !m_readRing->IsSane()) {
        // What the peer wrote before it closed or died is delivered before the close.
        if (m_readRing->IsSane() && m_readRing->Stored() > 0 && !m_bClosedByOwner.load()) {
            m_pSink->OnIpcIORead();
            SignalSelf();
            return true;
        }
        m_pSink->OnIpcIOClose();
        return false;
    }
    // Room: told first, looked second, so that room made later brings a signal of its own.
    // Bytes: the flag stays clear while this side reads (see ReadWhileAwake).
    const bool readable = !Ring::Load(in.readerTold);
    const bool writable = !Ring::Exchange(out.writerTold, true);
    if (readable) ReadWhileAwake();
    if (writable && m_pView != nullptr) m_pSink->OnIpcIOWrite();
    return true;
}

bool BTLIpcIOSharedMem::IsUsable() const {
    return m_pView != nullptr && !m_bClosedByOwner.load() && !IsClosedByEither();
}

void BTLIpcIOSharedMem::ReadWhileAwake() {
    ipc::SharedMemRingHeader& in = *m_readRing->Header();
    // The reader-told flag is clear from here until this side stops looking: the writer adds
    // bytes meanwhile without a signal, and this side finds them by looking again.
    Ring::Store(in.readerTold, false);
    for (int round = 1;; ++round) {
        m_bDrained = false;
        m_pSink->OnIpcIORead();
        // The sink stopped before it emptied the ring, or the link ended: the look below (or
        // the close's own signal) brings the next callback.
        if (!m_bDrained || !IsUsable() || round >= c_nSpinRounds) break;
        // What the sink wrote in reply goes out first; then it watches for more for a moment,
        // which costs the writer no signal and this side no wake-up. Bounded in time and in
        // rounds, so that a busy stream does not keep the loop from its other objects.
        BTLIpcWriteBatch::FlushHeld();
        if (!IsUsable()) break;
        if (!SpinUntil([&] { return m_readRing->Stored() > 0 || IsClosedByEither(); })) break;
        if (IsClosedByEither()) break;
    }
    if (m_pView == nullptr || m_bClosedByOwner.load()) return;
    // Going back to the loop: bytes written from here on bring a signal; bytes written before
    // it, unseen, bring one from this side.
    Ring::Store(in.readerTold, true);
    if (m_readRing->Stored() > 0 && !IsClosedByEither() && Ring::Exchange(in.readerTold, false)) {
        SignalSelf();
    }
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

    if (m_ownAlive && GetCurrentThreadId() != m_nAliveHolderThread &&
        !HolderHasEnded(*m_ownAlive)) {
        // The thread that made the channel still holds its alive mutex in its list of held
        // robust mutexes: unmapping it under that thread would leave the list pointing at freed
        // memory. Keep the mapping; only the name goes.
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
