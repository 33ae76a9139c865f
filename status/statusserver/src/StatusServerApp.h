#pragma once

// The Status Server process: its main loop, the logging links of the other processes (accepted
// on "lx:localhost:stsvrlog"), and the relay between the status links of the System Manager,
// the Kernel and the Configuration Server. It runs until SIGTERM, its quit request; like every
// server it takes no action on the supervisor's stop-request signal (SIGRTMIN). Both are
// blocked by main before any thread starts.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/BTLWaitableTimer.h>

#include <memory>

#include "InfraStatusRelay.h"
#include "LogLinkEndpoint.h"

namespace stssvr {

class CStatusServerApp : public btl::IBTLEventManagerSink {
public:
    CStatusServerApp();
    ~CStatusServerApp();
    CStatusServerApp(const CStatusServerApp&) = delete;
    CStatusServerApp& operator=(const CStatusServerApp&) = delete;

    // Opens the links and runs the loop until stopped; returns the exit code.
    int Run();

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    btl::BTLEventManager m_events;
    btl::BTLSignalWatch m_stopSignals;
    btl::BTLWaitableTimer m_timer;
    std::unique_ptr<CLogLinkAcceptor> m_logAcceptor;
    std::unique_ptr<CInfraStatusRelay> m_relay;
};

}  // namespace stssvr
