#include "ThreadShutdown.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The extra time a thread gets beyond its own grace time.
constexpr uint32_t c_extraGraceMs = 1000;
constexpr auto c_pollInterval = std::chrono::milliseconds(50);

bool IsHeld(const btl::BTLThread& thread) {
    return thread.GetHandle() >= 0;
}

bool HasEnded(const btl::BTLThread& thread) {
    pollfd p{thread.GetHandle(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Joins a thread that has ended, or ends one that has not; either way the handle is given up.
void Release(btl::BTLThread& thread) {
    try {
        thread.Stop(0);
    } catch (const btl::BTLException& e) {
        btl::LogErr("%s", e.what());
    }
}

}  // namespace

void StopThreadsWithinGrace(const std::vector<ThreadStopEntry>& threads) {
    std::vector<bool> held(threads.size());
    for (size_t i = 0; i < threads.size(); ++i) {
        held[i] = IsHeld(*threads[i].thread);
        if (held[i]) threads[i].thread->RequestStop();
    }
    const uint32_t start = btl::GetTickCount();
    for (;;) {
        bool running = false;
        for (size_t i = 0; i < threads.size(); ++i) {
            if (!held[i]) continue;
            btl::BTLThread& thread = *threads[i].thread;
            if (HasEnded(thread)) {
                Release(thread);
                held[i] = IsHeld(thread);
                continue;
            }
            running = true;
            if (btl::GetTickCount() - start > threads[i].graceMs + c_extraGraceMs) {
                std::string name;
                thread.GetThreadName(name);
                btl::LogWarn("Thread %s did not stop gracefully, terminating.", name.c_str());
                if (!HasEnded(thread)) Release(thread);
                held[i] = IsHeld(thread);
            }
        }
        if (!running) return;
        std::this_thread::sleep_for(c_pollInterval);
    }
}
