#include "ServerFramework/ThreadPool.h"

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLTick.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TPThread.h"

namespace thrdpool {

namespace {

std::atomic<bool> g_accelerated{false};

// The System Manager asks for a fast shutdown by creating this marker in the run folder.
bool AcceleratedShutdownRequested() {
    const char* run = std::getenv("PLEXARO_RUN");
    std::string folder;
    if (run != nullptr && run[0] != '\0') {
        folder = run;
    } else {
        folder = btl::GetInstallRootPath();
        if (folder == "/") folder.clear();
        folder += "/run";
    }
    std::error_code error;
    return std::filesystem::exists(folder + "/NVL4ThreadPoolAccelShutdown", error);
}

}  // namespace

uint32_t AdjustForAcceleratedShutdown(uint32_t value) {
    return g_accelerated.load() ? value / 5 : value;
}

void CThreadPoolConfig::Load(const ThreadRow* threads, size_t threadCount, const TaskRow* tasks,
                             size_t taskCount) {
    for (size_t i = 0; i < threadCount; ++i) {
        m_threads.push_back(ThreadDefinition{threads[i].id, threads[i].name,
                                             threads[i].maxTasksPerThread, threads[i].grace_ms});
    }
    for (size_t i = 0; i < taskCount; ++i) {
        m_tasks.push_back(
            TaskDefinition{tasks[i].taskId, tasks[i].name, tasks[i].threadDefinitionId});
    }
}

void CThreadPoolConfig::Clear() {
    m_threads.clear();
    m_tasks.clear();
}

CThreadPool::CThreadPool(const CThreadPoolConfig& config) : m_config(config) {}

CThreadPool::~CThreadPool() {
    for (auto& thread : m_threads) {
        if (thread->GetHandle() == btl::kInvalidHandle) continue;
        if (btl::WaitForObject(*thread, 0) == btl::kWaitObject0) {
            thread->Stop(0);
        } else {
            // Given up on and still running: its object must outlive it.
            (void)thread.release();
        }
    }
}

size_t CThreadPool::GetThreadCount() const {
    btl::BTLCriticalSectionLock lock(m_lock);
    return m_threads.size();
}

std::vector<size_t> CThreadPool::GetTaskCounts() const {
    btl::BTLCriticalSectionLock lock(m_lock);
    std::vector<size_t> counts;
    for (const auto& thread : m_threads) counts.push_back(thread->GetTaskCount());
    return counts;
}

void CThreadPool::AddTask(std::unique_ptr<ITaskParams> params) {
    btl::BTLCriticalSectionLock lock(m_lock);
    if (m_stopping || params == nullptr) return;
    const uint32_t taskId = params->GetTaskId();
    if (taskId >= m_config.m_tasks.size() ||
        m_config.m_tasks[taskId].threadDefinitionId >= m_config.m_threads.size()) {
        btl::LogErr("Task ID %u has no row in the thread pool's task table; task not started.",
                    taskId);
        return;
    }
    const ThreadDefinition& definition =
        m_config.m_threads[m_config.m_tasks[taskId].threadDefinitionId];
    CTPThread* target = nullptr;
    if (definition.maxTasksPerThread != c_threadPerTask) {
        const int32_t maximum = static_cast<int32_t>(definition.maxTasksPerThread);
        for (auto& thread : m_threads) {
            if (thread->GetDefinitionId() == definition.id &&
                static_cast<int32_t>(thread->GetTaskCount()) < maximum) {
                target = thread.get();
                break;
            }
        }
    }
    if (target == nullptr) {
        btl::BTLEvent ready;
        ready.Create(true, false, nullptr);
        auto thread =
            std::make_unique<CTPThread>(definition.id, definition.name, definition.grace_ms);
        thread->Start(&ready);
        // Waits for the ready signal, or for the thread's end should its body fail first.
        while (btl::WaitForObject(ready, 50) != btl::kWaitObject0 &&
               btl::WaitForObject(*thread, 0) != btl::kWaitObject0) {
        }
        target = thread.get();
        m_threads.push_back(std::move(thread));
    }
    target->AddTask(std::move(params));
}

void CThreadPool::Shutdown() {
    btl::BTLCriticalSectionLock lock(m_lock);
    m_stopping = true;
    g_accelerated.store(AcceleratedShutdownRequested());
    for (auto& thread : m_threads) thread->BeginStop();

    struct Waited {
        CTPThread* thread;
        bool quitPosted = false;
        bool done = false;
    };
    std::vector<Waited> waited;
    for (auto& thread : m_threads) waited.push_back(Waited{thread.get()});
    const uint32_t t0 = btl::GetTickCount();
    for (;;) {
        bool waiting = false;
        for (Waited& w : waited) {
            if (w.done) continue;
            if (btl::WaitForObject(*w.thread, 0) == btl::kWaitObject0) {
                w.thread->Stop(0);  // ended: collect it
                w.done = true;
                continue;
            }
            const uint32_t grace = AdjustForAcceleratedShutdown(w.thread->GetGraceTime());
            const uint32_t elapsed = btl::TickDiff(btl::GetTickCount(), t0);
            if (elapsed > grace + 500 && !w.quitPosted) {
                w.thread->RequestStop();
                w.quitPosted = true;
            }
            if (elapsed < grace + 1000) waiting = true;
        }
        if (!waiting) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (Waited& w : waited) {
        if (w.done) continue;
        std::string name;
        w.thread->GetThreadName(name);
        btl::LogErr("Thread %s did not stop gracefully, terminating.", name.c_str());
        m_abandoned = true;
    }
}

}  // namespace thrdpool
