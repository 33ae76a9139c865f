#pragma once

// The TCP transport ("tcp:host:port"): a connector, an acceptor and the byte channel over one
// connected socket, implementing the interfaces of BTLIpcIO.h. IPv4 stream sockets, all
// non-blocking, each driven by the event manager of the thread that owns it. Programs get them
// through BTLIpcFactory; code may also construct them directly (and derive from the acceptor).
//
// Addresses: the port is a decimal number (0 to 65535; a listener on port 0 gets an ephemeral
// port, see GetBoundPort) or a service name looked up for "tcp". The host is empty (listen: every
// interface; connect: this machine), a dotted IPv4 address, or a name resolved with getaddrinfo
// (the first IPv4 address is used).
//
// Every failure is logged at error level (a failed accept as a warning) with the errno value
// and its text, and reported through results and callbacks; nothing throws except the
// constructors (BTLEvtCreateException when no epoll set can be made).

#include <cstdint>

#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcSocketBase.h"

namespace btl {

// The client side of one TCP connection attempt.
//
// Connect resolves the address and starts a non-blocking connect; the outcome always comes
// from OnObjectSignalled on a later loop turn (also when the connection was made at once):
// OnIpcConnectSuccess with a new open BTLIpcIOSocket that the sink owns, or OnIpcConnectFailure
// (nobody listening, unreachable, reset); OnObjectSignalled then answers false. One connector
// serves one attempt.
class BTLIpcSocketConnector : public BTLIpcSocketBase,
                              public IBTLIpcConnector,
                              private BTLNonCopyable {
public:
    BTLIpcSocketConnector();
    // Closes a socket still held.
    ~BTLIpcSocketConnector() override;

    HANDLE GetHandle() const override { return m_watch.GetHandle(); }
    // false (logged, sink not called) when no socket can be made, the address does not
    // resolve, or the connect fails locally at once.
    bool Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

private:
    void DropSocket();

    BTLIpcAddress m_address;
    BTLFdWatch m_watch;
    IBTLIpcConnectorSink* m_pSink = nullptr;
    // A refusal that connect() reported at once, delivered through the sink like a late one.
    int m_nEarlyError = 0;
};

// The server side: a listening TCP socket.
//
// Listen binds with SO_REUSEADDR (a restarted server binds again at once); while the port is
// held by another listener it retries every 100 ms for up to 5 seconds (blocking the caller),
// then fails. OnObjectSignalled accepts one connection per call and hands it to OnIpcAccept as
// a new open BTLIpcIOSocket; it always answers true.
class BTLIpcSocketAcceptor : public BTLIpcSocketBase,
                             public IBTLIpcAcceptor,
                             private BTLNonCopyable {
public:
    explicit BTLIpcSocketAcceptor(uint32_t backlog = 16);
    // Runs Close.
    ~BTLIpcSocketAcceptor() override;

    HANDLE GetHandle() const override { return m_watch.GetHandle(); }
    // Stops any earlier listening first. false (logged) when listening could not start.
    bool Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) override;
    // Stops listening; nothing when not listening.
    void Close() override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

    // The local port being listened on (the chosen one after listening on port 0); 0 when not
    // listening.
    uint16_t GetBoundPort() const;

private:
    BTLFdWatch m_watch;
    IBTLIpcAcceptorSink* m_pSink = nullptr;
    uint32_t m_nBacklog;
};

// One TCP connection (see BTLIpcIOStreamSocket for Read, Write and the callbacks). Send and
// receive buffers are set to 4096 bytes. ReadRemoteName gives the peer's dotted IPv4 address.
class BTLIpcIOSocket : public BTLIpcIOStreamSocket {
public:
    BTLIpcIOSocket() = default;
    ~BTLIpcIOSocket() override = default;

    bool ReadRemoteName(std::string& name) override { return ReadRemoteIPAddress(name); }

protected:
    friend class BTLIpcSocketConnector;
    friend class BTLIpcSocketAcceptor;
    // Takes over a connected socket. When its buffers cannot be set or it cannot be watched,
    // the socket is closed (logged): the channel then reports IsOpen false and Read and Write
    // answer eIpcIOClosed.
    void Attach(int socket);
};

}  // namespace btl
