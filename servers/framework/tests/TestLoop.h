#pragma once

// Runs an event manager until a condition holds, bounded so that a fault fails the test
// instead of hanging it.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLWaitableTimer.h>

#include <chrono>
#include <functional>

namespace frameworktest {

inline bool RunUntil(btl::BTLEventManager& em, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    struct Checker : btl::IBTLEventManagerSink {
        btl::BTLEventManager* em = nullptr;
        const std::function<bool()>* done = nullptr;
        std::chrono::steady_clock::time_point deadline;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if ((*done)() || std::chrono::steady_clock::now() >= deadline) em->Stop();
            return true;
        }
    } checker;
    if (done()) return true;
    checker.em = &em;
    checker.done = &done;
    checker.deadline = std::chrono::steady_clock::now() + limit;
    btl::BTLWaitableTimer timer;
    timer.Set(-20000, 2, false);
    em.RegisterObject(&timer, &checker);
    em.Run();
    em.UnregisterObject(&timer);
    return done();
}

}  // namespace frameworktest
