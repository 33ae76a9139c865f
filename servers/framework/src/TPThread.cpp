#include "TPThread.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLTick.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace thrdpool {

namespace {

enum EQueuedCall : uint32_t {
    eCreatePendingTask = btl::WM_APP + 1,
    eDeleteFinishedTask = btl::WM_APP + 2,
    eStopAllTasks = btl::WM_APP + 3,
};

uint64_t ThreadCpuTime100ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 10000000u + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

}  // namespace

CTaskThreadMetricsProbe::CTaskThreadMetricsProbe()
    : TServerMetricsProbe<CTPThread>(eMetricsTaskThread, 10000) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    m_processors = count > 0 ? static_cast<uint64_t>(count) : 1;
}

void CTaskThreadMetricsProbe::Collect(CTPThread& thread, uint32_t) {
    const uint64_t cpu = ThreadCpuTime100ns();
    const uint64_t wall = static_cast<uint64_t>(btl::GetTickCount()) * 10000u;
    if (m_lastWall != 0 && wall != m_lastWall) {
        const uint64_t sample = (cpu - m_lastCpu) * 100 / (wall - m_lastWall) / m_processors;
        m_average = m_average == ~0ull ? sample : (m_average + sample) / 2;
    }
    m_lastCpu = cpu;
    m_lastWall = wall;
    if (m_average != ~0ull) Update(eMetricAvgCpu, m_average);
    Update(eMetricNumTasks, thread.GetTaskCount());
}

CTPThread::CTPThread(uint32_t definitionId, const std::string& name, uint32_t grace_ms)
    : m_definitionId(definitionId),
      m_name(name),
      m_grace(grace_ms),
      m_timer(false, nullptr, nullptr) {}

CTPThread::~CTPThread() = default;

size_t CTPThread::GetTaskCount() {
    btl::BTLCriticalSectionLock lock(m_lock);
    return m_pending.size() + m_running.size();
}

std::string& CTPThread::GetThreadName(std::string& name) {
    std::lock_guard<std::mutex> lock(m_nameLock);
    name = m_name;
    return name;
}

void CTPThread::Queue(uint32_t call) {
    btl::PostTargetMessage(GetThreadId(), this, call, 0, 0);
}

void CTPThread::AddTask(std::unique_ptr<ITaskParams> params) {
    btl::BTLCriticalSectionLock lock(m_lock);
    m_pending.push_back(std::move(params));
    Queue(eCreatePendingTask);
}

void CTPThread::BeginStop() {
    btl::BTLCriticalSectionLock lock(m_lock);
    m_stopping = true;
    Queue(eStopAllTasks);
}

bool CTPThread::IsStopping() {
    btl::BTLCriticalSectionLock lock(m_lock);
    return m_stopping;
}

void CTPThread::RunLoop(int& exitCode, btl::BTLEvent* ready) {
    m_eventManager = std::make_unique<btl::BTLEventManager>();
    {
        std::string named;
        std::lock_guard<std::mutex> lock(m_nameLock);
        btl::FormatString(named, "%s%u", m_name.c_str(), btl::GetCurrentThreadId());
        m_name = named;
    }
    m_eventManager->RegisterObject(&m_timer, this);
    m_timer.Set(-20000000, 1000, false);
    m_probe = std::make_unique<CTaskThreadMetricsProbe>();
    m_probe->Register(m_name.c_str());
    if (ready != nullptr) ready->Set();
    exitCode = m_eventManager->Run();
    m_timer.Cancel();
    m_eventManager->UnregisterObject(&m_timer);
    m_probe->Unregister();
    m_probe.reset();
    std::vector<std::unique_ptr<ITask>> running;
    std::deque<std::unique_ptr<ITask>> finished;
    {
        btl::BTLCriticalSectionLock lock(m_lock);
        for (auto& task : m_running) task->OnThreadExit();
        running.swap(m_running);
        finished.swap(m_finished);
        m_deferred.clear();
        m_pending.clear();
    }
}

uint32_t CTPThread::ThreadMain(void* argument) {
    btl::BTLEvent* ready = static_cast<btl::BTLEvent*>(argument);
    int exitCode = 0;
    try {
        try {
            RunLoop(exitCode, ready);
        } catch (...) {
            if (ready != nullptr && !ready->IsSignalled()) ready->Set();
            throw;
        }
    } catch (const std::exception& e) {
        btl::LogFatal("ThreadPool thread [%s] terminated with an unhandled exception: %s",
                      m_name.c_str(), e.what());
        exitCode = static_cast<int>(c_poolThreadUnhandledExit);
    } catch (...) {
        btl::LogFatal("ThreadPool thread [%s] terminated with an unhandled exception",
                      m_name.c_str());
        exitCode = static_cast<int>(c_poolThreadUnhandledExit);
    }
    if (m_eventManager) {
        while (m_eventManager->PendingDeletions() > 0) m_eventManager->DeleteDeferred();
        m_eventManager.reset();
    }
    return static_cast<uint32_t>(exitCode);
}

bool CTPThread::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object != &m_timer) return true;
    btl::BTLCriticalSectionLock lock(m_lock);
    if (m_probe) m_probe->Sample(*this);
    if (m_running.empty()) {
        if (m_stopping) RequestStop();
        return true;
    }
    m_walking = true;
    for (size_t i = 0; i < m_running.size(); ++i) m_running[i]->OnTimer();
    m_walking = false;
    std::vector<ITask*> deferred;
    deferred.swap(m_deferred);
    for (ITask* task : deferred) Complete(task);
    return true;
}

void CTPThread::OnMessage(const btl::MSG& message) {
    switch (message.message) {
        case eCreatePendingTask:
            CreatePendingTask();
            break;
        case eDeleteFinishedTask:
            DeleteFinishedTask();
            break;
        case eStopAllTasks:
            StopAllTasks();
            break;
        default:
            break;
    }
}

void CTPThread::CreatePendingTask() {
    ITask* task = nullptr;
    {
        btl::BTLCriticalSectionLock lock(m_lock);
        if (m_stopping || m_pending.empty()) return;
        std::unique_ptr<ITaskParams> params = std::move(m_pending.front());
        m_pending.pop_front();
        ITaskFactory* factory = params->GetFactory();
        task = factory->CreateTask(params.release(), this);
        m_running.emplace_back(task);
    }
    task->Start();
}

void CTPThread::DeleteFinishedTask() {
    std::unique_ptr<ITask> task;
    btl::BTLCriticalSectionLock lock(m_lock);
    if (m_finished.empty()) return;
    task = std::move(m_finished.front());
    m_finished.pop_front();
}

void CTPThread::StopAllTasks() {
    btl::BTLCriticalSectionLock lock(m_lock);
    m_pending.clear();
    if (m_running.empty()) {
        RequestStop();
        return;
    }
    std::vector<ITask*> copy;
    for (auto& task : m_running) copy.push_back(task.get());
    const uint32_t grace = AdjustForAcceleratedShutdown(m_grace);
    for (ITask* task : copy) task->Stop(grace);
}

void CTPThread::OnTaskComplete(ITask* task) {
    btl::BTLCriticalSectionLock lock(m_lock);
    if (m_walking) {
        m_deferred.push_back(task);
        return;
    }
    Complete(task);
}

void CTPThread::Complete(ITask* task) {
    bool found = false;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->get() == task) {
            if (!found) m_finished.push_back(std::move(*it));
            found = true;
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
    if (found) Queue(eDeleteFinishedTask);
}

}  // namespace thrdpool
