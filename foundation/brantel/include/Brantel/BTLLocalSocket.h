#pragma once

// A plain local stream socket for a request/reply endpoint of one machine and one user: a
// socket file in a folder (the installation's private run folder), which only processes of
// this user may use. The bytes are the endpoint's own: no handshake is added (the local
// channel "lx:" of BTLIpcLx.h is the one for the system's links).
//
// Threads: each object belongs to one thread, which waits on its handle.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Brantel/BTLKernelObject.h"

namespace btl {

// One connected socket (non-blocking), owned by this object.
class BTLLocalConnection : public IBTLKernelObject {
public:
    BTLLocalConnection() = default;
    ~BTLLocalConnection() override;
    BTLLocalConnection(const BTLLocalConnection&) = delete;
    BTLLocalConnection& operator=(const BTLLocalConnection&) = delete;

    // Readable when bytes or the peer's close wait.
    HANDLE GetHandle() const override { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Reads at most `size` bytes: the count read, 0 once the peer has closed, or -1 with errno
    // set (EAGAIN when nothing waits).
    ptrdiff_t Read(void* buffer, size_t size);
    // Writes at most `size` bytes without waiting: the count written, or -1 with errno set. A
    // peer that has gone is an error (EPIPE), never a signal.
    ptrdiff_t Write(const void* bytes, size_t size);
    void Close();

private:
    friend class BTLLocalListener;
    HANDLE m_fd = kInvalidHandle;
};

// The listening socket file.
class BTLLocalListener : public IBTLKernelObject {
public:
    enum class EAccept { eNone, eAccepted, eRefused };

    BTLLocalListener() = default;
    // Runs Close.
    ~BTLLocalListener() override;
    BTLLocalListener(const BTLLocalListener&) = delete;
    BTLLocalListener& operator=(const BTLLocalListener&) = delete;

    // Listens on the socket file `name` in `folder` (which must exist), mode 0600, after
    // closing any earlier one. A socket file that nobody answers on (left by a process that
    // died) is replaced; one that a live listener answers on is not. false (errno set) when
    // listening cannot start.
    bool Listen(const std::string& folder, const std::string& name, int backlog);
    // Stops listening and removes the socket file, unless another listener has replaced it.
    void Close();

    // Readable when a connection waits.
    HANDLE GetHandle() const override { return m_fd; }
    bool IsListening() const { return m_fd >= 0; }
    // The socket file's path; empty when not listening.
    const std::string& GetPath() const { return m_path; }

    // Takes one waiting connection into `connection` (closing what it held). eRefused when
    // the peer runs as another user (or its user cannot be read): the connection is closed
    // then and `peerUid` tells the user. eNone when no connection waits or accepting failed.
    EAccept Accept(BTLLocalConnection& connection, uint32_t& peerUid);

private:
    HANDLE m_fd = kInvalidHandle;
    std::string m_path;
    // Identity of the socket file this listener bound, so that Close removes only its own.
    uint64_t m_fileDevice = 0;
    uint64_t m_fileInode = 0;
};

// Connects to the socket file `name` in `folder`, sends `request` and reads the answer until
// `answerSize` bytes have come or the listener closes; each step waits at most `timeout_s`
// seconds. false (errno set) when connecting or sending fails, or when fewer bytes came.
bool BTLLocalRequest(const std::string& folder, const std::string& name, const std::string& request,
                     size_t answerSize, std::string& answer, int timeout_s);

}  // namespace btl
