#pragma once

// The local channel ("lx:host:port"): links two processes of one machine and one user. Every
// local link of an installation runs on it (the Kernel's "lx:localhost:kdep%d" and siblings,
// the status, logging, audit and shell links). Implements the interfaces of BTLIpcIO.h.
//
// On Linux a channel is a non-blocking AF_UNIX stream socket. The listener's socket file is
// "BTL_LX.<host>.<port>" in the run folder ($PLEXARO_RUN, default $PLEXARO_HOME/run, created
// mode 0700 when missing; a '/' or '%' in host or port is written as %2F or %25 so the name
// stays one entry). Names keep their case: an address that differs from the listener's only in
// case finds no listener.
//
// Handshake: as soon as it has accepted a client, the server sends the channel's 16-byte GUID
// (Data1 as 32-bit little-endian, Data2 and Data3 as 16-bit little-endian, then the 8 bytes of
// Data4); the client's connection counts as made once it has all 16 bytes. After that the
// socket carries the link's bytes unchanged, both ways (for the framed driver: the signature,
// then frames).
//
// Who may connect: both sides check the peer's user with SO_PEERCRED and refuse any other uid
// than their own (error line; the server closes the connection, the client reports a failed
// attempt).
//
// Back-pressure comes from the socket buffers: Write answers eIpcIOWouldBlock when they are
// full and OnIpcIOWrite follows once the peer has read. When either process ends, the other
// side reads what is left and then gets OnIpcIOClose.

#include <array>
#include <cstdint>
#include <string>

#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcSocketBase.h"

namespace btl {

// The 16 bytes of a channel's GUID as they travel in the handshake.
using BTLIpcLxGuid = std::array<unsigned char, 16>;

class BTLIpcIOLx;

// The client side of one local-channel connection attempt.
//
// Connect fails at once (false, logged, the sink not called) when nobody listens on the
// address, when the listener belongs to another user, or when no socket can be made; it waits
// at most 250 ms for room in a listener's backlog. Otherwise the outcome comes from
// OnObjectSignalled once the GUID has arrived (OnIpcConnectSuccess with a new open BTLIpcIOLx)
// or the server closed before sending it (OnIpcConnectFailure); OnObjectSignalled then answers
// false. One connector serves one attempt.
class BTLIpcLxConnector : public IBTLIpcConnector, private BTLNonCopyable {
public:
    BTLIpcLxConnector();
    // Closes the socket if the attempt is still under way.
    ~BTLIpcLxConnector() override;

    HANDLE GetHandle() const override { return m_watch.GetHandle(); }
    bool Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

private:
    void DropSocket();

    IBTLIpcConnectorSink* m_pSink = nullptr;
    BTLIpcAddress m_address;
    int m_socket = -1;
    BTLFdWatch m_watch;
    BTLIpcLxGuid m_guid{};
    size_t m_nGuidBytes = 0;
};

// The server side: the listening socket of one local-channel address.
//
// Listen creates the run folder if needed and binds the socket file. A socket file left by a
// process that died is removed only after a probe connect to it fails; while another listener
// answers on it, Listen fails. OnObjectSignalled accepts one client per call, checks its user,
// sends it a fresh GUID and hands the channel to OnIpcAccept; it always answers true. Close
// stops listening and removes the socket file (unless another listener has replaced it).
class BTLIpcLxAcceptor : public IBTLIpcAcceptor, private BTLNonCopyable {
public:
    BTLIpcLxAcceptor();
    // Runs Close.
    ~BTLIpcLxAcceptor() override;

    HANDLE GetHandle() const override { return m_watch.GetHandle(); }
    // Stops any earlier listening first. false (logged) when listening could not start.
    bool Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) override;
    void Close() override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

    // The socket file being listened on; empty when not listening.
    const std::string& GetSocketPath() const { return m_path; }

private:
    IBTLIpcAcceptorSink* m_pSink = nullptr;
    BTLIpcAddress m_address;
    int m_socket = -1;
    BTLFdWatch m_watch;
    std::string m_path;
    // Identity of the socket file this acceptor bound, so Close removes only its own.
    uint64_t m_nFileDevice = 0;
    uint64_t m_nFileInode = 0;
};

// One open local channel (see BTLIpcIOStreamSocket for Read, Write and the callbacks).
// ReadRemoteName always answers false. IsOpen is false once the peer has gone and everything
// it sent has been read. A lost link is
// logged at message level; a sink that closes the channel inside OnIpcIORead or OnIpcIOWrite
// gets OnIpcIOClose right after its callback returns, in the same turn.
class BTLIpcIOLx : public BTLIpcIOStreamSocket {
public:
    // A channel with no socket (closed).
    BTLIpcIOLx();
    ~BTLIpcIOLx() override;

    bool IsOpen() override;
    bool ReadRemoteName(std::string& name) override { return false; }

    // The GUID of the handshake (the same on both sides).
    const BTLIpcLxGuid& GetGuid() const { return m_guid; }

protected:
    void OnLinkLost(int error) override;
    void OnWriteFailed(int error) override;
    bool ReportsCloseAfterOwnerClose() const override { return true; }

private:
    friend class BTLIpcLxConnector;
    friend class BTLIpcLxAcceptor;
    // Takes over `socket` (connected, non-blocking).
    BTLIpcIOLx(int socket, const BTLIpcAddress& address);
    // Records the GUID and starts watching the socket. false (logged) when it cannot be
    // watched.
    bool Initialize(bool asServer, const BTLIpcLxGuid& guid);

    BTLIpcAddress m_address;
    BTLIpcLxGuid m_guid{};
    int m_nPendingSocket = -1;
};

}  // namespace btl
