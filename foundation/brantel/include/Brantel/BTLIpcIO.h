#pragma once

// The transport interfaces that every protocol (local channel, TCP, shared memory) implements:
// a connector (client side of a link), an acceptor (server side) and an IO (one open link, a
// two-way byte channel). Message drivers sit on an IBTLIpcIO and never know which protocol
// carries it; programs create connectors and acceptors only through the transport factory, so
// the protocol is chosen by the address text alone.
//
// Connectors, acceptors and IOs are kernel objects and their own event-manager sinks: the owner
// registers each with its event manager as object and sink at once
// (`RegisterObject(io, io)`), and the object turns a signal on its handle into the callbacks of
// its sink interface below, on that event manager's thread.
//
// Ownership and deletion: a connected IO handed to a sink belongs to the receiver from then on.
// Nobody deletes an IO, driver or connector inside one of its own callbacks: the owner takes the
// pointer out of its member and hands it to the event manager's deferred deletion
// (`btl::TDeferDelete`), which deletes it at the end of the current loop turn.
//
// Failures of Connect, Listen, Read, Write and Close are logged by the implementation and
// reported through results and callbacks; no exception leaves them in normal operation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLKernelObject.h"

namespace btl {

class IBTLIpcIOSink;
class IBTLIpcConnectorSink;
class IBTLIpcAcceptorSink;

// One open link: a two-way byte channel.
//
// Contract:
//  - The owner sets the sink before registering the IO (as object and sink) with its event
//    manager; a signalled handle makes the IO call the sink on the event manager's thread.
//  - `Read` copies up to `size` bytes of what has arrived: eIpcIOSuccess with `count` >= 1,
//    eIpcIOWouldBlock (count 0) when nothing is there, eIpcIOClosed when the link is lost
//    (whatever `count` says). It may return fewer bytes than are waiting; callers read until
//    eIpcIOWouldBlock. Bytes that arrived before the peer closed are all readable before
//    eIpcIOClosed is returned or OnIpcIOClose is called.
//  - `Write` takes up to `size` bytes: eIpcIOSuccess with the count taken (>= 1, possibly fewer
//    than size), eIpcIOWouldBlock when no byte can be taken now (OnIpcIOWrite follows once
//    there is room again), or eIpcIOClosed.
//  - OnIpcIORead comes when data has arrived (and again on the next loop turn while unread
//    data remains); the sink reads until eIpcIOWouldBlock, or stops early and is called again.
//  - OnIpcIOClose comes once when the link is lost; afterwards OnObjectSignalled returns false
//    (the event manager unregisters the IO) and no further callback comes.
//  - `Close` ends the link at once and makes no callback itself; the owner reads and writes no
//    more after it and unregisters the IO. The peer learns of it through its own OnIpcIOClose.
//  - `Read`, `Close` and all callbacks happen on the event manager's thread. `Write` may also
//    come from other threads of the owner, which serialise their writes themselves (the framed
//    message driver writes under its write lock).
class IBTLIpcIO : public IBTLKernelObject, public IBTLEventManagerSink {
public:
    enum IpcIOResult {
        eIpcIOSuccess = 0,     // bytes were moved; the count says how many (at least 1)
        eIpcIOClosed = 1,      // the channel is closed or has failed; the link is lost
        eIpcIOWouldBlock = 2,  // nothing can be moved now: no data to read, or no room to write
    };

    // Closes the link if it is still open.
    ~IBTLIpcIO() override = default;
    HANDLE GetHandle() const override = 0;

    // The sink that receives this IO's callbacks; not owned.
    virtual void SetSink(IBTLIpcIOSink* sink) = 0;
    virtual IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) = 0;
    virtual IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) = 0;

    // A piece of a gathered write.
    struct Slice {
        const unsigned char* data;
        size_t size;
    };
    // Takes bytes from `slices` in order, as Write does from one buffer: eIpcIOSuccess with
    // `count` the bytes taken from the front of the slices (>= 1, possibly fewer than all),
    // eIpcIOWouldBlock or eIpcIOClosed. The default offers each slice to Write in pieces of
    // at most 2048 bytes; channels that can take several pieces in one call do so.
    virtual IpcIOResult WriteGather(const Slice* slices, size_t sliceCount, uint64_t& count);
    // A piece of room for a scattered read.
    struct ReadSlice {
        unsigned char* data;
        size_t size;
    };
    // Fills `slices` in order, as Read fills one buffer: eIpcIOSuccess with `count` the bytes
    // placed from the front of the slices (>= 1, possibly fewer than room), eIpcIOWouldBlock or
    // eIpcIOClosed. The default reads each slice in turn until one is not filled; channels that
    // can fill several in one call do so.
    virtual IpcIOResult ReadScatter(const ReadSlice* slices, size_t sliceCount, uint64_t& count);
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // The peer's name where the protocol knows one (TCP: its address); false otherwise (shared
    // memory and local channels always answer false).
    virtual bool ReadRemoteName(std::string& name) = 0;
};

// The callbacks of one IO, on the thread of the event manager it is registered with.
class IBTLIpcIOSink {
public:
    // Data can be read.
    virtual void OnIpcIORead() = 0;
    // Room for writing appeared after a Write answered eIpcIOWouldBlock.
    virtual void OnIpcIOWrite() = 0;
    // The link closed or failed. Comes once; no callback follows it.
    virtual void OnIpcIOClose() = 0;

protected:
    ~IBTLIpcIOSink() = default;
};

// The client side of a link. A connector serves one attempt: programs create a new connector
// for each attempt and delete the old one (through deferred deletion inside a callback).
//
// Contract:
//  - The handle exists from construction, so the owner may register the connector (as object
//    and sink) before calling `Connect`.
//  - `Connect` stores the sink and a copy of the address and starts one attempt. true: under
//    way, the outcome comes through the sink. false: failed at once, logged, the sink is not
//    called.
//  - The outcome comes from the connector's OnObjectSignalled: OnIpcConnectSuccess(address,
//    io) hands over a new open IO that the sink owns from then on, or OnIpcConnectFailure
//    (address) reports the failed attempt, exactly once either way. OnObjectSignalled then
//    returns false, so the event manager unregisters the connector. The address passed is the
//    connector's copy.
class IBTLIpcConnector : public IBTLKernelObject, public IBTLEventManagerSink {
public:
    ~IBTLIpcConnector() override = default;
    HANDLE GetHandle() const override = 0;
    virtual bool Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) = 0;
};

class IBTLIpcConnectorSink {
public:
    // `io` is open and owned by the sink from now on.
    virtual void OnIpcConnectSuccess(const BTLIpcAddress& address, IBTLIpcIO* io) = 0;
    virtual void OnIpcConnectFailure(const BTLIpcAddress& address) = 0;

protected:
    ~IBTLIpcConnectorSink() = default;
};

// The server side of a link, listening for clients.
//
// Contract:
//  - The owner calls `Listen` and registers the acceptor as object and sink. true: listening;
//    false: failed, logged.
//  - Every accepted link is handed to OnIpcAccept(io); the sink owns the IO. The acceptor's
//    OnObjectSignalled returns true: it stays registered and listens for the next client.
//  - `Close` stops listening; the owner then unregisters and deletes the acceptor.
class IBTLIpcAcceptor : public IBTLKernelObject, public IBTLEventManagerSink {
public:
    ~IBTLIpcAcceptor() override = default;
    HANDLE GetHandle() const override = 0;
    virtual bool Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) = 0;
    virtual void Close() = 0;
};

class IBTLIpcAcceptorSink {
public:
    // `io` is open and owned by the sink from now on.
    virtual void OnIpcAccept(IBTLIpcIO* io) = 0;

protected:
    ~IBTLIpcAcceptorSink() = default;
};

}  // namespace btl
