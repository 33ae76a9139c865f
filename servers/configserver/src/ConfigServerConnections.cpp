#include "ConfigServerConnections.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroConst/NvlConst.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserRoles.h>

#include <limits>

#include "ActiveConfiguration.h"
#include "ConfigFiles.h"
#include "ConfigService.h"
#include "WorkItems.h"

namespace {

using nvl::permissions::EUserAbility;

constexpr int32_t c_noRight = -1;
constexpr int64_t c_manualTime = std::numeric_limits<int64_t>::max();

// Refusal codes of this gate.
constexpr int32_t c_notPermitted = 0;
constexpr int32_t c_notLoggedOn = 5;
constexpr int32_t c_fileNotLoaded = 9;
constexpr int32_t c_notActive = 16;
constexpr int32_t c_viewOnly = 20;

CGuiReply ReplyTo(nvlcfg::CConfigServerCodec* codec, int32_t requestId) {
    CGuiReply reply;
    reply.codec = codec;
    reply.requestId = static_cast<uint32_t>(requestId);
    return reply;
}

// Changing or applying at a set time needs the update right; without a time, the submit right.
int32_t TimedRight(int64_t applyTime) {
    return applyTime != c_manualTime ? EUserAbility::eAbilityUpdateConfiguration
                                     : EUserAbility::eAbilitySubmitConfiguration;
}

}  // namespace

CConfigServerConnection::CConfigServerConnection(btl::IBTLIpcIO* io,
                                                 CConfigServerConnections* server)
    : TClientConnection(io, static_cast<nvlcfg::IConfigServerSink*>(this)), server_(server) {
    btl::LogMsg("Configuration GUI connected.");
    if (server_ != nullptr) server_->Register(this);
}

CConfigServerConnection::~CConfigServerConnection() {
    if (server_ != nullptr) server_->Unregister(this);
}

void CConfigServerConnection::OnGuiLogon(int32_t requestId, const std::string& user) {
    std::string salt;
    std::string challenge;
    nvl::permissions::CreateChallengeForUser(user, salt, challenge);
    if (challenge.empty()) {
        std::string text;
        btl::FormatString(text, "Connection from user [%s] rejected - unknown user.", user.c_str());
        btl::LogWarn("%s", text.c_str());
        loggedOn_ = 0;
        Refuse(requestId, c_notLoggedOn, text);
        return;
    }
    btl::LogMsg("Connection request from user [%s].", user.c_str());
    if (pendingChallenges_.count(requestId) == 0) {
        challengeOrder_.push_back(requestId);
        // A client that keeps asking without answering cannot grow the table: the oldest
        // challenges give way, the newest stay answerable.
        while (challengeOrder_.size() > c_maxPendingChallenges) {
            pendingChallenges_.erase(challengeOrder_.front());
            challengeOrder_.pop_front();
        }
    }
    pendingChallenges_[requestId] = challenge;
    SendLogonChallenge(requestId, user, salt, challenge);
}

void CConfigServerConnection::OnLogonResponse(int32_t requestId, int32_t challengeRequestId,
                                              const std::string& user,
                                              const std::string& response) {
    const auto pending = pendingChallenges_.find(challengeRequestId);
    if (pending == pendingChallenges_.end()) {
        // A response to no challenge of ours is never tested: an empty challenge must not be
        // something a response can match.
        btl::LogWarn("Logon response from user [%s] names no pending challenge [%d].", user.c_str(),
                     challengeRequestId);
        token_.reset();
        RejectLogon(requestId, user);
        return;
    }
    const std::string challenge = pending->second;
    pendingChallenges_.erase(pending);
    for (auto at = challengeOrder_.begin(); at != challengeOrder_.end(); ++at) {
        if (*at == challengeRequestId) {
            challengeOrder_.erase(at);
            break;
        }
    }
    token_ = nvl::permissions::AuthenticateUser(user, challenge, response);
    if (!token_) {
        RejectLogon(requestId, user);
        return;
    }
    btl::LogMsg("Connection from user [%s] accepted.", user.c_str());
    loggedOn_ = 1;
    user_ = user;
    LogonSuccess(requestId, user);
}

void CConfigServerConnection::RejectLogon(int32_t requestId, const std::string& user) {
    std::string text;
    btl::FormatString(text, "Connection from user [%s] rejected.", user.c_str());
    btl::LogWarn("%s", text.c_str());
    loggedOn_ = 0;
    Refuse(requestId, c_notLoggedOn, text);
}

void CConfigServerConnection::OnReplaceConfiguration(int32_t requestId,
                                                     std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                     bool discardScheduled, int64_t,
                                                     const std::string& description) {
    if (!Admit(requestId, "CConfigServerConnection::OnReplaceConfiguration", true,
               EUserAbility::eAbilityConfigureOffline))
        return;
    auto item = std::make_unique<CWorkItemReplaceConfig>();
    item->reply = ReplyTo(this, requestId);
    item->xact = std::move(xact);
    item->flag = discardScheduled ? 1 : 0;
    item->user = user_;
    item->comment = description;
    PostToEditable(std::move(item));
}

void CConfigServerConnection::OnSubmitConfigChanges(int32_t requestId, const std::string& version,
                                                    std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                    bool discardScheduled, int64_t applyTime,
                                                    const std::string& description) {
    if (!Admit(requestId, "CConfigServerConnection::OnSubmitConfigChanges", true,
               TimedRight(applyTime)))
        return;
    auto item = std::make_unique<CWorkItemChangeConfig>();
    item->reply = ReplyTo(this, requestId);
    item->version = version;
    item->xact = std::move(xact);
    item->flag = discardScheduled ? 1 : 0;
    item->user = user_;
    item->comment = description;
    PostToEditable(std::move(item));
}

void CConfigServerConnection::OnRequestConfiguration(int32_t requestId, bool active, bool forEdit,
                                                     bool ignoreScheduled) {
    if (!Admit(requestId, "CConfigServerConnection::OnRequestConfiguration", true, c_noRight))
        return;
    if (!token_ || !(HasRight(EUserAbility::eAbilityUpdateConfiguration) ||
                     HasRight(EUserAbility::eAbilitySubmitConfiguration) ||
                     HasRight(EUserAbility::eAbilityViewConfiguration))) {
        Refuse(requestId, c_notPermitted, "Not permissioned");
        return;
    }
    if (forEdit && !(HasRight(EUserAbility::eAbilityUpdateConfiguration) ||
                     HasRight(EUserAbility::eAbilitySubmitConfiguration))) {
        Refuse(requestId, c_viewOnly, "View right only.");
        return;
    }
    if (active) {
        auto item = std::make_unique<CWorkItemRequestActiveConfig>();
        item->reply = ReplyTo(this, requestId);
        item->flag = ignoreScheduled ? 1 : 0;
        item->user = user_;
        item->forEdit = forEdit ? 1 : 0;
        PostToEditable(std::move(item));
    } else {
        auto item = std::make_unique<CWorkItemRequestEditableConfig>();
        item->reply = ReplyTo(this, requestId);
        item->user = user_;
        PostToEditable(std::move(item));
    }
}

void CConfigServerConnection::OnRequestNamedConfiguration(int32_t requestId,
                                                          const std::string& name) {
    if (!Admit(requestId, "CConfigServerConnection::OnRequestNamedConfiguration", true,
               EUserAbility::eAbilityViewConfiguration))
        return;
    const std::string& folder = CServerState::Instance().GetService()->GetConfigFolder();
    const std::string& extension = nvlconst::GetConfigServerRunningFileNameExtn();
    std::string path;
    if (name.empty()) {
        path = folder + nvlconst::GetConfigServerRunningFileName() + extension;
    } else if (IsPlainFileName(name)) {
        path = folder + nvlconst::GetConfigServerArchiveSubFolder() + "/" + name + extension;
    } else {
        // Only a plain name may be joined to the archive folder: anything else could reach
        // a file outside it.
        std::string text;
        btl::FormatString(text, "Unable to load active configuration file [%s].", name.c_str());
        btl::LogErr("%s", text.c_str());
        Refuse(requestId, c_fileNotLoaded, text);
        return;
    }
    auto item = std::make_unique<CWorkItemRequestActiveFile>();
    item->reply = ReplyTo(this, requestId);
    item->path = path;
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnApplyConfiguration(int32_t requestId, const int64_t& applyTime) {
    if (!Admit(requestId, "CConfigServerConnection::OnApplyConfiguration", true,
               TimedRight(applyTime)))
        return;
    auto item = std::make_unique<CWorkItemApplyConfig>();
    item->reply = ReplyTo(this, requestId);
    item->applyTime = applyTime;
    item->user = user_;
    PostToEditable(std::move(item));
}

void CConfigServerConnection::OnReleaseLock(int32_t requestId, bool takeOwnership) {
    if (!Admit(requestId, "CConfigServerConnection::OnReleaseLock", true, c_noRight)) return;
    auto item = std::make_unique<CWorkItemReleaseLock>();
    item->reply = ReplyTo(this, requestId);
    item->takeLock = takeOwnership ? 1 : 0;
    item->user = user_;
    PostToEditable(std::move(item));
}

void CConfigServerConnection::OnRequestArchiveList(int32_t requestId) {
    if (!Admit(requestId, "CConfigServerConnection::OnRequestArchiveList", true,
               EUserAbility::eAbilityViewConfiguration))
        return;
    auto item = std::make_unique<CWorkItemRequestArchiveList>();
    item->reply = ReplyTo(this, requestId);
    item->pattern = CServerState::Instance().GetService()->GetConfigFolder() +
                    nvlconst::GetConfigServerArchiveSubFolder() + "/*" +
                    nvlconst::GetConfigServerRunningFileNameExtn();
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnCancelScheduledConfiguration(int32_t requestId) {
    if (!Admit(requestId, "CConfigServerConnection::OnCancelScheduledConfiguration", true,
               EUserAbility::eAbilityUpdateConfiguration))
        return;
    auto item = std::make_unique<CWorkItemCancelScheduled>();
    item->reply = ReplyTo(this, requestId);
    item->user = user_;
    PostToEditable(std::move(item));
}

void CConfigServerConnection::OnRequestFtolSettings(int32_t requestId) {
    if (!Admit(requestId, "CConfigServerConnection::OnRequestFtolSettings", false, c_noRight))
        return;
    if (!token_ || !(HasRight(EUserAbility::eAbilityStartStopProcesses) ||
                     HasRight(EUserAbility::eAbilityUpdateConfiguration) ||
                     HasRight(EUserAbility::eAbilitySubmitConfiguration) ||
                     HasRight(EUserAbility::eAbilityViewConfiguration))) {
        Refuse(requestId, c_notPermitted, "Not permissioned");
        return;
    }
    auto item = std::make_unique<CWorkItemRequestFtolSettings>();
    item->reply = ReplyTo(this, requestId);
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnSendFtolSettings(int32_t requestId, bool faultTolerant,
                                                 bool primary, const std::string& localServer,
                                                 const std::string& partnerServer,
                                                 int32_t timeout_s) {
    if (!Admit(requestId, "CConfigServerConnection::OnSendFtolSettings", false,
               EUserAbility::eAbilityStartStopProcesses))
        return;
    auto item = std::make_unique<CWorkItemApplyFtolSettings>();
    item->reply = ReplyTo(this, requestId);
    item->enabled = faultTolerant ? 1 : 0;
    item->primary = primary ? 1 : 0;
    item->localServerName = localServer;
    item->partnerAddress = partnerServer;
    item->timeoutSeconds = static_cast<uint32_t>(timeout_s);
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnUpdatePassword(int32_t requestId, const std::string& user,
                                               const std::string& salt, const std::string& hash,
                                               const std::string& expiry,
                                               const bool& passwordManagement) {
    const int32_t right =
        user == user_ && loggedOn_.load() != 0 ? c_noRight : EUserAbility::eAbilityResetPassword;
    if (!Admit(requestId, "CConfigServerConnection::OnUpdatePassword", true, right)) return;
    auto item = std::make_unique<CWorkItemUpdatePassword>();
    item->reply = ReplyTo(this, requestId);
    item->sourceId = -1;
    item->user = user;
    item->salt = salt;
    item->passwordHash = hash;
    item->expiryDate = expiry;
    item->flag = passwordManagement ? 1 : 0;
    item->firstPass = 1;
    item->store = 0;
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnUpdateSecuritySettings(int32_t requestId,
                                                       const std::string& settings) {
    if (!Admit(requestId, "CConfigServerConnection::OnUpdateSecuritySettings", true,
               EUserAbility::eAbilityAddRemoveUser))
        return;
    auto item = std::make_unique<CWorkItemUpdateSecurityData>();
    item->reply = ReplyTo(this, requestId);
    item->user = user_;
    item->settings = settings;
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnRequestConfigChangeDetails(
    int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact) {
    if (!Admit(requestId, "CConfigServerConnection::OnRequestConfigChangeDetails", true, c_noRight))
        return;
    auto item = std::make_unique<CWorkItemRequestChangeDetails>();
    item->reply = ReplyTo(this, requestId);
    item->xact = std::move(xact);
    PostToActive(std::move(item));
}

void CConfigServerConnection::OnClosed() {
    btl::LogMsg("Configuration GUI connection closed.");
    token_.reset();
    // Whatever lock this user holds on the editable configuration goes with the connection.
    auto item = std::make_unique<CWorkItemReleaseLock>();
    item->user = user_;
    PostToEditable(std::move(item));
}

bool CConfigServerConnection::Admit(int32_t requestId, const char* method, bool needsActive,
                                    int32_t right) {
    if (needsActive && !CheckActive(requestId)) return false;
    if (!CheckLoggedOn(requestId, method)) return false;
    return right == c_noRight || CheckRight(requestId, right);
}

bool CConfigServerConnection::CheckActive(int32_t requestId) {
    if (CServerState::Instance().IsActive()) return true;
    // The tool turns to the partner named in the refusal.
    Refuse(requestId, c_notActive, CServerState::Instance().GetService()->GetPartnerAddress());
    return false;
}

bool CConfigServerConnection::CheckLoggedOn(int32_t requestId, const char* method) {
    if (loggedOn_.load() != 0) return true;
    std::string text;
    btl::FormatString(text, "Calling method %s before user is logged on.", method);
    btl::LogErr("%s", text.c_str());
    Refuse(requestId, c_notLoggedOn, text);
    return false;
}

bool CConfigServerConnection::CheckRight(int32_t requestId, int32_t right) {
    if (token_ && HasRight(right)) return true;
    std::string text;
    btl::FormatString(
        text, "User [%s] not permissioned for [%s].", user_.c_str(),
        nvl::permissions::GetStringForAbility(static_cast<EUserAbility>(right)).c_str());
    Refuse(requestId, c_notPermitted, text);
    return false;
}

bool CConfigServerConnection::HasRight(int32_t right) const {
    return token_ && token_->HasAbility(static_cast<EUserAbility>(right));
}

void CConfigServerConnection::Refuse(int32_t requestId, int32_t code, const std::string& text) {
    Failure(requestId, static_cast<nvlcfg::EditorFailureCode>(code), text);
}

void CConfigServerConnection::PostToActive(std::unique_ptr<IWorkItem> item) {
    CActiveConfiguration* active = CServerState::Instance().GetActiveConfiguration();
    if (active == nullptr) {
        btl::LogErr("No active configuration to take work item [%d].", item->GetType());
        return;
    }
    active->PostWorkItem(std::move(item));
}

void CConfigServerConnection::PostToEditable(std::unique_ptr<IWorkItem> item) {
    IWorkItemPoster* editable = CServerState::Instance().GetEditableConfiguration();
    if (editable == nullptr) {
        btl::LogErr("No editable configuration to take work item [%d].", item->GetType());
        return;
    }
    editable->PostWorkItem(std::move(item));
}

CConfigServerConnections::CConfigServerConnections()
    : CMessageServerBase("CConfigServerConnections") {}

CConfigServerConnections::~CConfigServerConnections() {
    StopAndRelease();
}

std::unique_ptr<nvlcfg::IClientConnection> CConfigServerConnections::CreateConnection(
    btl::IBTLIpcIO* io) {
    return std::make_unique<CConfigServerConnection>(io, this);
}

void CConfigServerConnections::Register(CConfigServerConnection* connection) {
    std::lock_guard<std::mutex> guard(lock_);
    live_.insert(connection);
}

void CConfigServerConnections::Unregister(CConfigServerConnection* connection) {
    std::lock_guard<std::mutex> guard(lock_);
    live_.erase(connection);
}

void CConfigServerConnections::NotifyOtherEditors(const nvlcfg::CConfigServerCodec* requester,
                                                  const std::string& user) {
    std::lock_guard<std::mutex> guard(lock_);
    for (CConfigServerConnection* connection : live_) {
        if (static_cast<const nvlcfg::CConfigServerCodec*>(connection) == requester) continue;
        if (!connection->IsLoggedOn()) continue;
        connection->OtherUserEdit(user);
    }
}
