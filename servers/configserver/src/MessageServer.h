#pragma once

// The listening servers of the Configuration Server: one thread each, with its own event loop,
// an acceptor on one address and the set of its live and recently closed client connections.
// A derived server makes the connection object for each accepted link (CreateConnection) and
// may react when one closes (OnConnectionClosed).
//
// A connection is a protocol codec on one accepted link. Its requests never run on the server
// thread: the connection turns them into work items for a configuration thread, which answers
// later through the connection's codec. A work item holds the connection by plain reference,
// so a closed connection stays alive for c_closedLifetimeMs before a housekeeping pass destroys
// it; it is never reopened.
//
// Threads: StartListening and destruction on the owning (main) thread; accept, read, close and
// housekeeping on the server thread; a close may also be reported on a configuration thread
// whose write found the link gone. The connection set is guarded by the server's lock.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MessageServerException : public btl::BTLException {
public:
    explicit MessageServerException(const std::string& message)
        : text_("MessageServerException: " + message) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

namespace nvlcfg {

class CMessageServerBase;

// What the server keeps of each connection, independent of its protocol.
class IClientConnection {
public:
    virtual ~IClientConnection() = default;
    virtual btl::IBTLIpcIO* GetConnectionIO() = 0;

private:
    friend class CMessageServerBase;
    template <class TCodec>
    friend class TClientConnection;
    std::atomic<btl::BTLEventManager*> eventManager_{nullptr};
    std::atomic<uint32_t> closingTick_{0};  // 0 while open
    std::atomic<uint32_t> activity_{1};
    CMessageServerBase* server_ = nullptr;
};

class CMessageServerBase : public btl::BTLThread,
                           public btl::IBTLIpcAcceptorSink,
                           public btl::IBTLEventManagerSink {
public:
    // How long a closed connection is kept for the work items that still refer to it.
    static constexpr uint32_t c_closedLifetimeMs = 300000;

    // `threadName` names the server in its log lines. Throws btl::BTLWTmrCreateException.
    explicit CMessageServerBase(std::string threadName);
    ~CMessageServerBase() override;

    // Creates the acceptor on `address`, arms the housekeeping timer and starts the thread.
    // Throws MessageServerException (or btl::BTLWTmrSetException) when it cannot listen.
    // `idleTimeoutMs` 0: no connection is ever closed for silence.
    void StartListening(const std::string& address, uint32_t idleTimeoutMs);
    // Stops the server's event loop; the thread then closes the acceptor and every connection.
    int RequestStop() override;

    // The number of connections held, open or recently closed.
    size_t ConnectionCount() const;
    // Runs one housekeeping pass at `now` (normally done on each timer expiry).
    void Housekeeping(uint32_t now);

    // Called by a connection whose link has closed (any thread).
    void OnClientClosed(IClientConnection& connection);

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;
    void OnIpcAccept(btl::IBTLIpcIO* io) override;
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

protected:
    // A new connection on `io` (which it wraps and from then on owns), or null.
    virtual std::unique_ptr<IClientConnection> CreateConnection(btl::IBTLIpcIO* io) = 0;
    virtual void OnConnectionClosed(IClientConnection&) {}
    // Derived destructors call this first, so that no connection outlives its derived server.
    void StopAndRelease();

private:
    void MarkClosed(IClientConnection& connection, uint32_t now);
    void ReleaseAll();

    std::string threadName_;
    btl::BTLEventManager eventManager_;
    btl::BTLWaitableTimer timer_;
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor_;
    std::string address_;
    uint32_t idleTimeoutMs_ = 0;
    uint32_t lastIdleCheck_;
    bool started_ = false;
    mutable std::recursive_mutex lock_;
    std::vector<std::unique_ptr<IClientConnection>> connections_;
};

// Owns the IO of a connection; a base placed before the codec, so that the IO outlives the
// codec's driver.
struct CConnectionIOHolder {
    explicit CConnectionIOHolder(btl::IBTLIpcIO* io) : io_(io) {}
    ~CConnectionIOHolder() {
        if (io_ && io_->IsOpen()) io_->Close();
    }
    std::unique_ptr<btl::IBTLIpcIO> io_;
};

// A connection over the codec `TCodec` (a framed-driver sink built from an IO and its sink).
// The concrete class derives from this and from the codec's sink interface, and passes itself
// as that sink. It owns the IO and closes it on destruction.
template <class TCodec>
class TClientConnection : private CConnectionIOHolder, public TCodec, public IClientConnection {
public:
    template <class TSink>
    TClientConnection(btl::IBTLIpcIO* io, TSink* sink)
        : CConnectionIOHolder(io), TCodec(io, sink) {}
    ~TClientConnection() override = default;
    TClientConnection(const TClientConnection&) = delete;
    TClientConnection& operator=(const TClientConnection&) = delete;

    btl::IBTLIpcIO* GetConnectionIO() override { return io_.get(); }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        activity_.store(1);
        TCodec::OnIpcDriverReadMsg(driver, msgId, bodyLength);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override {
        if (server_ != nullptr) server_->OnClientClosed(*this);
        TCodec::OnIpcDriverClose(driver);
    }
};

// A server whose connections are `TConnection`s made from the accepted IO alone.
template <class TConnection>
class TMessageServer : public CMessageServerBase {
public:
    using CMessageServerBase::CMessageServerBase;
    ~TMessageServer() override { StopAndRelease(); }

protected:
    std::unique_ptr<IClientConnection> CreateConnection(btl::IBTLIpcIO* io) override {
        return std::make_unique<TConnection>(io);
    }
};

}  // namespace nvlcfg
