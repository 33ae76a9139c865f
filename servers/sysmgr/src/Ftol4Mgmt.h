#pragma once

// The fault-tolerance task: reads the settings, owns the controller while fault tolerance is
// enabled, takes make-live requests, the Kernel-stopped notice and settings changes at (2, 0).
//
// Threads: its pool thread; messages arrive through the router.

#include <ServerFramework/TaskAdapter.h>

#include <memory>

#include "Ftol4Controller.h"
#include "FtolRegConfig.h"
#include "SysMgrMsg.h"

class CFtol4Mgmt : public ITaskAdapterImpl, public itm::ITaskMsgEpSink<CSysMgrMsg> {
public:
    enum EMessage : uint32_t {
        eSettingsChanged = 13,
        eMakeLive = 14,
    };

    explicit CFtol4Mgmt(CSysMgrMsgRouter& router);
    ~CFtol4Mgmt();

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;
    void OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) override;

private:
    void OnSettingsChanged();
    void DeleteController();

    CSysMgrMsgRouter& m_router;
    CTaskAdapter* m_adapter = nullptr;
    CFtolRegConfig m_settings;
    std::unique_ptr<CFtol4Controller> m_controller;
    std::unique_ptr<CSysMgrMsgEp> m_endpoint;
};

// The wait for a partner's deactivation: the Kernel stop wait in seconds plus 3.
uint32_t DeactivationWait_s();
