#pragma once

// What the stream-socket transports share: the socket start-up object, the socket holder, and
// the byte channel over one connected, non-blocking stream socket that the TCP channel
// (BTLIpcIOSocket) and the local channel (BTLIpcIOLx) are built on.
//
// A channel's kernel-object handle is a BTLFdWatch on its socket: readable while data or a
// close waits, writable only after a Write would have blocked. Register the channel with one
// event manager as object and sink (`RegisterObject(io, io)`), after SetSink.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLFdWatch.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLNonCopyable.h"
#include "Brantel/BTLSingleton.h"

namespace btl {

// The process-wide socket start-up object. Linux sockets need no start-up; the object exists
// so that programs keep their one Instance() at start and DestroyInstance() at shutdown
// (btl::BTLSerialSingleton<BTLIpcSocketInitHelper, BTLSingleton>). Every socket object reaches
// it once on construction.
class BTLIpcSocketInitHelper
    : public BTLSerialSingleton<BTLIpcSocketInitHelper, BTLSingleton<BTLIpcSocketInitHelper>> {
    friend class BTLSingleton<BTLIpcSocketInitHelper>;

public:
    ~BTLIpcSocketInitHelper() override = default;
    static BTLCriticalSection s_csSerialSingleton;

private:
    BTLIpcSocketInitHelper() = default;
};

// Holds one socket descriptor (-1 when none). Closing it is the derived classes' work; the
// destructor only forgets it. Copies share the descriptor value (no duplication).
class BTLIpcSocketBase {
public:
    BTLIpcSocketBase();
    BTLIpcSocketBase(const BTLIpcSocketBase& other);
    BTLIpcSocketBase& operator=(const BTLIpcSocketBase& other);
    virtual ~BTLIpcSocketBase();

    // The peer's dotted-decimal IPv4 address (no port) into `text`; false, leaving `text` as it
    // was, when there is no IPv4 peer.
    bool ReadRemoteIPAddress(std::string& text) const;

protected:
    // Read by other threads in Write while the owner's thread may close it.
    std::atomic<int> m_socket{-1};
};

// One open link over a connected, non-blocking stream socket (see IBTLIpcIO for the contract).
//
// - Read: at most one recv. Data: eIpcIOSuccess. Nothing waiting: eIpcIOWouldBlock (inside a
//   callback also, without asking the kernel, right after a read that found fewer bytes than
//   it asked for). The peer's orderly close (after every byte it sent was read), an error, or
//   no socket: eIpcIOClosed.
// - Write: one send (MSG_NOSIGNAL); WriteGather: one sendmsg over up to 64 slices. It may take fewer bytes than given. When the socket buffer
//   is full: eIpcIOWouldBlock, and write readiness is armed so that OnIpcIOWrite follows once
//   there is room. May be called from other threads than the owner's (one writer at a time).
// - OnObjectSignalled: while data waits, OnIpcIORead (and OnIpcIOWrite when room came after a
//   blocked write); once the peer has closed or the socket failed and no unread byte is left
//   (seen by the sink's Read meeting the close, or by the socket's readiness), the channel
//   closes itself, calls OnIpcIOClose once and answers false. Data that arrived with a close is
//   therefore always read before the close is reported.
// - Close: ends the link at once, makes no callback; the owner unregisters the channel.
class BTLIpcIOStreamSocket : public BTLIpcSocketBase,
                             public IBTLIpcIO,
                             public IBTLFdWatchOwner,
                             private BTLNonCopyable {
public:
    // Runs Close.
    ~BTLIpcIOStreamSocket() override;

    HANDLE GetHandle() const override { return m_watch.GetHandle(); }
    const BTLFdWatch& GetFdWatch() const override { return m_watch; }
    void SetSink(IBTLIpcIOSink* sink) override { m_pSink = sink; }
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override;
    // One recvmsg over all the slices (at most 64), otherwise as Read.
    IpcIOResult ReadScatter(const ReadSlice* slices, size_t sliceCount, uint64_t& count) override;
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override;
    // One sendmsg over all the slices (at most 64 are offered at once), otherwise as Write.
    IpcIOResult WriteGather(const Slice* slices, size_t sliceCount, uint64_t& count) override;
    // Flushes writes its drivers held for the end of the batch, then ends the link.
    void Close() override;
    // True while a socket is held.
    bool IsOpen() override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

protected:
    // Throws BTLEvtCreateException when the watch cannot be created.
    BTLIpcIOStreamSocket();

    // Takes over `fd` (connected, non-blocking) and watches it. false when it cannot be
    // watched: the socket is then closed and the channel holds none.
    bool AttachSocket(int fd);

    // The link was found lost: the peer closed (error EPIPE) or the socket failed (its error).
    // Called once, before the channel closes itself and tells its sink.
    virtual void OnLinkLost(int error) {}
    // A Write failed with `error` (the link is lost).
    virtual void OnWriteFailed(int error) {}
    // Whether a sink that closes the channel inside OnIpcIORead or OnIpcIOWrite gets
    // OnIpcIOClose right after its callback returns.
    virtual bool ReportsCloseAfterOwnerClose() const { return false; }
    // Whether unread bytes wait on `fd`.
    static bool PeerDataWaiting(int fd);
    // Whether the link is over as far as reads, writes and the readiness have seen (a read met
    // the peer's close or an error; a write failed, or the readiness reported the peer's close,
    // and no unread byte is left). Asks the kernel only in those last cases.
    bool LinkSeenLost() const;

private:
    // Marks the time the sink is being called back.
    class CallbackScope {
    public:
        explicit CallbackScope(BTLIpcIOStreamSocket& io);
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        BTLIpcIOStreamSocket& m_io;
    };

    bool HoldsSocket() const { return m_socket.load(std::memory_order_relaxed) >= 0; }
    bool ReportLost(int fd, int error);
    bool AfterCallback();

    BTLFdWatch m_watch;
    IBTLIpcIOSink* m_pSink = nullptr;
    // Inside a callback: a read took less than it asked for, so the socket was empty then.
    // The next Read of the same callback answers eIpcIOWouldBlock without asking the kernel;
    // bytes that come meanwhile signal the channel again.
    bool m_bDrained = false;
    bool m_bInCallback = false;
    // A Read of the current callback found data, the peer's close or an error.
    bool m_bReadSawInput = false;
    // Ask the watch what the socket is ready for at the next signal, rather than assume input.
    bool m_bCheckReadiness = false;
    // Set by a Read that met the peer's close (EPIPE) or a socket error (its errno).
    int m_nLostError = 0;
    // The readiness reported the peer's close or a hang-up.
    bool m_bPeerClosed = false;
    // A Write failed with an error other than a full buffer.
    std::atomic<bool> m_bWriteFailed{false};
    // Serialises Write (any thread) against Close (the owner's thread), so that a send never
    // reaches a descriptor number that was closed and handed out again.
    std::mutex m_writeLock;
};

}  // namespace btl
