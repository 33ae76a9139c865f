#pragma once

// The System Manager's application object: owns the controller thread's event manager, the
// thread pool with the server tasks, the inter-task message pool and router, a one-second
// timer and the forwarding of log lines to the Status Server.
//
// Threads: Initialise, Run and Shutdown on the controller's worker thread; the tasks on their
// own pool threads, reaching each other only through the router.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLSingleton.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/LoggingProc.h>
#include <ServerFramework/TaskAdapter.h>
#include <ServerFramework/ThreadPool.h>

#include <memory>
#include <string>
#include <vector>

#include "SysMgrMsg.h"

class CServerExeTask;
class CSysMgrStatsArchiver;
class CFtol4Mgmt;
class CSysMgrLocalCtrl;
class CSysMgrStsCtrl;

class CSysMgrApp : public btl::BTLSingleton<CSysMgrApp>,
                   public btl::IBTLEventManagerSink,
                   public nvllog::ILogEventCountSink {
    friend class btl::BTLSingleton<CSysMgrApp>;
    CSysMgrApp();

public:
    ~CSysMgrApp() override;
    CSysMgrApp(const CSysMgrApp&) = delete;
    CSysMgrApp& operator=(const CSysMgrApp&) = delete;

    // Starts everything; `stopEvent` (not owned, outlives Run) ends Run once signalled.
    void Initialise(btl::BTLEvent* stopEvent);
    // Runs the event loop until the stop event; returns its exit code.
    int Run();
    // Stops the log forwarding and the pool (ending the servers), then the timer and the
    // child-process list.
    void Shutdown();
    // True when a pool thread had to be given up on: the process must leave without running
    // destructors that would wait for it.
    bool HasAbandonedThreads() const;

    CSysMgrMsgRouter& GetRouter() { return m_router; }
    CSysMgrMsgPool& GetMsgPool() { return m_msgPool; }

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const btl::IBTLKernelObject*) override { return true; }
    void OnLogEventCount(bool isError, uint32_t count) override;

private:
    void AddTask(uint32_t taskId, ITaskAdapterImpl* impl);

    btl::BTLEventManager m_eventManager;
    thrdpool::CThreadPoolConfig m_poolConfig;
    std::unique_ptr<thrdpool::CThreadPool> m_threadPool;
    std::vector<std::unique_ptr<CServerExeTask>> m_serverTasks;
    std::unique_ptr<CSysMgrStatsArchiver> m_statsArchiver;
    std::unique_ptr<CFtol4Mgmt> m_ftolMgmt;
    std::unique_ptr<CSysMgrLocalCtrl> m_localCtrl;
    std::unique_ptr<CSysMgrStsCtrl> m_stsCtrl;
    CSysMgrMsgPool m_msgPool;
    CSysMgrMsgRouter m_router;
    btl::BTLWaitableTimer m_timer;
    btl::BTLEvent* m_stopEvent = nullptr;
    bool m_timerRegistered = false;
    bool m_stopRegistered = false;
};

// The folder of the running program.
std::string ProgramFolder();
// The run folder ($PLEXARO_RUN, else <installation root>/run).
std::string RunFolder();
// The version and system information lines logged at start.
std::string VersionInformation();
std::string SystemInformation();
