#pragma once

// Component failover between the two instances of one handler in a fault-tolerant pair: the
// instances negotiate over the "InterHandlerFTOL" link which of them is live, the live one
// pings its partner every 5 s, a standby that hears no ping for the failover delay makes itself
// live, and a live handler whose failover check stays false for the failover delay makes its
// partner live and restarts (process exit 57008). A restart count kept in the handler's
// "ComponentFailoverRestarts.state" file (line 1 the count, line 2 the live flag) stops a pair
// from failing over back and forth for ever: a side that has started more often than its limit
// without a clean stop gives way to its partner.
//
// Send failures never stop the handler; each is a log line. Times are whole seconds of the
// monotonic clock, passed in by the caller so that deadlines are judged on the timer tick.
// Threads: the handler's event-loop thread.

#include "HandlerFtolLink.h"

#include <HandlerFrame/LogSuppressor.h>

#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class BTLEventManager;
}

namespace nvlhand::impl {

// What the failover logic needs of its handler.
class IComponentFailoverHost {
public:
    virtual bool IsLive() const = 0;
    virtual void SetLive(bool live) = 0;
    // The handler becomes the live one of the pair (OnActivate with 1 and the data
    // fault-tolerance manager told).
    virtual void OnBecameLive() = 0;
    // The handler's own verdict: false while a failover condition holds.
    virtual bool CheckHandlerFailover() = 0;
    // Status item "handler live" changed.
    virtual void OnLiveStatus(bool live) = 0;
    // Ends the process with the restart exit code, at the latest on the next timer tick (the
    // event loop first reads what the partner sent, so the link closes in order and the
    // partner keeps the last message).
    virtual void RestartProcess() = 0;

protected:
    ~IComponentFailoverHost() = default;
};

class CComponentFailover : public IHandlerFTOLSink {
public:
    static constexpr std::int32_t c_restartExitCode = 57008;
    static constexpr std::int32_t c_defaultRestartLimit = 25;

    // `primary`: this server is the primary of the pair; `delay_s` the failover delay T.
    CComponentFailover(IComponentFailoverHost& host, bool primary, std::uint32_t delay_s);
    ~CComponentFailover();
    CComponentFailover(const CComponentFailover&) = delete;
    CComponentFailover& operator=(const CComponentFailover&) = delete;

    // The handler's configured switch and restart limit.
    void Configure(bool enabled, std::int32_t restartLimit);
    bool IsEnabled() const { return m_enabled; }
    // At start-up: both deadlines := now + T + 5.
    void InitDeadlines(std::int64_t now_s);
    // At start-up: reads the restart file (`path`), writes count + 1 and the live flag.
    void ReadRestartFile(const std::string& path);
    // Creates the link: a connector, or (`accepts`) an acceptor admitting `partners`.
    void CreatePipe(btl::BTLEventManager& events, const btl::BTLIpcAddress& address, bool accepts,
                    CFTOLPartnerAddresses partners);
    CHandlerFTOLPipe* GetPipe() { return m_pipe.get(); }

    // The installation has made this server live; true: activate at once.
    bool OnFTOLActivationBegin();
    void HandlerFTOLActivate();
    void DoMakeLiveCommand();
    void StartFTOLComponentFailover();
    // Every timer tick.
    void FTOLHandlerTimer(std::int64_t now_s);
    // Every timer tick; acts at most once an hour: a restart file not written for 24 hours
    // resets the count.
    void MaintainRestartsFile(std::int64_t now_s);
    // A stop request: the count returns to 0.
    void OnStopRequested();

    void ResetHandlerRestartCount();
    void FlushRestartInfo();
    std::int32_t GetRestartCount() const { return m_restartCount; }
    std::int32_t GetRestartLimit() const { return m_restartLimit; }
    bool WasLiveBeforeRestart() const { return m_wasLive; }
    bool IsActivationBegun() const { return m_activationBegun; }
    bool IsFailoverPending() const { return m_failoverPending; }

    // IHandlerFTOLSink
    void OnHandlerFTOLInit() override;
    void OnHandlerFTOLNegotiate() override;
    void OnHandlerFTOLNegotiateResponse(bool partnerLive, bool partnerPrimary) override;
    void OnHandlerFTOLInitiateFailover(bool makeLive) override;
    void OnHandlerFTOLPing() override;

private:
    bool PipeReady() { return m_pipe && m_pipe->IsReady(); }
    // Asks for the restart; nothing more happens here until the process ends.
    void Restart();
    void SendRestartToPartner();

    IComponentFailoverHost& m_host;
    bool m_primary;
    std::int64_t m_delay_s;
    bool m_enabled = false;
    bool m_restarting = false;
    bool m_activationBegun = false;
    std::int32_t m_restartLimit = c_defaultRestartLimit;
    std::int32_t m_restartCount = 0;
    bool m_wasLive = false;
    std::int64_t m_standbyDeadline_s = 0;
    std::int64_t m_nextPing_s = 0;
    bool m_failoverPending = false;
    std::int64_t m_failoverDeadline_s = 0;
    std::string m_restartFile;
    std::int64_t m_nextFileCheck_s = 0;
    std::int64_t m_now_s = 0;
    CLogSuppressor m_pingWarnings{"cannot sent fault-tolerant ping message warnings"};
    std::unique_ptr<CHandlerFTOLPipe> m_pipe;
};

}  // namespace nvlhand::impl
