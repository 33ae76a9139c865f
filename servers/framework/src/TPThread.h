#pragma once

// One pool thread: its event loop, its one-second timer, its tasks and the calls other threads
// queue to it (create a pending task, delete a finished one, stop all tasks).

#include <Brantel/BTLCriticalSection.h>
#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLMessageQueue.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServerFramework/ServerMetrics.h"
#include "ServerFramework/ThreadPool.h"

namespace thrdpool {

inline constexpr uint32_t c_poolThreadUnhandledExit = 233496263;

class CTaskThreadMetricsProbe : public TServerMetricsProbe<CTPThread> {
public:
    CTaskThreadMetricsProbe();

protected:
    void Collect(CTPThread& thread, uint32_t elapsed_ms) override;

private:
    uint64_t m_lastWall = 0;
    uint64_t m_lastCpu = 0;
    uint64_t m_processors;
    uint64_t m_average = ~0ull;
};

class CTPThread : public btl::BTLThread,
                  public btl::IBTLEventManagerSink,
                  public ITaskEnv,
                  public btl::IBTLMessageTarget {
public:
    CTPThread(uint32_t definitionId, const std::string& name, uint32_t grace_ms);
    ~CTPThread() override;

    uint32_t GetDefinitionId() const { return m_definitionId; }
    uint32_t GetGraceTime() const { return m_grace; }
    // Pending plus running tasks.
    size_t GetTaskCount();

    // Appends `params` and queues their creation on the thread. Any thread.
    void AddTask(std::unique_ptr<ITaskParams> params);
    // Sets the stopping flag and queues StopAllTasks. Any thread.
    void BeginStop();

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    void OnMessage(const btl::MSG& message) override;

    btl::BTLEventManager* GetEventManager() override { return m_eventManager.get(); }
    void OnTaskComplete(ITask* task) override;
    bool IsStopping() override;

private:
    void CreatePendingTask();
    void DeleteFinishedTask();
    void StopAllTasks();
    void Complete(ITask* task);
    void Queue(uint32_t call);
    void RunLoop(int& exitCode, btl::BTLEvent* ready);

    const uint32_t m_definitionId;
    std::string m_name;
    std::mutex m_nameLock;  // apart from m_lock: a blocked task may hold that one
    const uint32_t m_grace;
    std::unique_ptr<btl::BTLEventManager> m_eventManager;
    std::deque<std::unique_ptr<ITaskParams>> m_pending;
    std::vector<std::unique_ptr<ITask>> m_running;
    std::deque<std::unique_ptr<ITask>> m_finished;
    std::vector<ITask*> m_deferred;
    btl::BTLCriticalSection m_lock;
    bool m_stopping = false;
    bool m_walking = false;
    btl::BTLWaitableTimer m_timer;
    std::unique_ptr<CTaskThreadMetricsProbe> m_probe;
};

}  // namespace thrdpool
