#pragma once

// Runs a test's event loop until a condition holds or a time limit passes. The condition is
// checked before the loop starts and then every 2 ms on the loop's own thread.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLWaitableTimer.h>

#include <chrono>
#include <functional>

// True when `done` held before the limit. The loop is stopped once only: each stop queues a
// quit, and a quit left over would end the next Run at once.
inline bool RunUntil(btl::BTLEventManager& em, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    struct Checker : btl::IBTLEventManagerSink {
        btl::BTLEventManager* em = nullptr;
        const std::function<bool()>* done = nullptr;
        std::chrono::steady_clock::time_point deadline;
        bool stopped = false;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if (!stopped && ((*done)() || std::chrono::steady_clock::now() >= deadline)) {
                stopped = true;
                em->Stop();
            }
            return true;
        }
    } checker;
    if (done()) return true;
    checker.em = &em;
    checker.done = &done;
    checker.deadline = std::chrono::steady_clock::now() + timeout;
    btl::BTLWaitableTimer timer;
    timer.Set(-20000, 2, false);
    em.RegisterObject(&timer, &checker);
    em.Run();
    em.UnregisterObject(&timer);
    return done();
}
