#pragma once

// The shared-memory transport (address protocol "shmem"): links between two processes of one
// machine through named shared memory, with no socket and no copy through the kernel.
//
// An acceptor listens on "shmem:host:port"; a connector creates one connection segment of two
// 4072-byte rings (one per direction), appends the connection's name to the acceptor's list of
// waiting connections and signals it. Each side then holds one byte channel
// (BTLIpcIOSharedMem). A ring has one writer and one reader, so reads and writes copy without a
// lock and without a system call; each side wakes the other through a named event only when
// the other may be asleep and has something new to be told: bytes while the reader is not in
// its read pass (a reader that is reading finds them by looking again), room once the reader
// freed half the ring after the writer found it full. The connection's named mutex orders
// only the close.
//
// Peer death: every channel holds its own "alive" mutex for its life, on the thread that made
// it, and writes its process ID into the segment. A monitor thread (one per process while it
// has shared-memory channels) watches each peer's process end through a pidfd and, every
// 500 ms, the peer's alive mutex, and closes the channel when the peer's process or thread
// ended or its channel went away. The channel's sink then gets OnIpcIOClose.
//
// Names: every kernel object is named "BTL-SHEMIPC-..." + host.port or + the connection name
// (host.port.thread.tick), and lives in /dev/shm (BTLNamedObjects.h). Whoever creates a name
// removes it when it closes; a listener or connection left by a process that died is removed by
// the next Listen on its address, or by the surviving side when it destroys its channel.
//
// Threads: connectors, acceptors and channels are used on the thread of the event manager they
// are registered with. A channel is destroyed on the thread that made it (that thread holds its
// alive mutex). Write may also come from other threads of the owner (the framed driver writes
// under its write lock).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Brantel/BTLEvent.h"
#include "Brantel/BTLFileMapping.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLMutex.h"
#include "Brantel/BTLString.h"

namespace btl {

namespace ipc {
class SharedMemRing;
}

class BTLIpcSharedMemConnector;
class BTLIpcSharedMemAcceptor;
class BTLIpcSharedMemMonitorThread;

// One end of a shared-memory connection.
class BTLIpcIOSharedMem : public IBTLIpcIO {
public:
    // One end of the connection `name`; `client` for the connecting side. Creates (or opens)
    // and claims this side's alive mutex and has the monitor watch the peer's. Throws
    // BTLMtxCreateException or BTLThreadStartException (the monitor could not start).
    BTLIpcIOSharedMem(const std::string& name, bool client);
    // Stops the monitoring, unmaps and releases everything; removes the connection's names
    // when the peer died. Never throws.
    ~BTLIpcIOSharedMem() override;
    BTLIpcIOSharedMem(const BTLIpcIOSharedMem&) = delete;
    BTLIpcIOSharedMem& operator=(const BTLIpcIOSharedMem&) = delete;

    // This side's event: signalled when the peer wrote, made room, or closed.
    HANDLE GetHandle() const override;
    // Takes the event's signal (it is auto-reset).
    BTLSignalState ConsumeSignal() const override;
    void SetSink(IBTLIpcIOSink* sink) override { m_pSink = sink; }
    // At most the stored bytes up to the end of the ring's data area. Bytes the peer wrote
    // before it closed or died are still delivered; eIpcIOClosed once they are taken, or at once
    // after this side's Close.
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override;
    // At most the free room of the ring (4072 bytes when empty); eIpcIOWouldBlock when full,
    // eIpcIOClosed once either side closed. A full ring is watched for the spin time first
    // (the reader may be draining it right now).
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override;
    // As Write over all slices, with at most one signal to the peer.
    IpcIOResult WriteGather(const Slice* slices, size_t sliceCount, uint64_t& count) override;

    // How long a reader that emptied its ring watches it for more before it goes back to
    // sleep, and a writer that found the ring full watches it for room; microseconds, 0 for no
    // spinning. The watcher gives up the processor between looks, so that a peer sharing it
    // runs meanwhile. One value for the process (default 5); any thread may change it.
    static void SetSpinMicroseconds(uint32_t microseconds);
    static uint32_t GetSpinMicroseconds();
    // Sends first what drivers of this channel held for the end of the batch (waiting for the
    // reader to make room, at most a second without any); then marks both rings closed and
    // signals both sides; both sinks get OnIpcIOClose on their next signal. The segment stays
    // mapped until destruction.
    void Close() override;
    // True while the segment is mapped (from a successful attach to destruction).
    bool IsOpen() override { return m_pView != nullptr; }
    bool ReadRemoteName(std::string& name) override { return false; }

    // Records the peer alive mutex as the monitor registered it (null: no longer monitored).
    virtual void Monitored(BTLMutex* mutex) { m_pMonitored.store(mutex); }

    bool OnObjectSignalled(const IBTLKernelObject* object) override;

protected:
    friend class BTLIpcSharedMemConnector;
    friend class BTLIpcSharedMemAcceptor;
    friend class BTLIpcSharedMemMonitorThread;

    // Server side: opens the connection's events, mutex and segment by name.
    void Attach(const BTLString& name);
    // Client side: takes over the objects the connector made.
    void Attach(BTLFileMapping* segment, BTLEvent* ownEvent, BTLEvent* peerEvent,
                BTLMutex* connection);

    // Monitor thread: the peer's process or thread ended. Closes the link as Close does, but
    // bytes the peer wrote stay readable.
    void OnPeerEnded();
    // Monitor thread: whether this side attached (its segment is mapped for good).
    bool IsAttached() const { return m_pPeerPid.load(std::memory_order_acquire) != nullptr; }
    // Monitor thread: the peer's process ID once both sides attached; 0 before.
    uint32_t GetPeerPid() const;
    // The peer alive mutex the monitor watches.
    BTLMutex* GetPeerAliveMutex() const { return m_peerAlive.get(); }

private:
    void ReallyClose();
    // Claims the connection mutex, logging with `what` on failure (one retry after an
    // abandonment, which leaves the mutex free).
    bool ClaimConnection(uint32_t timeout_ms, const char* failText, const char* retryText);
    void ReleaseConnection();
    // Sets the closed flags of both rings and signals both sides.
    void MarkClosed();
    void SetClosedFlags();
    bool IsClosedByEither() const;
    void SignalPeer();
    void SignalSelf();
    // After an attach failed: a handle that reports the close at once.
    void ReportAttachFailure();
    void BindRings(unsigned char* view, bool client);
    // Open, and closed by neither side.
    bool IsUsable() const;
    // Calls OnIpcIORead for as long as bytes keep coming (within bounds), with the reader-told
    // flag clear so that the writer sends no signal meanwhile; a signal to itself when bytes are
    // left for the next turn.
    void ReadWhileAwake();
    // Signals the peer when its writer waits for room in the read ring.
    void WakeWaitingWriter();

    std::string m_strName;
    bool m_bClient;
    std::unique_ptr<BTLFileMapping> m_segment;
    std::unique_ptr<BTLEvent> m_ownEvent;
    std::unique_ptr<BTLEvent> m_peerEvent;
    std::unique_ptr<BTLMutex> m_connection;
    unsigned char* m_pView = nullptr;
    std::unique_ptr<ipc::SharedMemRing> m_writeRing;
    std::unique_ptr<ipc::SharedMemRing> m_readRing;
    IBTLIpcIOSink* m_pSink = nullptr;
    std::atomic<BTLMutex*> m_pMonitored{nullptr};
    std::unique_ptr<BTLMutex> m_ownAlive;
    std::unique_ptr<BTLMutex> m_peerAlive;
    uint32_t m_nAliveHolderThread = 0;
    // Where the peer writes its process ID; published last by Attach, for the monitor.
    std::atomic<uint32_t*> m_pPeerPid{nullptr};
    std::atomic<bool> m_bClosedByOwner{false};
    std::atomic<bool> m_bPeerEnded{false};
    // The last Read found the ring empty (or closed); event thread only.
    bool m_bDrained = true;
    // Puts what fits of `data` into the write ring, watching a full ring for the spin time.
    size_t PutSpinning(const unsigned char* data, size_t size);
    // While Close sends what was held: waits for room as long as the reader makes some.
    size_t PutBeforeClose(const unsigned char* data, size_t size);
    // Close is sending what drivers held (a write on another thread of the owner meanwhile
    // waits for room as well).
    std::atomic<bool> m_bFlushingForClose{false};
};

// The client side: one connector per connection attempt.
class BTLIpcSharedMemConnector : public IBTLIpcConnector {
public:
    // Creates the completion event. Throws BTLEvtCreateException.
    BTLIpcSharedMemConnector();
    // Deletes a channel not handed over and what a failed Connect left.
    ~BTLIpcSharedMemConnector() override;
    BTLIpcSharedMemConnector(const BTLIpcSharedMemConnector&) = delete;
    BTLIpcSharedMemConnector& operator=(const BTLIpcSharedMemConnector&) = delete;

    // The completion event: signalled once a Connect succeeded.
    HANDLE GetHandle() const override { return m_completion.GetHandle(); }
    BTLSignalState ConsumeSignal() const override { return m_completion.ConsumeSignal(); }
    // Makes this side of the connection and signals the acceptor. false, logged (at debug
    // level when nobody listens), on failure; the sink is then never called.
    bool Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) override;
    // Hands the channel to OnIpcConnectSuccess and returns false (the connector is done).
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

private:
    bool MakeConnection(std::string& connection, std::string& lastName);
    bool AppendToList(const std::string& connection, std::string& lastName);

    BTLIpcAddress m_address;
    BTLEvent m_completion;
    std::unique_ptr<BTLEvent> m_requestEvent;
    IBTLIpcConnectorSink* m_pSink = nullptr;
    std::unique_ptr<BTLFileMapping> m_segment;
    std::unique_ptr<BTLEvent> m_clientEvent;
    std::unique_ptr<BTLEvent> m_serverEvent;
    std::unique_ptr<BTLMutex> m_connection;
    std::unique_ptr<BTLIpcIOSharedMem> m_channel;
};

// The server side: takes every waiting connection when its request event fires.
class BTLIpcSharedMemAcceptor : public IBTLIpcAcceptor {
public:
    BTLIpcSharedMemAcceptor() = default;
    ~BTLIpcSharedMemAcceptor() override;
    BTLIpcSharedMemAcceptor(const BTLIpcSharedMemAcceptor&) = delete;
    BTLIpcSharedMemAcceptor& operator=(const BTLIpcSharedMemAcceptor&) = delete;

    // The request event (none before Listen and after Close).
    HANDLE GetHandle() const override;
    BTLSignalState ConsumeSignal() const override;
    // false, logged, when another acceptor listens on the address or an object cannot be made.
    // A listener left by a process that died is removed first.
    bool Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) override;
    void Close() override;
    // Accepts every connection waiting in the list; always true.
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

private:
    bool CreateListSegment(const BTLIpcAddress& address, const std::string& endpoint);

    std::unique_ptr<BTLEvent> m_requestEvent;
    std::unique_ptr<BTLMutex> m_listMutex;
    std::unique_ptr<BTLFileMapping> m_listSegment;
    unsigned char* m_pListView = nullptr;
    IBTLIpcAcceptorSink* m_pSink = nullptr;
};

}  // namespace btl
