#pragma once

// GCSocket: an IPv4 TCP socket driven by the messages of its owning thread. A client
// connection (Connect), a listener (Listen) or an accepted connection (Attach); derived classes
// override the virtual operations to react to data, connection and close events.
//
// Notices come as message 0x439 (kSocketWinMessage) to the object's hidden window, with the
// socket as wParam and the FD_* event with its error as lParam, as Windows Sockets posts them:
// FD_READ comes again once Receive has read, FD_WRITE after a SendRaw that would have blocked,
// FD_ACCEPT after the accept. Message 0x43A (kSocketPostedMessage), posted with PostMessage,
// runs OnPostedMessage later on the same thread, after the callback that posted it has
// returned.
//
// Threads: created, used and destroyed on one thread, whose messages are dispatched (the
// thread's btl::BTLEventManager loop does so). Every virtual operation runs there and may
// close, send or reconnect the same object. Nothing is locked.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Brantel/BTLIpcSocketWin.h"

namespace plexaro::sockets {
class PostedMessageTarget;
}

class CLogThrottle;

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;

// The message that a socket posts to itself to run code later on its thread.
inline constexpr uint32_t kSocketPostedMessage = btl::WM_USER + 58;  // 1082

class GCSocket : protected btl::BTLIpcSocketWinBase {
public:
    enum State : int32_t { eClosed = 0, eConnecting = 1, eConnected = 2 };

    // Creates the hidden window on the calling thread. State closed, no socket.
    GCSocket();
    // Close, then the window goes; messages still queued for it are dropped.
    ~GCSocket() override;
    GCSocket(const GCSocket&) = delete;
    GCSocket& operator=(const GCSocket&) = delete;

    // Opens a client connection without blocking: true when it is made (state connected) or
    // under way (state connecting; OnConnectSocket, OnConnect and OnSend follow when it is
    // made, OnClose when it fails). false, logged, when it cannot be started.
    bool Connect(const char* host, const char* port);
    // Listens on every local address; `port` is a decimal number or a TCP service name.
    // true: state connected. false, logged, otherwise. Each accepted connection comes to
    // OnAcceptSocket, then OnAccept, which own it (Attach it to an object or close it). An
    // accept that fails other than for want of a waiting connection (out of descriptors, say)
    // logs "Failed to accept new connection, closing socket. WSA Error : <errno>." (at most as
    // a CLogThrottle allows) and the listener accepts again after a pause of one second.
    bool Listen(const char* port);
    // Adopts a connected socket (from OnAccept). false, logged, when it cannot be watched; the
    // socket is then closed.
    bool Attach(SOCKET socket);
    // Closes the socket without notification; state closed. Connect, Listen and Attach do not
    // close a socket still held: call this first.
    void Close();
    // Close, then OnClose.
    void CloseAndNotify();

    bool IsConnected() const { return m_nState == eConnected; }
    bool IsOpen() const { return m_nState != eClosed; }
    State GetState() const { return static_cast<State>(m_nState); }
    SOCKET GetSocket() const { return m_socket.load(); }
    // "L:<host>,<port> R:<host>,<port>" as Connect, Listen or Attach set it.
    const std::string& GetDescription() const { return m_description; }

    // Sends as much as the socket takes now, in calls of at most 100 bytes. Closed: false,
    // `sent` untouched. Connecting: true, sent 0. Connected: true with sent = length, or sent
    // = the bytes taken before the socket would block (true; FD_WRITE follows when there is
    // room) or failed (false).
    bool SendRaw(const void* data, uint32_t length, uint32_t& sent);
    // One read of what waits, at most `size` bytes. Not connected: false, `received`
    // untouched. A failed read: false, received 0.
    bool Receive(void* buffer, uint32_t size, uint32_t& received);

    // Posts message 0x43A with the two values to this object's window; OnPostedMessage gets
    // them in a later turn of the thread's loop. false when the thread has no message queue.
    bool PostMessage(uintptr_t wParam, intptr_t lParam);

    // The dispatcher of message 0x439.
    void OnSocketEvent(SOCKET socket, intptr_t eventWord);

    // Fills `address` (cleared first, IPv4): a port starting with a digit is a decimal number,
    // else a TCP service name; a null host is any local address, a host starting with a digit a
    // dotted address, else a name whose first IPv4 address is taken. false when either fails.
    static bool ResolveAddress(const char* host, const char* port, sockaddr_in& address);
    // The first port from `first` to `last` that a new socket can bind to on any local
    // address; 0 when none (or first > last). Only a probe: the caller then listens on it.
    static int32_t FindFreePort(int32_t first, int32_t last);

protected:
    virtual void OnAccept(SOCKET socket) {}
    virtual void OnReceive() {}
    virtual void OnSend() {}
    virtual void OnConnect() {}
    virtual void OnClose() {}
    virtual intptr_t OnPostedMessage(uintptr_t wParam, intptr_t lParam) { return 0; }
    virtual void OnAcceptSocket(SOCKET socket) {}
    virtual void OnConnectSocket(SOCKET socket) {}

    // For a connection that stopped reading (it left an FD_READ unanswered to hold the peer
    // back): FD_READ comes again while bytes wait.
    void ResumeReadNotices();

private:
    friend class plexaro::sockets::PostedMessageTarget;

    void OnSocketMessage(uintptr_t socket, intptr_t eventWord) override;
    void AcceptStep();
    void ConnectCompleted();
    void OnAcceptRetry(SOCKET socket);

    int32_t m_nState = eClosed;
    bool m_bInReadEvent = false;
    bool m_bReadTaken = false;
    std::string m_description;
    plexaro::sockets::PostedMessageTarget* m_pPosted = nullptr;
    // Made by a listener's first failed accept.
    std::unique_ptr<CLogThrottle> m_pAcceptThrottle;
};
