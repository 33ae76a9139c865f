#pragma once

// The server thread pool: tasks run on pool threads, each with its own event loop and a
// one-second timer. Two fixed tables configure it: thread definitions (name, how many tasks one
// thread carries, grace time at shutdown) and task definitions (task ID, name, thread
// definition). A task is created, started, ticked, stopped and deleted on its thread only;
// other threads only hand it parameters.
//
// Shutdown stops every task with its thread's grace time (a fifth of it while the marker file
// "NVL4ThreadPoolAccelShutdown" exists in the run folder), ends each loop, and gives up on a
// thread still running after grace + 1000 ms with the error "Thread %s did not stop gracefully,
// terminating.": such a thread cannot be ended safely, so the process must then leave with
// _exit once the rest of its shutdown is done (HasAbandonedThreads).

#include <Brantel/BTLCriticalSection.h>
#include <Brantel/BTLEventManager.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace thrdpool {

// Every task of the definition gets a thread of its own.
inline constexpr uint32_t c_threadPerTask = 0xFFFFFFFF;
// All tasks of the definition share one thread.
inline constexpr uint32_t c_oneThread = 0x7FFFFFFF;

struct ThreadDefinition {
    uint32_t id = 0;
    std::string name;
    uint32_t maxTasksPerThread = 0;
    uint32_t grace_ms = 0;
};

struct TaskDefinition {
    uint32_t taskId = 0;
    std::string name;
    uint32_t threadDefinitionId = 0;
};

struct ThreadRow {
    uint32_t id;
    const char* name;
    uint32_t maxTasksPerThread;
    uint32_t grace_ms;
};

struct TaskRow {
    uint32_t taskId;
    const char* name;
    uint32_t threadDefinitionId;
};

class CThreadPoolConfig {
public:
    // Appends the rows in table order; IDs equal their index.
    void Load(const ThreadRow* threads, size_t threadCount, const TaskRow* tasks, size_t taskCount);
    // Replaces both tables.
    void Clear();

    std::vector<ThreadDefinition> m_threads;
    std::vector<TaskDefinition> m_tasks;
};

class ITaskEnv;
class ITask;

class ITaskFactory {
public:
    // The new task; it takes ownership of `params`.
    virtual ITask* CreateTask(class ITaskParams* params, ITaskEnv* env) = 0;

protected:
    ~ITaskFactory() = default;
};

class ITaskParams {
public:
    virtual ~ITaskParams() = default;
    virtual uint32_t GetTaskId() const = 0;
    virtual ITaskFactory* GetFactory() = 0;
};

class ITask {
public:
    virtual ~ITask() = default;
    // On its thread, right after creation.
    virtual void Start() = 0;
    // The pool is shutting down: end the work and report completion, now or later.
    virtual void Stop(uint32_t grace_ms) = 0;
    // The thread's loop ended while the task was still listed; it is deleted right after.
    virtual void OnThreadExit() = 0;
    // The thread's one-second tick.
    virtual void OnTimer() = 0;
};

class ITaskEnv {
public:
    virtual btl::BTLEventManager* GetEventManager() = 0;
    // The task is finished; it is deleted later on its thread, never inside this call.
    virtual void OnTaskComplete(ITask* task) = 0;
    virtual bool IsStopping() = 0;

protected:
    ~ITaskEnv() = default;
};

// `value` / 5 once a shutdown has seen the accelerated-shutdown marker, else `value`.
uint32_t AdjustForAcceleratedShutdown(uint32_t value);

class CTPThread;

class CThreadPool {
public:
    // Keeps `config` (not owned).
    explicit CThreadPool(const CThreadPoolConfig& config);
    // Deletes the threads (Shutdown first). Threads given up on are left to the process's exit.
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // Places the task by the tables; while stopping, or for a task ID the tables lack, the
    // parameters are deleted (the latter with an error entry). Throws BTLEvtCreateException or
    // BTLThreadStartException when a new thread cannot be made. Any thread.
    void AddTask(std::unique_ptr<ITaskParams> params);
    // Stops every thread within its grace time, as described above. The controlling thread.
    void Shutdown();

    bool HasAbandonedThreads() const { return m_abandoned; }
    // Number of threads made so far (for diagnostics and tests).
    size_t GetThreadCount() const;
    // Pending plus running tasks of each thread, in creation order (for diagnostics and tests).
    std::vector<size_t> GetTaskCounts() const;

private:
    const CThreadPoolConfig& m_config;
    std::vector<std::unique_ptr<CTPThread>> m_threads;
    mutable btl::BTLCriticalSection m_lock;
    bool m_stopping = false;
    bool m_abandoned = false;
};

}  // namespace thrdpool
