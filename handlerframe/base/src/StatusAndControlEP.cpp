#include "StatusAndControlEP.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/StatusDataItem.h>
#include <UserAdmin/UserRoles.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

CStatusAndControlEP::~CStatusAndControlEP() = default;

void CStatusAndControlEP::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel) {
    m_owner = owner;
    m_closed = false;
    m_codec = std::make_unique<nvlstatus::CStatusProviderStatusDataCodec>(channel, this);
}

nvlstatus::CStatusProviderStatusDataCodec& CStatusAndControlEP::GetCodec() {
    if (!m_codec || m_closed) throw CClientConnectorDisconnectedException("Codec not available");
    return *m_codec;
}

void CStatusAndControlEP::OnConnected() {
    GetCodec().StatusProviderReady(-1, false);
}

bool CStatusAndControlEP::HasAbility(std::int32_t client, int ability) const {
    if (IsServerComponent(client)) return true;
    auto user = m_users.find(client);
    return user != m_users.end() && user->second &&
           user->second->HasAbility(static_cast<nvl::permissions::EUserAbility>(ability));
}

void CStatusAndControlEP::OnWriteMsg(btl::BTLIpcMsgDriverEx*) {
    try {
        m_handler->StatusAndControlOnWriteMsg(GetCodec());
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status Tool endpoint disconnected (%s) in OnWriteMsg", error.what());
    }
}

void CStatusAndControlEP::OnPeerDisconnected(std::int32_t client) {
    m_challenges.erase(client);
    m_users.erase(client);
    m_handler->RemoveStatusSubscriberSubscription(client);
}

// A lost link is reported like every other link, so that it reconnects.
void CStatusAndControlEP::OnClosed(btl::BTLIpcMsgDriverEx*) {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

void CStatusAndControlEP::OnStatusSubscriberReady(std::int32_t client, bool reply) {
    if (!reply) GetCodec().StatusProviderReady(client, true);
}

void CStatusAndControlEP::OnStatusSubscriberLogon(std::int32_t client, const std::string& user) {
    if (IsServerComponent(client)) {
        btl::LogErr(
            "Server component attempted to authenticate on a connection when not required.");
        GetCodec().LogonResult(client, true, true);
        return;
    }
    m_challenges.erase(client);
    m_users.erase(client);
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) {
        btl::LogWarn("Status + control endpoint logon fail - unknown user [%s].", user.c_str());
        GetCodec().LogonResult(client, false, false);
        return;
    }
    btl::LogMsg("Status + control endpoint logon request from user [%s].", user.c_str());
    const std::int32_t id = GetCodec().LogonChallenge(client, user, salt, challenge);
    m_challenges[client] = Challenge{id, challenge};
}

void CStatusAndControlEP::OnStatusSubscriberChallengeResponse(std::int32_t client,
                                                              std::int32_t challengeId,
                                                              const std::string& user,
                                                              const std::string& response) {
    std::string challenge;
    auto pending = m_challenges.find(client);
    if (pending != m_challenges.end()) {
        if (pending->second.id == challengeId) challenge = pending->second.text;
        m_challenges.erase(pending);
    }
    std::shared_ptr<nvl::permissions::CAuthenticationToken> token;
    if (!challenge.empty()) token = nvl::permissions::AuthenticateUser(user, challenge, response);
    if (token && token->HasAbility(nvl::permissions::eAbilityViewStatus)) {
        const bool control = token->HasAbility(nvl::permissions::eAbilityControl);
        if (control) {
            btl::LogInfo("Status + control connection from user [%s] accepted.", user.c_str());
        } else {
            btl::LogInfo("Status + control connection from user [%s] accepted (View status only).",
                         user.c_str());
        }
        m_users[client] = token;
        GetCodec().LogonResult(client, true, control);
        return;
    }
    btl::LogWarn("Status + control connection from user [%s] rejected.", user.c_str());
    GetCodec().LogonResult(client, false, false);
}

void CStatusAndControlEP::OnStatusDataSubscription(std::int32_t client, HierarchyItemID& path,
                                                   bool subscribe, bool members) {
    if (!HasAbility(client, nvl::permissions::eAbilityViewStatus)) return;
    m_handler->OnStatusSubscription(GetCodec(), client, path, subscribe, members);
}

void CStatusAndControlEP::OnStatusSubItemsRequest(std::int32_t client, HierarchyItemID& path) {
    if (!HasAbility(client, nvl::permissions::eAbilityViewStatus)) return;
    m_handler->OnStatusImageRequest(GetCodec(), client, path);
}

void CStatusAndControlEP::OnStatusSubscriberControl(std::int32_t client, std::uint16_t controlId,
                                                    std::uint16_t commandId,
                                                    nvlstatus::ControlParams& params,
                                                    const nvlstatus::CCommandTarget& target) {
    if (!HasAbility(client, nvl::permissions::eAbilityControl) || target.IsDWORDBasedIdentifier()) {
        return;
    }
    if (target.size() < 3) {
        btl::LogErr("Received unrecognised command");
        return;
    }
    const HierarchyItemID path(target.begin() + 2, target.end());
    m_handler->OnCommand(controlId, commandId, params, path, target.GetRecSet(),
                         target.GetRecord());
}

void CStatusAndControlEP::OnFTOLActivate() { m_handler->OnFTOLActivation(); }

}  // namespace nvlhand::impl
