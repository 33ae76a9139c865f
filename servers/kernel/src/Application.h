#pragma once

// The Kernel's application object: the main thread's event loop and one-second timer, the
// thread pool and its tables, the inter-task router with its message pool, and the four message
// routers of the handler and Status Tool links. Every Kernel task reaches it through Instance().
//
// Threads: created, initialised, run and shut down on the main thread. OnLogEventCount runs on
// whichever thread logs.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/BTLSingleton.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/LoggingProc.h>
#include <ServerFramework/KernelMsg.h>
#include <ServerFramework/MsgRouter.h>
#include <ServerFramework/ThreadPool.h>

#include <memory>

#include "ConfigManager.h"
#include "HandlerManager.h"
#include "KrnStsCtrl.h"
#include "StatusAcceptor.h"

inline constexpr const char* c_kernelAppName = "PlexaroKernel";

class CApplication : public btl::BTLSingleton<CApplication>,
                     public btl::IBTLEventManagerSink,
                     public nvllog::ILogEventCountSink {
    friend class btl::BTLSingleton<CApplication>;
    CApplication();

public:
    enum ERouter : uint32_t {
        eRouterHandlerData = 0,
        eRouterStatusData = 1,
        eRouterStatusControl = 2,
        eRouterHandlerFeedback = 3,
    };

    ~CApplication() override;

    // Builds what runs. `quitOnInterrupt`: Ctrl+C (SIGINT) ends the Kernel as SIGTERM does.
    // Throws BTLWTmrSetException when the timer cannot be set.
    void Initialise(bool quitOnInterrupt = false);
    // Runs the main loop until the quit request; returns its code.
    int Run();
    // Stops what Initialise started.
    void Shutdown();

    btl::BTLEventManager& GetEventManager() { return m_eventManager; }
    CKernelMsgRouter& GetInterTaskRouter() { return m_interTaskRouter; }
    CKernelMsgPool& GetMsgPool() { return m_msgPool; }
    CConfigManager& GetConfigManager() { return m_configManager; }
    CHandlerManager& GetHandlerManager() { return m_handlerManager; }
    thrdpool::CThreadPool* GetThreadPool() { return m_threadPool.get(); }
    const thrdpool::CThreadPoolConfig& GetThreadPoolConfig() const { return m_poolConfig; }
    // The message router of `index` (ERouter); null for any other index.
    CMsgRouter* GetMsgRouter(uint32_t index);

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    void OnLogEventCount(bool isError, uint32_t count) override;

private:
    void PostScheduleReload();

    btl::BTLEventManager m_eventManager;
    thrdpool::CThreadPoolConfig m_poolConfig;
    std::unique_ptr<thrdpool::CThreadPool> m_threadPool;
    CMsgRouter m_routers[4];
    CKernelMsgPool m_msgPool;
    CKernelMsgRouter m_interTaskRouter;
    CConfigManager m_configManager;
    CHandlerManager m_handlerManager;
    std::unique_ptr<CStatusAcceptors> m_statusAcceptors;
    CKrnStsCtrlManager m_stsCtrlManager;
    btl::BTLWaitableTimer m_timer;
    std::unique_ptr<btl::BTLSignalWatch> m_quitSignals;
    bool m_timerRegistered = false;
};
