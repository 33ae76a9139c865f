#pragma once

// The shared-memory monitor: one thread per process while the process has shared-memory
// channels, closing a channel when its peer's process or thread ends.
//
// For each channel it keeps the peer's alive mutex, first as pending (the peer has not claimed
// it yet), then, once the peer holds it, as watched. A watched peer's process is watched through
// a pidfd registered with the monitor's event manager, which closes the channel the moment that
// process ends. A timer every 500 ms also probes each alive mutex without waiting: one that was
// abandoned (the holding thread ended) or released (the peer's channel went away) ends the
// channel too.
//
// Channels call Monitor, Unmonitor and StopIfIdle on their own thread; the tables take their
// locks (pending before watched, never the other way). The monitor closes channels while it
// holds a table lock; a channel leaves the tables (Unmonitor) before it releases anything the
// monitor might touch, so no channel is torn down while the monitor uses it. Registrations with
// the monitor's event manager change on the monitor thread only: Unmonitor hands a pidfd watch
// over for retirement, and the next tick (or the watch's own signal) unregisters and deletes it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLSingleton.h"
#include "Brantel/BTLThread.h"
#include "Brantel/BTLWaitableTimer.h"

namespace btl {

class BTLMutex;
class BTLIpcIOSharedMem;

namespace platform {
class PidWatch;
}

class BTLIpcSharedMemMonitorThread : public BTLThread,
                                     public IBTLEventManagerSink,
                                     public BTLSingleton<BTLIpcSharedMemMonitorThread> {
    friend class BTLSingleton<BTLIpcSharedMemMonitorThread>;

public:
    // Stops the thread if it still runs (only when the process ends with channels open) and
    // forgets the channels left.
    ~BTLIpcSharedMemMonitorThread() override;

    bool IsRunning() const { return GetThreadId() != 0; }

    // Starts watching `peerAlive` for `channel`; tells the channel (Monitored).
    void Monitor(BTLMutex* peerAlive, BTLIpcIOSharedMem* channel);
    // Stops watching `peerAlive`. Once it returns, the monitor no longer touches the channel.
    void Unmonitor(BTLMutex* peerAlive);
    // Stops and destroys the monitor when it watches nothing.
    void StopIfIdle();

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;
    bool OnObjectSignalled(const IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const IBTLKernelObject* object) override;

private:
    struct Watched {
        BTLIpcIOSharedMem* channel;
        std::unique_ptr<platform::PidWatch> pid;
    };
    enum class EPeer { eFree, eHeld, eEnded };

    BTLIpcSharedMemMonitorThread();

    void OnTick();
    void OnPidEnded(const IBTLKernelObject* object);
    // Probes an alive mutex without waiting.
    static EPeer Probe(BTLMutex* mutex);
    // Closes the channel because its peer ended, and forgets it (caller holds the lock).
    static void EndChannel(BTLIpcIOSharedMem* channel);
    // Watches the peer's process once its ID is known (monitor thread, watched lock held).
    void WatchPid(Watched& watched);
    void RetireWatch(std::unique_ptr<platform::PidWatch> watch);
    void DeleteRetired();

    BTLEventManager m_eventManager;
    std::map<BTLMutex*, BTLIpcIOSharedMem*> m_pending;
    BTLCriticalSection m_pendingLock;
    std::map<BTLMutex*, Watched> m_watched;
    BTLCriticalSection m_watchedLock;
    // Pid watches no longer in the table, still registered until the monitor thread drops
    // them; under the watched lock.
    std::vector<std::unique_ptr<platform::PidWatch>> m_retired;
    BTLWaitableTimer m_timer;
};

}  // namespace btl
