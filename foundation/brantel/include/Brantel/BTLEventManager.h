#pragma once

// The event loop of a thread.
//
// A thread creates one event manager, registers kernel objects with it, each with a sink, and
// calls Run. Run waits on every registered object and on the thread's message queue at once
// and, per turn, dispatches exactly one ready object (or one batch of messages) and then
// carries out the deferred deletions of that turn. Objects that stay ready are served in
// rotation, so none starves the others; the message queue takes its turn in the same rotation.
//
// Threads: Run, the sinks and OnWinMsg run on the home thread (the thread that first runs
// Run). RegisterObject, UnregisterObject and Stop may be called from any thread; a change made
// from another thread wakes the home thread so that it takes effect within one turn.
// DeferDelete belongs to the home thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Brantel/BTLDeferDelete.h"
#include "Brantel/BTLEvent.h"
#include "Brantel/BTLKernelObject.h"
#include "Brantel/BTLMessageQueue.h"

namespace btl {

class BTLWaitForMultipleObjects;

class BTLEventManager : public BTLDeferDeleteCollection {
public:
    // At most this many objects are registered at once (the multiplexing event counts).
    static constexpr size_t kMaxObjects = 63;

    // Makes the calling thread's message queue exist, so that messages posted to it before
    // Run starts are kept. Throws BTLEvtCreateException when the wait set cannot be created.
    BTLEventManager();
    // Forgets the registrations (the objects themselves are left alone), then carries out the
    // pending deferred deletions.
    virtual ~BTLEventManager();
    BTLEventManager(const BTLEventManager&) = delete;
    BTLEventManager& operator=(const BTLEventManager&) = delete;

    // Registers `object` with `sink`. false, registering nothing, when its handle is registered
    // already (also under another object), 63 objects are registered, or the handle cannot be
    // waited on. Neither pointer is owned.
    bool RegisterObject(const IBTLKernelObject* object, IBTLEventManagerSink* sink);
    // Forgets `object`. false when it was not registered. Also from inside a sink.
    bool UnregisterObject(const IBTLKernelObject* object);

    // Runs the loop on the calling thread until it takes WM_QUIT from its queue; returns the
    // WM_QUIT's wParam. Exceptions from sinks and OnWinMsg leave Run; it may be run again.
    int Run();
    // Posts WM_QUIT (exit code 0) to the home thread; before the first turn, to the thread that
    // constructed the event manager (lost when Run then runs on another thread).
    void Stop();
    // The thread that runs Run; 0 before the first turn.
    uint32_t GetHomeThreadId() const;

    // Hands messages over in batches of at most 11 per turn, each batch taking its turn in the
    // rotation, so that a flood of messages cannot hold the registered objects up. Once on it
    // stays on. A failure to create its event throws BTLEvtCreateException.
    void EnableWinMsgMultiplexing();

protected:
    // One message taken from the queue (never WM_QUIT). The default hands it to its target.
    virtual void OnWinMsg(MSG* msg);

private:
    struct RegObj {
        const IBTLKernelObject* object;
        IBTLEventManagerSink* sink;
    };

    bool PumpWinMsgs(int& exitCode);
    void Dispatch(uint64_t cookie, bool abandoned);

    std::vector<std::unique_ptr<RegObj>> registrations_;
    mutable std::mutex lock_;
    BTLEvent multiplexEvent_;
    bool multiplexPending_ = false;  // the multiplexing event is set for the rest of the queue
    std::unique_ptr<BTLWaitForMultipleObjects> waiter_;
    // Where Stop posts before the first turn has fixed the home thread.
    uint32_t constructingThreadId_;
};

}  // namespace btl
