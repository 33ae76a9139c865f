#pragma once

// The System Manager's service work: process start-up (second-instance guard, logging, crash
// dumps, settings), the application run on the worker thread, and the fast-shutdown request.

#include <Brantel/BTLEvent.h>

#include <string>

class CSystemManagerService {
public:
    CSystemManagerService() = default;
    ~CSystemManagerService();
    CSystemManagerService(const CSystemManagerService&) = delete;
    CSystemManagerService& operator=(const CSystemManagerService&) = delete;

    // 0 when started; 1 when another System Manager of this installation already runs.
    int OnStart();
    // On the worker thread: runs the application until `stopEvent` and shuts it down; returns
    // the exit code.
    int Run(btl::BTLEvent* stopEvent);
    // Asks the thread pool for shortened stop waits (the marker file in the run folder).
    void OnShutdown();

private:
    int m_instanceLock = -1;
};

// Takes an exclusive, non-blocking flock on `<run folder>/<name>.lock` (the folder is made,
// mode 0700, when missing); the descriptor, or -1 when another process holds it.
int AcquireInstanceLock(const std::string& name);
// Path of the fast-shutdown marker.
std::string AccelShutdownMarkerPath();
