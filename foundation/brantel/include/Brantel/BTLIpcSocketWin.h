#pragma once

// The TCP transport for threads without an event manager: a connector, an acceptor and a byte
// channel whose network events arrive as messages in the owning thread's message queue, the
// way a window receives them. The thread dispatches its messages (DispatchMessage, or an event
// manager's loop, which does so) and each message becomes a call on the object it names.
//
// Each object has a hidden window of its own: a message target on the thread that created the
// object. A process-wide notice thread watches the sockets and posts message kSocketWinMessage
// to the window, with the socket as wParam and the event word as lParam (low 16 bits one FD_*
// event, high 16 bits an errno value). As with window messages, a notice comes once and comes
// again only after the owner has acted on it: FD_READ after Read, FD_ACCEPT after the accept,
// FD_WRITE after a Write that would block. Data that arrives with a close is reported (FD_READ)
// and read before the close (FD_CLOSE).
//
// Addresses, results and log texts are those of BTLIpcSocket.h, except: listening binds once
// (a port in use fails at once, "Failed to bind TCP listening socket to <address>. Error : ...")
// and the listen and async texts do not name the address.
//
// Threads: an object is created, used and destroyed on one thread, which must dispatch its
// messages; all callbacks come on that thread. Nothing is locked. Messages still queued for an
// object that is gone, or for a socket it has closed, are dropped.

#include <cstdint>
#include <string>

#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcSocketBase.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLNonCopyable.h"
#include "Brantel/BTLSocketNotice.h"

namespace btl {

namespace platform {
class SocketWindow;
}

// The hidden window and the notice dispatch that the three classes share.
class BTLIpcSocketWinBase : public BTLIpcSocketBase {
public:
    // Destroys the window; messages still queued for it are dropped.
    ~BTLIpcSocketWinBase() override;
    BTLIpcSocketWinBase(const BTLIpcSocketWinBase&) = delete;
    BTLIpcSocketWinBase& operator=(const BTLIpcSocketWinBase&) = delete;

protected:
    // Creates the window on the calling thread (and the calling thread's message queue). When
    // that fails the process ends: "BTLIpcSocketWinBase::BTLIpcSocketWinBase - Failed to create
    // socket window" (fatal).
    BTLIpcSocketWinBase();

    // The dispatcher of one notice: ignored when no socket is held or `socket` is not the one
    // held; an error with FD_READ, FD_WRITE, FD_ACCEPT, FD_CONNECT or FD_CLOSE calls
    // OnSockClose; otherwise the handler of the event.
    virtual void OnSocketMessage(uintptr_t socket, intptr_t eventWord);
    virtual void OnSockClose() {}
    virtual void OnSockConnect() {}
    virtual void OnSockAccept() {}
    virtual void OnSockRead() {}
    virtual void OnSockWrite() {}

    // Asks for notices of `events` (FD_* bits) on `fd` to this object's window, in place of
    // any asked for before; 0 stops them. false (errno set) when the socket cannot be watched.
    bool SelectEvents(int fd, uint32_t events);
    // The owner acted on a notice of `event`: it may come again.
    void Reenable(int fd, uint32_t event);
    // Queues a notice for this object's window now.
    void PostNotice(int fd, uint32_t event, int error);
    // Stops the notices, shuts the socket down both ways and closes it. Nothing without one.
    void CloseSocket();

private:
    // Hands the window's notices to OnSocketMessage; owned by the window.
    class NoticeSink;

    platform::SocketWindow* m_pWindow = nullptr;
};

// The client side of one TCP connection attempt (see IBTLIpcConnector). The outcome comes as
// a message: OnIpcConnectSuccess with a new open BTLIpcIOSocketWin owned by the sink, or
// OnIpcConnectFailure (also for a refusal that connect reported at once).
class BTLIpcSocketWinConnector : public BTLIpcSocketWinBase,
                                 public IBTLIpcConnector,
                                 private BTLNonCopyable {
public:
    BTLIpcSocketWinConnector();
    // Closes a socket still held.
    ~BTLIpcSocketWinConnector() override;

    // No kernel handle: these objects are not registered with an event manager.
    HANDLE GetHandle() const override { return kInvalidHandle; }
    bool OnObjectSignalled(const IBTLKernelObject*) override { return false; }

    bool Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) override;

protected:
    void OnSockClose() override;
    void OnSockConnect() override;

private:
    BTLIpcAddress m_address;
    IBTLIpcConnectorSink* m_pSink = nullptr;
};

// A listening TCP socket. Each FD_ACCEPT accepts one connection and hands it to OnIpcAccept
// as a new open BTLIpcIOSocketWin.
class BTLIpcSocketWinAcceptor : public BTLIpcSocketWinBase,
                                public IBTLIpcAcceptor,
                                private BTLNonCopyable {
public:
    explicit BTLIpcSocketWinAcceptor(uint32_t backlog = 16);
    // Runs Close.
    ~BTLIpcSocketWinAcceptor() override;

    HANDLE GetHandle() const override { return kInvalidHandle; }
    bool OnObjectSignalled(const IBTLKernelObject*) override { return false; }

    // Stops any earlier listening first. false (logged) when listening could not start.
    bool Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) override;
    void Close() override;

    // The local port being listened on; 0 when not listening.
    uint16_t GetBoundPort() const;

protected:
    void OnSockAccept() override;

private:
    IBTLIpcAcceptorSink* m_pSink = nullptr;
    uint32_t m_nBacklog;
};

// One TCP connection (see IBTLIpcIO). Read and Write make one call each and never wait.
class BTLIpcIOSocketWin : public BTLIpcSocketWinBase, public IBTLIpcIO, private BTLNonCopyable {
public:
    BTLIpcIOSocketWin() = default;
    // Runs Close.
    ~BTLIpcIOSocketWin() override;

    HANDLE GetHandle() const override { return kInvalidHandle; }
    bool OnObjectSignalled(const IBTLKernelObject*) override { return false; }

    void SetSink(IBTLIpcIOSink* sink) override { m_pSink = sink; }
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override;
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override;
    void Close() override;
    bool IsOpen() override { return m_socket.load() >= 0; }
    bool ReadRemoteName(std::string& name) override { return ReadRemoteIPAddress(name); }

protected:
    friend class BTLIpcSocketWinConnector;
    friend class BTLIpcSocketWinAcceptor;
    // Takes over a connected socket and asks for FD_READ, FD_WRITE and FD_CLOSE. When the
    // socket cannot be watched it is closed (logged): IsOpen is then false.
    void Attach(int socket);

    void OnSockClose() override;
    void OnSockRead() override;
    void OnSockWrite() override;

private:
    IBTLIpcIOSink* m_pSink = nullptr;
};

}  // namespace btl
