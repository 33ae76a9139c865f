#include "KitStatusEndpoint.h"

#include <ProcStatusKit/InfraStatusDataEP.h>
#include <ProcStatusKit/StatusSubscriberStatusSubMgr.h>

#include <Brantel/BTLLogging.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserRoles.h>

#include "KitImpl.h"

namespace nvlprocstatuskit {

namespace {

// The System Manager's fault-tolerance items, as the other servers subscribe to them.
const HierarchyItemID c_ftolItems{1, 78};

}  // namespace

CKitStatusEndpoint::~CKitStatusEndpoint() = default;

void CKitStatusEndpoint::OnInit() {
    // Announce this process to the Status Server as both subscriber and provider.
    try {
        GetCodec().StatusSubscriberReady(-1, false);
        GetCodec().StatusProviderReady(-1, false);
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to announce status provider - %s", error.what());
    }
}

void CKitStatusEndpoint::OnWriteMsg(btl::BTLIpcMsgDriverEx*) {
    if (!HasCodec()) return;
    try {
        m_kit.SendOneUpdate(GetCodec());
    } catch (const std::exception& error) {
        btl::LogWarn("Status Tool endpoint disconnected (%s) in OnWriteMsg", error.what());
    }
}

void CKitStatusEndpoint::OnPeerDisconnected(std::int32_t routingId) {
    if (routingId == CInfraStatusDataEP::c_sourceSysMgr) m_sysMgrSubscribed = false;
    m_kit.Subscriptions().UnsubscribeAll(routingId);
    m_rights.erase(routingId);
}

void CKitStatusEndpoint::OnClosed(btl::BTLIpcMsgDriverEx* driver) {
    // Every source behind the Status Server is gone with the link.
    m_kit.Subscriptions().UnsubscribeEveryone();
    m_sysMgrSubscribed = false;
    m_rights.clear();
    m_challenges.clear();
    TClientEndpoint::OnClosed(driver);
}

void CKitStatusEndpoint::OnStatusSubscriberReady(std::int32_t sender, bool ready) {
    if (ready || !HasCodec()) return;
    GetCodec().StatusProviderReady(sender, true);
}

void CKitStatusEndpoint::OnStatusProviderReady(std::int32_t sender, bool) {
    if (m_kit.Params().GetProcessType() != eProcessKernel ||
        sender != CInfraStatusDataEP::c_sourceSysMgr || m_sysMgrSubscribed || !HasCodec()) {
        return;
    }
    GetCodec().OpenStatusDataSubscription(CInfraStatusDataEP::c_sourceSysMgr, c_ftolItems, false);
    m_sysMgrSubscribed = true;
}

void CKitStatusEndpoint::OnSend(std::int32_t sender, const nvlstatus::CStatusXact& xact) {
    if (!CInfraStatusDataEP::IsReservedSource(sender)) {
        btl::LogErr("Status from unexpected source %d ignored", static_cast<int>(sender));
        return;
    }
    m_kit.ApplyPeerStatus(sender, xact);
}

void CKitStatusEndpoint::OnSubscriptionResponse(std::uint32_t, bool flag) {
    if (!flag) btl::LogErr("Subscription request failed");
}

void CKitStatusEndpoint::OnSubscriptionResponse(HierarchyItemID&, bool flag) {
    if (!flag) btl::LogErr("Subscription request failed");
}

void CKitStatusEndpoint::OnStatusSubscriberLogon(std::int32_t sender, const std::string& user) {
    if (!HasCodec()) return;
    if (CInfraStatusDataEP::IsReservedSource(sender)) {
        btl::LogErr(
            "Server component attempted to authenticate on a connection when not "
            "required.");
        GetCodec().LogonResult(sender, true, true);
        return;
    }
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) {
        btl::LogWarn("Status provider endpoint logon fail - unknown user [%s].", user.c_str());
        GetCodec().LogonResult(sender, false, false);
        return;
    }
    btl::LogInfo("Status provider endpoint logon request from user [%s].", user.c_str());
    const std::int32_t id = GetCodec().LogonChallenge(sender, user, salt, challenge);
    m_challenges[id] = challenge;
}

void CKitStatusEndpoint::OnStatusSubscriberChallengeResponse(std::int32_t sender,
                                                             std::int32_t challengeId,
                                                             const std::string& user,
                                                             const std::string& response) {
    std::string challenge;
    if (auto found = m_challenges.find(challengeId); found != m_challenges.end()) {
        challenge = found->second;
        m_challenges.erase(found);
    }
    auto token =
        challenge.empty() ? nullptr : nvl::permissions::AuthenticateUser(user, challenge, response);
    if (!HasCodec()) return;
    if (token && token->HasAbility(nvl::permissions::eAbilityViewStatus)) {
        const bool full = token->HasAbility(nvl::permissions::eAbilityStartStopProcesses);
        btl::LogInfo(full ? "Status provider connection from user [%s] accepted."
                          : "Status provider connection from user [%s] accepted (View status "
                            "only).",
                     user.c_str());
        m_rights[sender] = std::move(token);
        GetCodec().LogonResult(sender, true, full);
        return;
    }
    btl::LogWarn("Status provider connection from user [%s] rejected.", user.c_str());
    GetCodec().LogonResult(sender, false, false);
}

bool CKitStatusEndpoint::HasRight(std::int32_t source, int ability) const {
    if (CInfraStatusDataEP::IsReservedSource(source)) return true;
    auto found = m_rights.find(source);
    return found != m_rights.end() &&
           found->second->HasAbility(static_cast<nvl::permissions::EUserAbility>(ability));
}

void CKitStatusEndpoint::OnStatusDataSubscription(std::int32_t sender, HierarchyItemID& path,
                                                  bool open, bool) {
    if (!HasRight(sender, nvl::permissions::eAbilityViewStatus)) {
        btl::LogWarn("Status subscription from source %d refused: not logged on",
                     static_cast<int>(sender));
        return;
    }
    if (!HasCodec()) return;
    m_kit.ServeSubscription(GetCodec(), sender, path, open);
}

void CKitStatusEndpoint::OnStatusSubscriberControl(std::int32_t sender, std::uint16_t controlId,
                                                   std::uint16_t commandId,
                                                   nvlstatus::ControlParams& params,
                                                   const nvlstatus::CCommandTarget& target) {
    bool done = false;
    if (!HasRight(sender, nvl::permissions::eAbilityStartStopProcesses)) {
        btl::LogWarn("Command %d from source %d refused: no right to start and stop processes",
                     static_cast<int>(controlId), static_cast<int>(sender));
    } else {
        done = m_kit.RunCommand(sender, controlId, commandId, target);
    }
    if (!HasCodec()) return;
    GetCodec().SendCommandResponse(sender, controlId, commandId, params, target, done, 0);
}

}  // namespace nvlprocstatuskit
