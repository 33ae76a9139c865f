#include "ipc/BTLIpcSharedMemMonitorThread.h"

#include <unistd.h>

#include "Brantel/BTLDeferDelete.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMutex.h"
#include "platform/PidWatch.h"

namespace btl {
namespace {

// First tick 250 ms after construction (in 100-nanosecond units, relative), then every 500 ms.
constexpr int64_t c_nFirstTick = -2500000;
constexpr int32_t c_nTickPeriod_ms = 500;
constexpr uint32_t c_nStopTimeout_ms = 30000;

}  // namespace

BTLIpcSharedMemMonitorThread::BTLIpcSharedMemMonitorThread() : m_timer(false) {
    m_timer.Set(c_nFirstTick, c_nTickPeriod_ms, false);
    m_eventManager.RegisterObject(&m_timer, this);
}

BTLIpcSharedMemMonitorThread::~BTLIpcSharedMemMonitorThread() {
    if (IsRunning()) {
        try {
            Stop(c_nStopTimeout_ms);
        } catch (...) {
        }
    }
    {
        BTLCriticalSectionLock lock(m_pendingLock);
        for (auto& entry : m_pending) entry.second->Monitored(nullptr);
        m_pending.clear();
    }
    {
        BTLCriticalSectionLock lock(m_watchedLock);
        for (auto& entry : m_watched) {
            entry.second.channel->Monitored(nullptr);
            if (entry.second.pid) m_eventManager.UnregisterObject(entry.second.pid.get());
        }
        m_watched.clear();
        for (auto& watch : m_retired) m_eventManager.UnregisterObject(watch.get());
        m_retired.clear();
    }
    m_eventManager.UnregisterObject(&m_timer);
}

uint32_t BTLIpcSharedMemMonitorThread::ThreadMain(void* /*argument*/) {
    return static_cast<uint32_t>(m_eventManager.Run());
}

std::string& BTLIpcSharedMemMonitorThread::GetThreadName(std::string& name) {
    name = "BTLIpcSharedMemMonitorThread";
    return name;
}

void BTLIpcSharedMemMonitorThread::Monitor(BTLMutex* peerAlive, BTLIpcIOSharedMem* channel) {
    {
        BTLCriticalSectionLock lock(m_pendingLock);
        auto it = m_pending.find(peerAlive);
        if (it != m_pending.end()) {
            it->second->Close();
            it->second = channel;
        } else {
            m_pending.emplace(peerAlive, channel);
        }
    }
    channel->Monitored(peerAlive);
}

void BTLIpcSharedMemMonitorThread::Unmonitor(BTLMutex* peerAlive) {
    // Entries only ever move from pending to watched, so looking in that order finds it.
    {
        BTLCriticalSectionLock lock(m_pendingLock);
        if (m_pending.erase(peerAlive) != 0) return;
    }
    BTLCriticalSectionLock lock(m_watchedLock);
    auto it = m_watched.find(peerAlive);
    if (it == m_watched.end()) return;
    if (it->second.pid) RetireWatch(std::move(it->second.pid));
    m_watched.erase(it);
}

void BTLIpcSharedMemMonitorThread::StopIfIdle() {
    {
        BTLCriticalSectionLock lock(m_watchedLock);
        if (!m_watched.empty()) return;
    }
    {
        BTLCriticalSectionLock lock(m_pendingLock);
        if (!m_pending.empty()) return;
    }
    if (IsRunning()) Stop(c_nStopTimeout_ms);
    DestroyInstance();  // deletes this object
}

bool BTLIpcSharedMemMonitorThread::OnObjectSignalled(const IBTLKernelObject* object) {
    try {
        if (object == &m_timer) {
            OnTick();
            return true;
        }
        OnPidEnded(object);
    } catch (const std::exception& e) {
        LogErr("BTLIpcSharedMemMonitorThread: %s", e.what());
    }
    return false;
}

bool BTLIpcSharedMemMonitorThread::OnObjectAbandoned(const IBTLKernelObject* object) {
    return OnObjectSignalled(object);
}

BTLIpcSharedMemMonitorThread::EPeer BTLIpcSharedMemMonitorThread::Probe(BTLMutex* mutex) {
    try {
        mutex->Claim(0);
    } catch (const BTLMtxClaimTimeoutException&) {
        return EPeer::eHeld;
    } catch (const BTLMtxClaimException&) {
        // Abandoned (the holder ended; the claim then leaves the mutex free), or the mutex is
        // unusable: either way the peer is gone.
        return EPeer::eEnded;
    }
    try {
        mutex->Release();
    } catch (const BTLMtxReleaseException&) {
    }
    return EPeer::eFree;
}

void BTLIpcSharedMemMonitorThread::EndChannel(BTLIpcIOSharedMem* channel) {
    channel->OnPeerEnded();
    channel->Monitored(nullptr);
}

void BTLIpcSharedMemMonitorThread::WatchPid(Watched& watched) {
    const uint32_t pid = watched.channel->GetPeerPid();
    if (pid == 0 || pid == static_cast<uint32_t>(getpid())) return;
    auto watch = std::make_unique<platform::PidWatch>(static_cast<pid_t>(pid));
    // Without a pidfd (the process is gone already, no pidfds, or the event manager is full)
    // the tick's probe of the alive mutex notices the end.
    if (!watch->IsValid() || !m_eventManager.RegisterObject(watch.get(), this)) return;
    watched.pid = std::move(watch);
}

void BTLIpcSharedMemMonitorThread::RetireWatch(std::unique_ptr<platform::PidWatch> watch) {
    m_retired.push_back(std::move(watch));
}

void BTLIpcSharedMemMonitorThread::DeleteRetired() {
    BTLCriticalSectionLock lock(m_watchedLock);
    for (auto& watch : m_retired) m_eventManager.UnregisterObject(watch.get());
    m_retired.clear();
}

void BTLIpcSharedMemMonitorThread::OnTick() {
    DeleteRetired();
    BTLCriticalSectionLock pendingLock(m_pendingLock);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        BTLIpcIOSharedMem* channel = it->second;
        if (!channel->IsAttached()) {
            ++it;  // not attached (yet): nothing to watch
            continue;
        }
        const EPeer peer = Probe(it->first);
        if (peer == EPeer::eFree && channel->GetPeerPid() == 0) {
            ++it;  // the peer has not made its end yet
            continue;
        }
        if (peer != EPeer::eHeld) {
            // Abandoned, or let go by a peer that had attached: its end is gone.
            EndChannel(channel);
            it = m_pending.erase(it);
            continue;
        }
        BTLCriticalSectionLock watchedLock(m_watchedLock);
        Watched& watched = m_watched[it->first];
        if (watched.channel != nullptr) {
            watched.channel->Close();
            if (watched.pid) {
                m_eventManager.UnregisterObject(watched.pid.get());
                watched.pid.reset();
            }
        }
        watched.channel = channel;
        it = m_pending.erase(it);
    }

    BTLCriticalSectionLock watchedLock(m_watchedLock);
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        Watched& watched = it->second;
        if (!watched.pid) WatchPid(watched);
        if (Probe(it->first) == EPeer::eHeld) {
            ++it;
            continue;
        }
        EndChannel(watched.channel);
        if (watched.pid) m_eventManager.UnregisterObject(watched.pid.get());
        it = m_watched.erase(it);
    }
}

void BTLIpcSharedMemMonitorThread::OnPidEnded(const IBTLKernelObject* object) {
    BTLCriticalSectionLock lock(m_watchedLock);
    for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
        if (it->second.pid.get() != object) continue;
        EndChannel(it->second.channel);
        m_eventManager.UnregisterObject(object);
        // Its registration record is still being dispatched: delete it at the end of the turn.
        m_eventManager.DeferDelete(new TDeferDelete<platform::PidWatch>(it->second.pid.release()));
        m_watched.erase(it);
        return;
    }
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
        if (it->get() != object) continue;
        m_eventManager.UnregisterObject(object);
        m_eventManager.DeferDelete(new TDeferDelete<platform::PidWatch>(it->release()));
        m_retired.erase(it);
        return;
    }
}

}  // namespace btl
