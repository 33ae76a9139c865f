#include "StatusToolEP.h"

#include <Brantel/BTLLogging.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserRoles.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

void CStatusToolEP::OnInit() {
    m_handler->ResetStatusToolClients();
    try {
        GetCodec().HandlerReady(-1, false);
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status endpoint disconnected (%s) in OnInit", error.what());
    }
}

void CStatusToolEP::OnStatusReady(std::int32_t client, bool reply) {
    if (reply) return;
    try {
        GetCodec().HandlerReady(client, true);
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status endpoint disconnected (%s) in OnHandlerReady", error.what());
    }
}

void CStatusToolEP::OnStatusLogon(std::int32_t client, const std::string& user) {
    // A new logon withdraws what the client held before.
    if (m_accepted.erase(client) != 0) m_handler->AnnounceStatusTool(client, false, {}, GetCodec());
    for (auto it = m_challenges.begin(); it != m_challenges.end();) {
        it = it->second.first == client ? m_challenges.erase(it) : std::next(it);
    }
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) {
        btl::LogWarn("Status endpoint logon fail - unknown user [%s].", user.c_str());
        GetCodec().LogonFail(client);
        return;
    }
    btl::LogMsg("Status endpoint logon request from user [%s].", user.c_str());
    const std::int32_t id = GetCodec().LogonChallenge(client, user, salt, challenge);
    m_challenges[id] = {client, challenge};
}

void CStatusToolEP::OnResponseToChallenge(std::int32_t client, std::int32_t challengeId,
                                          const std::string& user, const std::string& response) {
    std::string challenge;
    auto pending = m_challenges.find(challengeId);
    if (pending != m_challenges.end()) {
        // A challenge answers only for the client it was sent to.
        if (pending->second.first == client) challenge = pending->second.second;
        m_challenges.erase(pending);
    }
    std::shared_ptr<nvl::permissions::CAuthenticationToken> token;
    if (!challenge.empty()) token = nvl::permissions::AuthenticateUser(user, challenge, response);
    if (token && token->HasAbility(nvl::permissions::eAbilityViewStatus)) {
        btl::LogInfo("Connection from user [%s] accepted.", user.c_str());
        m_accepted.insert(client);
        m_handler->AnnounceStatusTool(client, true, user, GetCodec());
        return;
    }
    btl::LogWarn("Connection from user [%s] rejected.", user.c_str());
    GetCodec().LogonFail(client);
}

void CStatusToolEP::OnPeerDisconnected(std::int32_t client) {
    for (auto it = m_challenges.begin(); it != m_challenges.end();) {
        it = it->second.first == client ? m_challenges.erase(it) : std::next(it);
    }
    m_accepted.erase(client);
    try {
        m_handler->AnnounceStatusTool(client, false, {}, GetCodec());
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status Tool endpoint disconnected (%s) in OnPeerDisconnected", error.what());
    }
}

void CStatusToolEP::OnSubscribeRecord(std::int32_t client, const std::string& handler,
                                      const std::string& recordSet, const std::string& record,
                                      bool subscribe) {
    if (!IsAccepted(client)) return;
    try {
        m_handler->SubscribeRecord(client, handler, recordSet, record, subscribe, GetCodec());
    } catch (const std::exception& error) {
        btl::LogWarn("Status Tool endpoint OnSubscribeRecord failed - %s", error.what());
    }
}

void CStatusToolEP::OnRecordSourceRequest(std::int32_t client, const std::string& handler,
                                          const std::string& recordSet, const std::string& record) {
    if (!IsAccepted(client)) return;
    nvldata::CRecordSourceMappingDetails details;
    try {
        m_handler->LookupRecordSources(handler, recordSet, record, details);
    } catch (const std::exception& error) {
        btl::LogWarn("Status Tool endpoint OnRecordSourceRequest failed - %s", error.what());
    }
    try {
        GetCodec().RecordSourceResponse(client, handler, recordSet, record, details);
    } catch (const std::exception& error) {
        btl::LogWarn("Status tool endpoint disconnected (%s) in OnRecordSourceRequest",
                     error.what());
    }
}

void CStatusToolEP::OnRecordDestinationRequest(std::int32_t client, const std::string& handler,
                                               const std::string& recordSet,
                                               const std::string& record) {
    if (!IsAccepted(client)) return;
    nvldata::CRecordSourceMappingDetails details;
    try {
        m_handler->LookupRecordDestinations(handler, recordSet, record, details);
    } catch (const std::exception& error) {
        btl::LogWarn("Status Tool endpoint OnRecordDestinationRequest failed - %s", error.what());
    }
    try {
        GetCodec().RecordDestinationResponse(client, handler, recordSet, record, details);
    } catch (const std::exception& error) {
        btl::LogWarn("Status tool endpoint disconnected (%s) in OnRecordDestinationRequest",
                     error.what());
    }
}

void CStatusToolEP::OnWriteMsg() {
    try {
        m_handler->StatusToolOnWriteMsg(GetCodec());
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status tool endpoint disconnected (%s) in OnWriteMsg", error.what());
    }
}

void CStatusToolEP::PushXact(const nvldata::CRecipients& recipients,
                             const nvldata::CDataXact& xact) {
    try {
        GetCodec().Send(recipients, false, xact);
    } catch (const CClientConnectorDisconnectedException& error) {
        btl::LogWarn("Status Tool endpoint disconnected (%s) in PushXact", error.what());
        throw;
    }
}

void CStatusToolEP::TryPull() {
    if (HasCodec()) GetCodec().TryToWrite();
}

}  // namespace nvlhand::impl
