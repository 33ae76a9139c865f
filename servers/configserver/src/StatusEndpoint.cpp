#include "StatusEndpoint.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/CommandTarget.h>
#include <PlexaroCore/StatusXact.h>
#include <UserAdmin/Permissions.h>

#include "StatusController.h"
#include "WorkItems.h"

namespace {

constexpr uint16_t c_controlSystem = 1300;
constexpr uint16_t c_optionKernelRestart = 2;
constexpr uint16_t c_optionFtolSettings = 4;
constexpr uint16_t c_controlHandler = 1;
constexpr uint16_t c_optionHandlerRestart = 2;
constexpr uint16_t c_controlPassword = 53;
constexpr uint64_t c_itemActiveAvailable = 78;

nvlstatus::CCommandTarget Target(std::vector<uint64_t> path) {
    return nvlstatus::CCommandTarget(path);
}

}  // namespace

CStatusEndpoint::CStatusEndpoint(const InitParams& params) : params_(params) {}

CStatusEndpoint::~CStatusEndpoint() = default;

void CStatusEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
    owner_ = owner;
    closed_ = false;
    codec_ = std::make_unique<nvlstatus::CInfraStatusDataCodec>(io, this);
    // This process is both a status subscriber and a status provider on the link.
    WithCodec([](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.StatusSubscriberReady(-1, false);
        codec.StatusProviderReady(-1, false);
    });
}

template <class Send>
void CStatusEndpoint::WithCodec(Send&& send) {
    if (!IsConnected()) return;
    try {
        send(*codec_);
    } catch (const std::exception& e) {
        btl::LogDbg("Status link send dropped: %s", e.what());
    }
}

void CStatusEndpoint::SendKernelRestart() {
    WithCodec([](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendCommand(c_sourceSysMgr, c_controlSystem, c_optionKernelRestart,
                          nvlstatus::ControlParams(), Target({1}));
    });
}

void CStatusEndpoint::SendFtolSettingsUpdated() {
    WithCodec([](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendCommand(c_sourceSysMgr, c_controlSystem, c_optionFtolSettings,
                          nvlstatus::ControlParams(), Target({1}));
    });
}

void CStatusEndpoint::SendHandlerRestart(int32_t handlerId) {
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendCommand(c_sourceKernel, c_controlHandler, c_optionHandlerRestart,
                          nvlstatus::ControlParams(),
                          Target({1, 2, static_cast<uint64_t>(static_cast<uint32_t>(handlerId))}));
    });
}

void CStatusEndpoint::SendPasswordUpdateResponse(int32_t source, bool success) {
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SendCommandResponse(source, c_controlPassword, 0, nvlstatus::ControlParams(),
                                  Target({1, 3}), success, 0);
    });
}

void CStatusEndpoint::OpenSubscription(int32_t source, const HierarchyItemID& path) {
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.OpenStatusDataSubscription(source, path, false);
    });
}

void CStatusEndpoint::SendStatus(const nvldata::CRecipients& recipients,
                                 const nvlstatus::CStatusXact& xact) {
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) { codec.Send(recipients, xact); });
}

void CStatusEndpoint::RequestWrite() {
    WithCodec([](nvlstatus::CInfraStatusDataCodec& codec) { codec.GetDriver().WriteMsg(); });
}

void CStatusEndpoint::SubscriptionAnswer(int32_t source, const HierarchyItemID& path, bool flag) {
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
        codec.SubscriptionRequestOK(nvldata::CRecipients{&source, 1}, path, flag);
    });
}

void CStatusEndpoint::OnWriteMsg(btl::BTLIpcMsgDriverEx*) {
    if (params_.controller == nullptr) return;
    try {
        params_.controller->StatusAndControlOnWriteMsg();
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogWarn("Status Tool endpoint disconnected (%s) in OnWriteMsg", e.what());
    }
}

void CStatusEndpoint::OnPeerDisconnected(int32_t source) {
    sysMgrSubscriptionOpen_ = false;
    // A source that has gone keeps no rights: the Status Server may give its ID to another.
    rights_.erase(source);
    if (params_.controller != nullptr) params_.controller->UnsubscribeAll(source);
}

void CStatusEndpoint::OnClosed(btl::BTLIpcMsgDriverEx*) {
    closed_ = true;
    // The sources behind this link are gone with it; the next Status Server may reuse their IDs.
    if (params_.controller != nullptr) params_.controller->UnsubscribeEveryone();
    if (owner_ != nullptr) owner_->OnEndpointClosed();
}

void CStatusEndpoint::OnStatusSubscriberReady(int32_t source, bool reply) {
    if (reply) return;
    WithCodec(
        [&](nvlstatus::CInfraStatusDataCodec& codec) { codec.StatusProviderReady(source, true); });
}

void CStatusEndpoint::OnStatusProviderReady(int32_t source, bool) {
    if (source != c_sourceSysMgr || sysMgrSubscriptionOpen_) return;
    HierarchyItemID path;
    path.push_back(1);
    path.push_back(c_itemActiveAvailable);
    OpenSubscription(c_sourceSysMgr, path);
    sysMgrSubscriptionOpen_ = true;
}

void CStatusEndpoint::OnStatusSubscriberLogon(int32_t source, const std::string& user) {
    if (IsReservedSource(source)) {
        btl::LogErr(
            "Server component attempted to authenticate on a connection when not required.");
        WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
            codec.LogonResult(source, true, true);
        });
        return;
    }
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) {
        btl::LogWarn("Status provider endpoint logon fail - unknown user [%s].", user.c_str());
        WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
            codec.LogonResult(source, false, false);
        });
        return;
    }
    btl::LogMsg("Status provider endpoint logon request from user [%s].", user.c_str());
    WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
        const int32_t id = codec.LogonChallenge(source, user, salt, challenge);
        pendingChallenges_[id] = challenge;
    });
}

void CStatusEndpoint::OnStatusSubscriberChallengeResponse(int32_t source, int32_t challengeId,
                                                          const std::string& user,
                                                          const std::string& response) {
    std::string challenge;
    const auto pending = pendingChallenges_.find(challengeId);
    if (pending != pendingChallenges_.end()) {
        challenge = pending->second;
        pendingChallenges_.erase(pending);
    }
    // A challenge never sent is never answered right: an empty one authenticates nobody.
    std::shared_ptr<nvl::permissions::CAuthenticationToken> token;
    if (!challenge.empty()) token = nvl::permissions::AuthenticateUser(user, challenge, response);
    if (token && token->HasAbility(nvl::permissions::eAbilityViewStatus)) {
        const bool fullAccess = token->HasAbility(nvl::permissions::eAbilityStartStopProcesses);
        if (fullAccess) {
            btl::LogMsg("Status provider connection from user [%s] accepted.", user.c_str());
        } else {
            btl::LogMsg("Status provider connection from user [%s] accepted (View status only).",
                        user.c_str());
        }
        rights_[source] = Rights{token, user};
        WithCodec([&](nvlstatus::CInfraStatusDataCodec& codec) {
            codec.LogonResult(source, true, fullAccess);
        });
        return;
    }
    btl::LogWarn("Status provider connection from user [%s] rejected.", user.c_str());
    WithCodec(
        [&](nvlstatus::CInfraStatusDataCodec& codec) { codec.LogonResult(source, false, false); });
}

bool CStatusEndpoint::IsLoggedOn(int32_t source) const {
    return IsReservedSource(source) || rights_.count(source) != 0;
}

bool CStatusEndpoint::HasRight(int32_t source, int ability) const {
    if (IsReservedSource(source)) return true;
    const auto found = rights_.find(source);
    return found != rights_.end() &&
           found->second.token->HasAbility(static_cast<nvl::permissions::EUserAbility>(ability));
}

void CStatusEndpoint::OnStatusDataSubscription(int32_t source, HierarchyItemID& path, bool open,
                                               bool) {
    if (!HasRight(source, nvl::permissions::eAbilityViewStatus)) return;
    if (params_.controller == nullptr) return;
    params_.controller->OnSubscription(*this, source, path, open);
}

void CStatusEndpoint::OnStatusSubscriberControl(int32_t source, uint16_t controlId, uint16_t option,
                                                nvlstatus::ControlParams& params,
                                                const nvlstatus::CCommandTarget&) {
    if (controlId != c_controlPassword) return;
    if (!IsLoggedOn(source)) return;
    if (option != 0) {
        btl::LogErr(
            "Unknown command received by config server.Source [%d], Control ID [%d], "
            "ControlOption [%d]",
            source, controlId, option);
        return;
    }
    ChangePassword(source, params);
}

void CStatusEndpoint::ChangePassword(int32_t source, nvlstatus::ControlParams& params) {
    std::string texts[4];
    bool flag = false;
    size_t index = 0;
    for (const nvlstatus::CControlParam& param : params) {
        if (index < 4) {
            param.GetVal(texts[index]);
        } else if (index == 4) {
            param.GetVal(flag);
        } else {
            btl::LogErr("Unknown parameter for Change Password");
        }
        ++index;
    }
    const std::string& user = texts[0];
    // Users change their own password; another user's takes the right to reset passwords.
    if (!IsReservedSource(source)) {
        const Rights& rights = rights_.at(source);
        if (rights.user != user &&
            !rights.token->HasAbility(nvl::permissions::eAbilityResetPassword)) {
            btl::LogErr("User [%s] is not allowed to change the password of user [%s].",
                        rights.user.c_str(), user.c_str());
            SendPasswordUpdateResponse(source, false);
            return;
        }
    }
    btl::LogMsg("Updated password sent to server");
    if (params_.activeConfiguration == nullptr) return;
    auto item = std::make_unique<CWorkItemUpdatePassword>();
    item->sourceId = source;
    item->user = user;
    item->salt = texts[1];
    item->passwordHash = texts[2];
    item->expiryDate = texts[3];
    item->flag = flag ? 1 : 0;
    item->firstPass = 1;
    item->store = 0;
    params_.activeConfiguration->PostWorkItem(std::move(item));
}

void CStatusEndpoint::OnSend(int32_t source, const nvlstatus::CStatusXact& xact) {
    if (nvlstatus::CStatusCodecBase::IsProtoLogOn()) {
        std::string text;
        nvlstatus::CStatusXact::ToString(xact, text);
        btl::LogProto("RECV CStatusEndPoint::OnSend( source : %d )\n%s", source, text.c_str());
    }
    if (params_.controller != nullptr) params_.controller->ApplyStatus(xact);
}

void CStatusEndpoint::OnSubscriptionResponse(uint32_t, bool flag) {
    if (!flag) {
        btl::LogErr("Subscription request failed");
    } else if (btl::IsProtoLoggingEnabled()) {
        btl::LogProto("Subscription request ok");
    }
}

void CStatusEndpoint::OnSubscriptionResponse(HierarchyItemID&, bool flag) {
    OnSubscriptionResponse(0u, flag);
}
