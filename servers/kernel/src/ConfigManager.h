#pragma once

// The Kernel's copy of the configuration: the handlers and their properties, built from the
// transactions the configuration client receives. The copy only grows; a handler removed on the
// server stays until the Kernel restarts.
//
// The first configuration notifies the observers (in registration order, outside the lock, on
// the configuration client's thread) with the number of handlers; every later one posts
// CKernelMsg type 10 to all handler supervision tasks (inter-task group 1).
//
// Threads: ApplyXact on the configuration client's thread; the readers on any thread. Every
// access to the copy holds the manager's lock.

#include <Brantel/BTLCriticalSection.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Schedule.h"

class CConfigManager;

// Told once, when the first configuration has been applied.
class IConfigLoadedObserver {
public:
    virtual void OnConfigLoaded(CConfigManager& subject, uint64_t handlerCount) = 0;

protected:
    ~IConfigLoadedObserver() = default;
};

class CConfigManager {
public:
    // `postReload` is called for every configuration after the first (the Kernel posts the
    // reload message to its supervision tasks there); may be empty.
    explicit CConfigManager(std::function<void()> postReload = {});
    CConfigManager(const CConfigManager&) = delete;
    CConfigManager& operator=(const CConfigManager&) = delete;

    // Not owned; call before the first configuration arrives.
    void AddObserver(IConfigLoadedObserver* observer);

    // Replays one received transaction onto the copy. A failing operation is logged and ends
    // that replay; what was applied stays. Never throws for the content of the transaction.
    void ApplyXact(const nvlcfg::CConfigXact& xact);

    // Under the lock, hands every handler of the copy to `enumerator` in name order.
    void EnumerateHandlers(nvlcfg::IConfigEnum& enumerator);
    // Under the lock, the handler's run schedule from its scheduled restart settings; disabled
    // for a handler the copy lacks or settings that do not read.
    CSchedule GetScheduledRestart(const std::string& handlerName);
    // Runs `reader` on the copy under the lock.
    void Read(const std::function<void(const nvlcfg::CConfig&)>& reader);

    btl::BTLCriticalSection& GetLock() { return m_lock; }
    // Only with GetLock held.
    nvlcfg::CConfig& GetConfig() { return m_config; }

private:
    std::vector<IConfigLoadedObserver*> m_observers;
    bool m_firstConfigReceived = false;
    btl::BTLCriticalSection m_lock;
    nvlcfg::CConfig m_config{false};
    std::function<void()> m_postReload;
};
