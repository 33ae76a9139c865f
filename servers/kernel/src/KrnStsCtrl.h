#pragma once

// The Kernel's status and control: CKrnStsCtrlManager creates the status task when the first
// configuration has arrived; CKrnStsCtrl (task 11, "Kernel StsCtrl") owns the Kernel's process
// status kit, publishes the Kernel's own group and one group per handler, turns the other
// tasks' messages at (0, 0) into status items, and turns the handler commands and the System
// Manager's fault-tolerance notices that arrive on the status link into router messages:
// type 7 to the handler's supervision task (1, handler ID), type 9 to the handlers' control
// links (2, handler ID or all).
//
// Threads: CKrnStsCtrl runs on its pool thread (the kit's link and command calls included);
// the manager's OnConfigLoaded on the configuration link's thread, which it blocks until the
// status task has started (at most 120 s).

#include <Brantel/BTLEvent.h>
#include <ProcStatusKit/CmdSinks.h>
#include <ProcStatusKit/ProcStatusKit.h>
#include <ServerFramework/KernelMsg.h>
#include <ServerFramework/TaskAdapter.h>
#include <ServerFramework/ThreadPool.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ConfigManager.h"

class CKrnStsCtrl : public ITaskAdapterImpl,
                    public itm::ITaskMsgEpSink<CKernelMsg>,
                    public IKernelCmdSink {
public:
    static constexpr uint32_t c_taskId = 11;

    // Handler IDs run from 0 to `handlerCount` - 1; `configManager` outlives the task.
    CKrnStsCtrl(int32_t handlerCount, CConfigManager& configManager);
    ~CKrnStsCtrl();

    void Submit(thrdpool::CThreadPool& pool);
    // Waits for the task's start; false after `timeout_ms`.
    bool WaitStarted(uint32_t timeout_ms);

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;
    void OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) override;

    void OnFTOLActivatedNotify(bool activated) override;
    void OnFTOLLastPingNotify(std::int64_t pingTime) override;
    void OnFTOLBecameLiveNotify(std::int64_t becameLiveTime) override;
    void OnFTOLPartnerNotify(const std::string& partner) override;
    void RestartHandler(std::int32_t handlerId) override;
    void StopHandler(std::int32_t handlerId) override;
    void StartHandler(std::int32_t handlerId) override;

private:
    void Handle(const CKernelMsg& message);
    void Post(uint32_t group, uint32_t endpoint, uint32_t type, uint32_t id, uint32_t value);
    void Cleanup();

    int32_t m_handlerCount;
    CConfigManager& m_configManager;
    CTaskAdapter* m_adapter = nullptr;
    std::unique_ptr<nvlprocstatuskit::CProcStatusKit> m_kit;
    btl::BTLEvent m_started;
    std::unique_ptr<CKernelMsgEp> m_endpoint;
    bool m_ftolActivated = false;
};

class CKrnStsCtrlManager : public IConfigLoadedObserver {
public:
    CKrnStsCtrlManager() = default;
    ~CKrnStsCtrlManager();

    // The pool the status task is added to; not owned.
    void SetThreadPool(thrdpool::CThreadPool* pool) { m_pool = pool; }

    void OnConfigLoaded(CConfigManager& subject, uint64_t handlerCount) override;

private:
    thrdpool::CThreadPool* m_pool = nullptr;
    std::unique_ptr<CKrnStsCtrl> m_task;
};
