#pragma once

// The log forwarder of a server or handler process: every entry of the process log (levels 0 to
// 6) is sent over a reconnecting local link to the Status Server's logging address, and the
// running counts of Error and Warn entries are handed to a counter sink.
//
//   nvllog::CLoggingProc::Instance()->Start("PlexaroKernel", &eventManager, &sink);
//   ... every second, on the event manager's thread: CLoggingProc::Instance()->Tick();
//   nvllog::CLoggingProc::Instance()->Stop();
//
// Threads: Start, Tick and Stop run on the thread of the event manager given to Start. The
// logging callback runs on whichever thread logs; it, Tick, Start and Stop serialise on the
// process logging mutex (waited for at most 30000 ms; a time-out proceeds without it). The
// counter sink is called on the logging thread while that mutex is held, so it must only hand
// the count on (post a message, set an event), never block.
//
// Failures: while the link is down, entries reach only the local log file; nothing is queued.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLSingleton.h>

#include <cstdint>
#include <memory>
#include <string>

#include "PlexaroCore/LogMsg.h"

namespace btl {
class BTLEventManager;
class IBTLIpcIO;
}  // namespace btl

namespace nvllog {

// Told about every new Error (isError true) or Warn (false) count; counts start at 0 with
// Start and never go down.
class ILogEventCountSink {
public:
    virtual void OnLogEventCount(bool isError, uint32_t count) = 0;

protected:
    ~ILogEventCountSink() = default;
};

// The client endpoint of the logging link: the logger codec on the connector's channel.
class CLoggingEndpoint final : public ILoggerSink {
public:
    struct InitParams {};

    explicit CLoggingEndpoint(InitParams) {}
    ~CLoggingEndpoint();
    CLoggingEndpoint(const CLoggingEndpoint&) = delete;
    CLoggingEndpoint& operator=(const CLoggingEndpoint&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel);
    void TimerTick_() {}
    void Log(const char* source, int32_t level, int64_t time, const char* text);

    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx* driver) override;

private:
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<CLoggerCodec> m_codec;
    bool m_closed = false;
};

// The forwarding link. Every thread that logs reads it under the logging mutex, so the loop
// that owns it changes it under that mutex too (the mutex is recursive: these calls log).
class CLoggingConnector : public TClientConnector<CLoggingEndpoint> {
public:
    using TClientConnector<CLoggingEndpoint>::TClientConnector;

    void OnIpcConnectSuccess(const btl::BTLIpcAddress& address, btl::IBTLIpcIO* io) override {
        btl::BTLLoggingMutexLock lock(c_lockWaitMs);
        TClientConnector::OnIpcConnectSuccess(address, io);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress& address) override {
        btl::BTLLoggingMutexLock lock(c_lockWaitMs);
        TClientConnector::OnIpcConnectFailure(address);
    }
    void OnEndpointClosed() override {
        btl::BTLLoggingMutexLock lock(c_lockWaitMs);
        TClientConnector::OnEndpointClosed();
    }
    void ForceReconnect() override {
        btl::BTLLoggingMutexLock lock(c_lockWaitMs);
        TClientConnector::ForceReconnect();
    }

private:
    static constexpr uint32_t c_lockWaitMs = 30000;
};

class CLoggingProc : public btl::BTLSingleton<CLoggingProc> {
    friend class btl::BTLSingleton<CLoggingProc>;
    CLoggingProc() = default;

public:
    static constexpr uint32_t c_reconnectIntervalMs = 10000;
    static constexpr uint32_t c_mutexWaitMs = 30000;

    // Removes the callback and the connector (Stop).
    ~CLoggingProc() override;

    // Keeps `name` as the connection name and `sink` (not owned, may be null), zeroes both
    // counts, creates the connector to the Status Server's logging address (which tries a
    // first connection at once) and installs the logging callback. A second Start replaces the
    // first.
    void Start(const char* name, btl::BTLEventManager* eventManager, ILogEventCountSink* sink);
    // Removes the logging callback, deletes the connector and forgets the sink.
    void Stop();
    // One step of the connector: reconnects when the link is down and the interval has passed,
    // ticks the endpoint while it is up.
    void Tick();

    bool HasConnector() const { return m_connector != nullptr; }
    bool IsConnected() const { return m_connector != nullptr && m_connector->IsConnected(); }
    uint32_t GetErrorCount() const { return m_errorCount; }
    uint32_t GetWarningCount() const { return m_warningCount; }

private:
    static void LoggingCallback(int level, int64_t time, const char* text);
    void Forward(int level, int64_t time, const char* text);

    std::string m_name;
    std::unique_ptr<CLoggingConnector> m_connector;
    ILogEventCountSink* m_sink = nullptr;
    uint32_t m_errorCount = 0;
    uint32_t m_warningCount = 0;
    uint64_t m_slot = btl::kNewLoggingSlot;
    bool m_installed = false;
};

}  // namespace nvllog
