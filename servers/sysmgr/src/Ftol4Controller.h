#pragma once

// The fault-tolerance controller: joins the partner link to the state machine that decides
// whether this server is active (standby, active, deactivating, waiting for the partner to
// deactivate) and publishes the outcome to the status task.
//
// Threads: the fault-tolerance task's pool thread.

#include <Brantel/BTLEventManager.h>

#include <cstdint>
#include <ctime>
#include <functional>

#include "Ftol4Ipc.h"
#include "FtolRegConfig.h"
#include "SysMgrMsg.h"

class CFtol4Controller : public IFtol4IpcSink {
public:
    enum EState : uint32_t {
        eStandby = 0,
        eActive = 1,
        eDeactivating = 2,
        eWaitingForPartner = 3,
    };

    // `eventManager` and `router` outlive the controller. `deactivationWait_s` bounds the wait
    // for the partner's deactivation.
    CFtol4Controller(btl::BTLEventManager* eventManager, CSysMgrMsgRouter& router,
                     const CFtolRegConfig& settings, uint32_t deactivationWait_s);

    // Once a second: the link's attempt, then the time-outs and the ping.
    void OnTimer();
    void MakeLive();
    void OnKernelStopped();
    void CloseLink() { m_link.Close(); }
    EState GetState() const { return m_state; }

    void OnConnected() override;
    void OnDisconnected() override;
    void OnPing(const CFtol4PingMsg& message) override;
    void OnIdentity(const CFtol4IdentityMsg& message) override;
    void OnControl(const CFtol4ControlMsg& message) override;

private:
    std::time_t ReferenceTime() const { return m_lastPing != 0 ? m_lastPing : m_constructed; }
    bool PingTimedOut(std::time_t now) const {
        return now - ReferenceTime() > static_cast<std::time_t>(m_pingTimeout_s);
    }
    void Activate(std::time_t now, uint32_t reason);
    void SendPing();
    void PublishState(uint32_t reason);
    void RequestPartnerDeactivation();
    void SendDeactivationComplete();
    void DeactivateLocal();
    void NotifyStateChanged();
    void Post(uint32_t group, uint32_t endpoint, uint32_t type,
              const std::function<void(CSysMgrMsg&)>& fill);

    CFtol4Ipc m_link;
    CSysMgrMsgRouter& m_router;
    bool m_isPrimary;
    std::string m_partner;
    uint32_t m_pingTimeout_s;
    uint32_t m_deactivationWait_s;
    std::time_t m_constructed;
    std::time_t m_lastPing = 0;
    std::time_t m_activated = 0;
    std::time_t m_transition = 0;
    EState m_state = eStandby;
    // Set while this server has deactivated at the partner's request and the partner has not
    // yet been seen active: a not-active ping the partner sent before it took the completion
    // notice must not make this primary live again.
    bool m_partnerTakingOver = false;
};
