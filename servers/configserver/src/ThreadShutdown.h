#pragma once

// The bounded stop of the server's worker threads. Every thread is asked to stop first, in list
// order; then all are waited for together, from one starting tick, so that a hung thread does
// not eat into the time of those after it. A thread still running more than its grace time
// plus one second after the requests is logged and terminated with exit code 3358
// (btl::kThreadExitTerminated). Threads that were never started, or have been stopped already,
// are skipped.
//
// Called on the main thread; the threads are borrowed and must outlive the call.

#include <Brantel/BTLThread.h>

#include <cstdint>
#include <vector>

struct ThreadStopEntry {
    btl::BTLThread* thread;
    uint32_t graceMs;
};

// Returns once no thread of the list runs any more.
void StopThreadsWithinGrace(const std::vector<ThreadStopEntry>& threads);
