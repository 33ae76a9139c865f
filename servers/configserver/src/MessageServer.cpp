#include "MessageServer.h"

#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>

#include <algorithm>

namespace nvlcfg {

namespace {

// The first housekeeping pass 5 s after listening starts (100 ns units, relative).
constexpr int64_t c_firstHousekeepingDue = -50000000;
constexpr int32_t c_housekeepingPeriodMs = 1000;
constexpr uint32_t c_firstIdleCheckDelayMs = 10000;

// A closing tick that would read 0 is kept as 1: 0 means "open".
uint32_t ClosingTick(uint32_t now) {
    return now == 0 ? 1 : now;
}

}  // namespace

CMessageServerBase::CMessageServerBase(std::string threadName)
    : threadName_(std::move(threadName)),
      lastIdleCheck_(btl::GetTickCount() + c_firstIdleCheckDelayMs) {}

CMessageServerBase::~CMessageServerBase() {
    StopAndRelease();
}

void CMessageServerBase::StopAndRelease() {
    if (started_) {
        started_ = false;
        try {
            Stop(60000);
        } catch (const btl::BTLException&) {
            // The thread has gone already.
        }
    }
    ReleaseAll();
}

void CMessageServerBase::StartListening(const std::string& address, uint32_t idleTimeoutMs) {
    btl::LogInfo("Initialising listening server for [%s].", threadName_.c_str());
    address_ = address;
    idleTimeoutMs_ = idleTimeoutMs;
    if (acceptor_) {
        btl::LogFatal("Logic error: StartListening() has already been called previously.");
        return;
    }
    btl::BTLIpcAddress parsed;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(address, parsed, true)) {
        throw MessageServerException("Unable to create IPC acceptor for listening address " +
                                     address + ".");
    }
    acceptor_.reset(btl::BTLIpcFactory::CreateAcceptor(parsed, false));
    if (!acceptor_) {
        throw MessageServerException("Unable to create IPC acceptor for listening address " +
                                     address + ".");
    }
    if (!eventManager_.RegisterObject(acceptor_.get(), acceptor_.get())) {
        acceptor_.reset();
        throw MessageServerException("Unable to register listening address " + address +
                                     " with the EventManager.");
    }
    if (!acceptor_->Listen(parsed, this)) {
        eventManager_.UnregisterObject(acceptor_.get());
        acceptor_.reset();
        throw MessageServerException("Unable to start listening on address " + address + ".");
    }
    timer_.Set(c_firstHousekeepingDue, c_housekeepingPeriodMs, false);
    if (!eventManager_.RegisterObject(&timer_, this)) {
        throw MessageServerException("Unable to register housekeeping sink.");
    }
    Start();
    started_ = true;
}

int CMessageServerBase::RequestStop() {
    // The quit message goes to the server thread's own queue, which its loop reads.
    return BTLThread::RequestStop();
}

uint32_t CMessageServerBase::ThreadMain(void*) {
    try {
        eventManager_.Run();
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown by eventManager.Run() in %s: [%s]", threadName_.c_str(),
                    e.what());
    }
    eventManager_.UnregisterObject(&timer_);
    if (acceptor_) {
        eventManager_.UnregisterObject(acceptor_.get());
        acceptor_->Close();
        acceptor_.reset();
    }
    ReleaseAll();
    return 0;
}

std::string& CMessageServerBase::GetThreadName(std::string& name) {
    name = threadName_;
    return name;
}

void CMessageServerBase::OnIpcAccept(btl::IBTLIpcIO* io) {
    std::unique_ptr<IClientConnection> connection;
    try {
        connection = CreateConnection(io);
    } catch (const std::exception& e) {
        btl::LogErr("%s", e.what());
    }
    if (!connection) {
        io->Close();
        delete io;
        btl::LogWarn("Unable to create codec.");
        return;
    }
    connection->server_ = this;
    if (!eventManager_.RegisterObject(io, io)) {
        io->Close();
        btl::LogWarn("Unable to accept connect. Cannot register with event manager.");
        return;  // the connection owns and deletes the IO
    }
    connection->eventManager_.store(&eventManager_);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    connections_.push_back(std::move(connection));
}

void CMessageServerBase::OnClientClosed(IClientConnection& connection) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = std::find_if(
        connections_.begin(), connections_.end(),
        [&](const std::unique_ptr<IClientConnection>& c) { return c.get() == &connection; });
    if (found == connections_.end()) return;
    btl::IBTLIpcIO* io = connection.GetConnectionIO();
    if (io->IsOpen()) io->Close();
    OnConnectionClosed(connection);
    if (connection.closingTick_.load() == 0)
        connection.closingTick_.store(ClosingTick(btl::GetTickCount()));
}

void CMessageServerBase::MarkClosed(IClientConnection& connection, uint32_t now) {
    btl::BTLEventManager* eventManager = connection.eventManager_.exchange(nullptr);
    btl::IBTLIpcIO* io = connection.GetConnectionIO();
    if (eventManager != nullptr) eventManager->UnregisterObject(io);
    if (io->IsOpen()) io->Close();
    OnConnectionClosed(connection);
    connection.closingTick_.store(ClosingTick(now));
}

void CMessageServerBase::Housekeeping(uint32_t now) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bool idleCheck = false;
    if (idleTimeoutMs_ != 0 &&
        static_cast<int32_t>(now - lastIdleCheck_) >= static_cast<int32_t>(idleTimeoutMs_)) {
        lastIdleCheck_ = now;
        idleCheck = true;
    }
    for (auto it = connections_.begin(); it != connections_.end();) {
        IClientConnection& connection = **it;
        const uint32_t closing = connection.closingTick_.load();
        if (closing == 0) {
            const bool gone = !connection.GetConnectionIO()->IsOpen();
            const bool idle = idleCheck && connection.activity_.load() == 0;
            if (gone || idle) MarkClosed(connection, now);
            // A silent connection is one that has read nothing since the last check.
            if (idleCheck) connection.activity_.store(0);
            ++it;
        } else if (static_cast<uint32_t>(now - closing) < c_closedLifetimeMs) {
            ++it;
        } else {
            btl::BTLEventManager* eventManager = connection.eventManager_.exchange(nullptr);
            if (eventManager != nullptr)
                eventManager->UnregisterObject(connection.GetConnectionIO());
            it = connections_.erase(it);
        }
    }
}

bool CMessageServerBase::OnObjectSignalled(const btl::IBTLKernelObject*) {
    Housekeeping(btl::GetTickCount());
    return true;
}

size_t CMessageServerBase::ConnectionCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return connections_.size();
}

void CMessageServerBase::ReleaseAll() {
    std::vector<std::unique_ptr<IClientConnection>> connections;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) {
        btl::BTLEventManager* eventManager = connection->eventManager_.exchange(nullptr);
        if (eventManager != nullptr) eventManager->UnregisterObject(connection->GetConnectionIO());
    }
    connections.clear();
}

}  // namespace nvlcfg
