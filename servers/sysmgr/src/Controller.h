#pragma once

// Drives the service work either as the systemd service (no argument; SIGTERM is the stop
// control) or in the foreground (`cmd`; SIGINT is Ctrl+C, SIGQUIT Ctrl+Break, which simulates a
// system shutdown, SIGHUP the console's close, SIGTERM a system shutdown). The main thread
// takes the signals, reports check points and waits for the worker thread, which runs the
// application until the stop event.
//
// The signals must be blocked in every thread (BlockControlSignals before any thread starts).

#include <Brantel/BTLEvent.h>

#include <atomic>
#include <cstdint>
#include <thread>

class CSystemManagerService;

// Blocks the control signals (and SIGPIPE, SIGRTMIN) for this thread and those it starts.
void BlockControlSignals();

class CController {
public:
    enum EState : uint32_t {
        eStopped = 1,
        eStartPending = 2,
        eStopPending = 3,
        eRunning = 4,
    };

    // `service` is not owned and outlives the controller.
    CController(CSystemManagerService& service, bool console);
    ~CController();
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // Console only: the greeting lines.
    void Initialise();
    // Starts the worker, runs until it has ended (or the stop wait has passed) and returns its
    // exit code.
    int Run();

    EState GetState() const { return m_state; }

private:
    void ReportStatus(uint32_t waitHint_ms, uint32_t checkPoint);
    void Checkpoint();
    // A control signal arrived.
    void OnControlSignal(int signal);
    // Waits up to 250 ms for a control signal; handles one that comes.
    void WaitStep();
    int StopWaitLoop();

    CSystemManagerService& m_service;
    const bool m_console;
    EState m_state = eStopped;
    uint32_t m_checkPoint = 0;
    uint32_t m_stopWait_ms;
    btl::BTLEvent m_stopEvent;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{false};
    int m_workerExitCode = 0;
};
