#include "Ftol4Controller.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include <strings.h>

namespace {

enum EPublishType : uint32_t {
    eFtolActive = 6,
    eFtolPingTimedOut = 7,
    eFtolLastPing = 8,
    eFtolActivated = 9,
    eFtolStateChanged = 16,
};

SFtol4LinkSettings LinkSettings(const CFtolRegConfig& settings) {
    return {settings.isPrimary, settings.partner, settings.port, settings.network};
}

}  // namespace

CFtol4Controller::CFtol4Controller(btl::BTLEventManager* eventManager, CSysMgrMsgRouter& router,
                                   const CFtolRegConfig& settings, uint32_t deactivationWait_s)
    : m_link(eventManager, this, LinkSettings(settings)),
      m_router(router),
      m_isPrimary(settings.isPrimary),
      m_partner(settings.partner),
      m_pingTimeout_s(settings.pingTimeout_s),
      m_deactivationWait_s(deactivationWait_s),
      m_constructed(std::time(nullptr)) {}

void CFtol4Controller::Post(uint32_t group, uint32_t endpoint, uint32_t type,
                            const std::function<void(CSysMgrMsg&)>& fill) {
    CSysMgrMsg* message = m_router.GetPool().Get();
    message->SetType(type);
    message->SetProcess(0);
    message->SetUInt32(0);
    fill(*message);
    m_router.Post(group, endpoint, message);
}

void CFtol4Controller::SendPing() {
    CFtol4PingMsg ping;
    ping.active = m_state == eActive || m_state == eDeactivating;
    m_link.Send(ping);
}

void CFtol4Controller::RequestPartnerDeactivation() {
    CFtol4ControlMsg control;
    control.command = CFtol4ControlMsg::eDeactivateRequest;
    m_link.Send(control);
}

void CFtol4Controller::SendDeactivationComplete() {
    CFtol4ControlMsg control;
    control.command = CFtol4ControlMsg::eDeactivationComplete;
    m_link.Send(control);
}

void CFtol4Controller::DeactivateLocal() {
    Post(1, 0, CSysMgrMsg::eServerCommand, [](CSysMgrMsg& m) { m.SetUInt32(CSysMgrMsg::eStop); });
}

void CFtol4Controller::NotifyStateChanged() {
    Post(0, 0, eFtolStateChanged, [](CSysMgrMsg&) {});
    // The Kernel comes back in standby.
    Post(1, 0, CSysMgrMsg::eServerCommand, [](CSysMgrMsg& m) { m.SetUInt32(CSysMgrMsg::eStart); });
}

void CFtol4Controller::PublishState(uint32_t reason) {
    const std::time_t now = std::time(nullptr);
    if (reason == 1 || reason == 2) {
        const bool timedOut = PingTimedOut(now);
        Post(0, 0, eFtolPingTimedOut, [&](CSysMgrMsg& m) { m.SetBool(timedOut); });
        Post(0, 0, eFtolLastPing, [&](CSysMgrMsg& m) { m.SetTime(m_lastPing); });
    }
    if (reason == 0 || reason == 2) {
        const bool active = m_state == eActive || m_state == eDeactivating;
        Post(0, 0, eFtolActive, [&](CSysMgrMsg& m) { m.SetBool(active); });
        Post(0, 0, eFtolActivated, [&](CSysMgrMsg& m) { m.SetTime(active ? m_activated : 0); });
    }
}

void CFtol4Controller::Activate(std::time_t now, uint32_t reason) {
    m_state = eActive;
    m_partnerTakingOver = false;
    m_activated = now;
    PublishState(reason);
}

void CFtol4Controller::OnConnected() {
    if (m_isPrimary) {
        CFtol4IdentityMsg identity;
        identity.name = nvlconst::GetLocalServerName();
        m_link.Send(identity);
        btl::LogInfo("Successfully connected to secondary Plexaro server");
    } else {
        btl::LogInfo("Successfully connected to primary Plexaro server");
    }
}

void CFtol4Controller::OnIdentity(const CFtol4IdentityMsg& message) {
    if (strcasecmp(message.name.c_str(), m_partner.c_str()) != 0) {
        btl::LogWarn(
            "Fault tolerant partner %s connected, but may not be the expected partner %s. Please "
            "check configuration.",
            message.name.c_str(), m_partner.c_str());
    }
}

void CFtol4Controller::OnDisconnected() {
    // A partner that comes back on a new link has started again: its pings are current.
    m_partnerTakingOver = false;
}

void CFtol4Controller::OnPing(const CFtol4PingMsg& message) {
    const std::time_t now = std::time(nullptr);
    m_lastPing = now;
    if (message.active) m_partnerTakingOver = false;
    if (m_state == eStandby && m_isPrimary && !message.active && !m_partnerTakingOver) {
        btl::LogInfo(
            "Received ping from secondary fault tolerant partner, which is not activated. "
            "Activating this primary server.");
        Activate(now, 0);
    } else if (m_state == eActive && message.active) {
        if (!m_isPrimary) {
            btl::LogWarn(
                "Received ping from primary fault tolerant partner indicating it is active.This "
                "secondary server is currently active also. Deactivating this server.");
            m_state = eDeactivating;
            m_transition = now;
            DeactivateLocal();
        } else {
            btl::LogWarn(
                "Received ping from secondary fault tolerant partner indicating it is active.This "
                "primary server is currently active also. Secondary server will deactivate "
                "shortly.");
            SendPing();
        }
    }
    PublishState(1);
}

void CFtol4Controller::OnControl(const CFtol4ControlMsg& message) {
    const std::time_t now = std::time(nullptr);
    if (message.command == CFtol4ControlMsg::eDeactivateRequest) {
        if (m_state == eStandby) {
            SendDeactivationComplete();
        } else if (m_state == eActive) {
            btl::LogInfo("Deactivating this server at the request of partner server.");
            m_state = eDeactivating;
            m_partnerTakingOver = true;
            m_transition = now;
            DeactivateLocal();
        }
    } else if (message.command == CFtol4ControlMsg::eDeactivationComplete) {
        if (m_state == eStandby) {
            SendDeactivationComplete();
        } else if (m_state == eWaitingForPartner) {
            Activate(now, 0);
            btl::LogInfo("Deactivation of partner server complete, activating this server.");
        }
    }
}

void CFtol4Controller::MakeLive() {
    switch (m_state) {
        case eStandby:
            m_state = eWaitingForPartner;
            m_transition = std::time(nullptr);
            RequestPartnerDeactivation();
            break;
        case eActive:
            btl::LogInfo(
                "Received Make Live command for a server which is already active. Ignoring "
                "request.");
            break;
        case eDeactivating:
            btl::LogInfo(
                "Received Make Live command for a server which is currently deactivating. Please "
                "try "
                "again shortly.");
            break;
        case eWaitingForPartner:
            btl::LogInfo(
                "Received Make Live command whilst waiting for partner to deactivate. Please wait "
                "until deactivation is complete.");
            break;
    }
}

void CFtol4Controller::OnKernelStopped() {
    if (m_state != eDeactivating) return;
    btl::LogInfo("Deactivation of this server is complete. ");
    m_state = eStandby;
    PublishState(2);
    SendDeactivationComplete();
    NotifyStateChanged();
}

void CFtol4Controller::OnTimer() {
    m_link.Open();
    const std::time_t now = std::time(nullptr);
    if (PingTimedOut(now)) {
        if (m_state == eStandby || m_state == eWaitingForPartner) {
            btl::LogErr(
                "CRITICAL : Timed out waiting for a ping message from fault tolerant partner. "
                "Activating this server to take over contribution.");
            Activate(now, 2);
        } else {
            PublishState(1);
        }
    }
    if (m_state == eWaitingForPartner &&
        now - m_transition > static_cast<std::time_t>(m_deactivationWait_s)) {
        btl::LogErr(
            "CRITICAL : Timed out waiting for fault tolerant partner to deactivate. Activating "
            "this server to take over contribution.");
        Activate(now, 2);
    }
    SendPing();
    if (m_state == eWaitingForPartner) RequestPartnerDeactivation();
}
