#include "EditableConfiguration.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <ConfigAudit/AuditClient.h>
#include <ConfigAudit/AuditConfigurationEventWatcher.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigValidation.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <UserAdmin/UserConfig.h>

#include <chrono>
#include <list>

#include "ActiveConfiguration.h"
#include "ConfigService.h"
#include "ConfigThreadLoop.h"
#include "WorkItems.h"

namespace {

constexpr int64_t c_firstTickDue = -50000000;  // 5 s, relative, in 100 ns units
constexpr int32_t c_tickPeriodMs = 5000;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t c_epochDifference = 116444736000000000ULL;

constexpr int32_t c_invalidEditable = 1;
constexpr int32_t c_wrongVersion = 4;
constexpr int32_t c_lockHeld = 6;
constexpr int32_t c_releaseRefused = 7;
constexpr int32_t c_scheduledOnRetrieve = 10;
constexpr int32_t c_scheduledOnChange = 11;
constexpr int32_t c_scheduledOnReplace = 12;

// Audit change types of refused changes.
constexpr int32_t c_changeFailed = 2;
constexpr int32_t c_changeWrongVersion = 4;

void Refuse(const CGuiReply& reply, int32_t code, const std::string& text) {
    if (reply.codec == nullptr) return;
    reply.codec->Failure(static_cast<int32_t>(reply.requestId),
                         static_cast<nvlcfg::EditorFailureCode>(code), text);
}

}  // namespace

std::unique_ptr<CEditableConfiguration> CEditableConfiguration::Create() {
    std::unique_ptr<CEditableConfiguration> editable(new CEditableConfiguration());
    editable->timer_.Set(c_firstTickDue, c_tickPeriodMs, false);
    editable->eventManager_.RegisterObject(&editable->timer_, &editable->timerSink_);
    CServerState::Instance().SetEditableConfiguration(editable.get());
    editable->Start();
    editable->started_ = true;
    return editable;
}

CEditableConfiguration::CEditableConfiguration()
    : queue_(eventManager_, *this), config_(std::make_unique<nvlcfg::CConfig>()) {}

CEditableConfiguration::~CEditableConfiguration() {
    if (CServerState::Instance().GetEditableConfiguration() == this)
        CServerState::Instance().SetEditableConfiguration(nullptr);
    if (started_) {
        uint32_t exitCode = 0;
        if (!GetExitCode(exitCode))
            btl::LogErr("Dirty destruction of CEditableConfiguration. Was Shutdown() called first?");
        started_ = false;
        try {
            Stop(60000);
        } catch (const btl::BTLException&) {
        }
    }
    queue_.Detach();
    eventManager_.UnregisterObject(&timer_);
}

void CEditableConfiguration::PostWorkItem(std::unique_ptr<IWorkItem> item) {
    queue_.Post(std::move(item));
}

uint32_t CEditableConfiguration::ThreadMain(void*) {
    auditConnector_ = ConnectToAuditServer(eventManager_);
    // Start as a copy of the active configuration.
    PostToActive(std::make_unique<CWorkItemRequestReplaceEditableConfigWithActive>());
    RunConfigurationLoop(eventManager_, "CEditableConfiguration");
    auditConnector_.reset();
    eventManager_.UnregisterObject(&timer_);
    return 0;
}

std::string& CEditableConfiguration::GetThreadName(std::string& name) {
    name = "CEditableConfiguration";
    return name;
}

bool CEditableConfiguration::CTimerSink::OnObjectSignalled(const btl::IBTLKernelObject*) {
    owner_.OnTimer();
    return true;
}

void CEditableConfiguration::ProcessItem(std::unique_ptr<IWorkItem>& item) {
    try {
        switch (item->GetType()) {
            case CWorkItemRequestEditableConfig::c_type: {
                auto& request = static_cast<CWorkItemRequestEditableConfig&>(*item);
                SendToGui(request.reply, request.user);
                break;
            }
            case CWorkItemRequestActiveConfig::c_type:
                OnRequestActive(static_cast<CWorkItemRequestActiveConfig&>(*item));
                break;
            case CWorkItemReplaceConfig::c_type:
                ReplaceFromGui(static_cast<CWorkItemReplaceConfig&>(*item));
                break;
            case CWorkItemChangeConfig::c_type:
                ApplyGuiChanges(static_cast<CWorkItemChangeConfig&>(*item));
                break;
            case CWorkItemFtolReplaceEditableConfiguration::c_type:
                OnPartnerScheduled(static_cast<CWorkItemFtolReplaceEditableConfiguration&>(*item));
                break;
            case CWorkItemReplaceEditableConfigWithActive::c_type: {
                auto& replace = static_cast<CWorkItemReplaceEditableConfigWithActive&>(*item);
                if (replace.xact) ReplaceWithActive(*replace.xact, replace.version);
                break;
            }
            case CWorkItemReleaseLock::c_type:
                OnLockRequest(static_cast<CWorkItemReleaseLock&>(*item));
                break;
            case CWorkItemReplaceAndChangeEditableConfig::c_type:
                ReplaceAndChange(static_cast<CWorkItemReplaceAndChangeEditableConfig&>(*item));
                break;
            case CWorkItemApplyConfig::c_type:
                Apply(std::unique_ptr<CWorkItemApplyConfig>(
                    static_cast<CWorkItemApplyConfig*>(item.release())));
                break;
            case CWorkItemCancelScheduled::c_type:
                OnCancelScheduled(static_cast<CWorkItemCancelScheduled&>(*item));
                break;
            case CWorkItemUpdatePassword::c_type:
                CheckPasswordLock(std::move(item));
                break;
            case CWorkItemSendScheduledToActive::c_type:
                AnnounceScheduled();
                break;
            default:
                btl::LogErr("Unexpected work item [%d] in CEditableConfiguration::ProcessItem().",
                            item->GetType());
        }
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown in CEditableConfiguration::ProcessItem() : [%s]", e.what());
    } catch (...) {
        btl::LogErr("Unhandled exception thrown in CEditableConfiguration::ProcessItem().");
    }
}

// Lock ----------------------------------------------------------------------------------------

bool CEditableConfiguration::TakeLock(const CGuiReply& reply, const std::string& user) {
    if (locked_ && lockUser_ != user) {
        btl::LogMsg("User [%s] cannot lock the configuration, already locked by user [%s]",
                    user.c_str(), lockUser_.c_str());
        Refuse(reply, c_lockHeld, lockUser_);
        return false;
    }
    if (locked_) return true;
    locked_ = true;
    lockUser_ = user;
    btl::LogMsg("Configuration locked by user [%s]", user.c_str());
    auto status = std::make_unique<CWorkItemUpdateStatusLock>();
    status->locked = 1;
    status->user = user;
    PostToActive(std::move(status));
    return true;
}

void CEditableConfiguration::ReleaseLock() {
    if (!locked_) return;
    btl::LogMsg("User [%s] lock on configuration removed", lockUser_.c_str());
    locked_ = false;
    lockUser_.clear();
    PostToActive(std::make_unique<CWorkItemUpdateStatusLock>());
}

void CEditableConfiguration::OnLockRequest(CWorkItemReleaseLock& item) {
    if (item.takeLock != 0) {
        if (locked_ && lockUser_ == item.user) {
            btl::LogDbg(
                "User [%s] attempted to take ownership of the configuration lock they already "
                "own.",
                item.user.c_str());
            return;
        }
        if (locked_) {
            btl::LogInfo("Configuration lock transferred from user [%s] to user [%s]. ",
                         lockUser_.c_str(), item.user.c_str());
            locked_ = false;
            lockUser_.clear();
        }
        TakeLock(item.reply, item.user);
    } else if (locked_ && lockUser_ != item.user) {
        std::string text;
        btl::FormatString(text, "User [%s] attempted to release lock held by user [%s].",
                          item.user.c_str(), lockUser_.c_str());
        btl::LogMsg("%s", text.c_str());
        Refuse(item.reply, c_releaseRefused, text);
        return;
    } else if (locked_) {
        ReleaseLock();
    } else {
        btl::LogDbg("Attempt by user [%s] to release lock on unlocked configuration ignored.",
                    item.user.c_str());
    }
    if (item.reply.codec != nullptr)
        item.reply.codec->LockReleased(static_cast<int32_t>(item.reply.requestId));
}

void CEditableConfiguration::CheckPasswordLock(std::unique_ptr<IWorkItem> item) {
    auto& password = static_cast<CWorkItemUpdatePassword&>(*item);
    password.firstPass = 0;
    password.store = 1;
    if (locked_ && lockUser_ != password.user) {
        const std::string holderName = lockUser_;
        const auto holder = nvl::permissions::edit::CUserConfig::Instance()->GetUser(holderName);
        if (holder && holder->HasRole(nvl::permissions::eRoleSecurityAdministrator, nullptr)) {
            btl::LogErr(
                "Unable to update password for user [%s], the configuration is locked by "
                "security administrator [%s]",
                password.user.c_str(), holderName.c_str());
            password.store = 0;
        }
    }
    PostToActive(std::move(item));
}

// Requests and edits ----------------------------------------------------------------------------

void CEditableConfiguration::SendToGui(const CGuiReply& reply, const std::string& user) {
    btl::LogMsg("Received request for editable configuration");
    if (!HasScheduledActions()) {
        btl::LogMsg("No scheduled actions on the server");
        Refuse(reply, 13, "No scheduled actions");
        return;
    }
    if (!TakeLock(reply, user)) return;
    const std::unique_ptr<nvlcfg::CConfigXact> xact = ToXact();
    btl::LogMsg("Sending editable configuration to gui");
    if (reply.codec != nullptr)
        reply.codec->ConfigurationDetails(static_cast<int32_t>(reply.requestId), editableVersion_,
                                          *xact);
}

void CEditableConfiguration::OnRequestActive(CWorkItemRequestActiveConfig& item) {
    btl::LogMsg("Editable config received request for active configuration");
    if (item.forEdit != 0 && !TakeLock(item.reply, item.user)) return;
    if (item.flag != 0 || !HasScheduledActions()) {
        btl::LogMsg("Sending request for active configuration to active config");
        auto request = std::make_unique<CWorkItemRequestActiveConfig>();
        request->reply = item.reply;
        request->user = item.user;
        PostToActive(std::move(request));
        return;
    }
    btl::LogMsg("Editable configuration has changed, informing gui");
    Refuse(item.reply, c_scheduledOnRetrieve, "Scheduled actions");
    if (item.forEdit != 0) ReleaseLock();
}

void CEditableConfiguration::ReplaceFromGui(CWorkItemReplaceConfig& item) {
    if (!TakeLock(item.reply, item.user)) return;
    if (item.flag == 0 && HasScheduledActions()) {
        btl::LogMsg("Editable configuration has changed, informing gui");
        Refuse(item.reply, c_scheduledOnReplace, "Scheduled actions");
        ReleaseLock();
        return;
    }
    btl::LogMsg("Replacing editable configuration with configuration from GUI");
    if (item.xact) {
        Replace(*item.xact);
    } else {
        Replace(nvlcfg::CConfigXact());
    }
    activeVersion_ = c_userReplaced;
    pendingComment_ = item.comment;
    if (item.reply.codec != nullptr)
        item.reply.codec->ConfigUpdateSuccess(static_cast<int32_t>(item.reply.requestId),
                                              std::string());
    replacedByUser_ = true;
}

void CEditableConfiguration::ReplaceWithActive(const nvlcfg::CConfigXact& xact,
                                               const std::string& version) {
    btl::LogInfo("Replacing editable configuration with active configuration.");
    Replace(xact);
    activeVersion_ = version;
    editableVersion_ = version;
    replacedByUser_ = false;
}

void CEditableConfiguration::ReplaceAndChange(CWorkItemReplaceAndChangeEditableConfig& item) {
    btl::LogInfo("Replacing editable configuration with active configuration.");
    if (item.activeCopy) {
        Replace(*item.activeCopy);
    } else {
        Replace(nvlcfg::CConfigXact());
    }
    activeVersion_ = item.text;
    editableVersion_ = item.text;
    btl::LogMsg("Applying post replace changes to editable configuration");
    ClearScheduled();
    if (!baseCopy_) {
        baseCopy_ = std::make_unique<nvlcfg::CConfig>();
        CopyConfiguration(config_.get(), baseCopy_.get(), true);
    }
    if (item.change) {
        CConfigXactApplicator applicator(*config_);
        item.change->Apply(&applicator);
    }
    if (Validate(item.reply)) {
        NewVersion();
        if (item.reply.codec != nullptr)
            item.reply.codec->ConfigUpdateSuccess(static_cast<int32_t>(item.reply.requestId),
                                                  editableVersion_);
    }
    replacedByUser_ = false;
}

void CEditableConfiguration::ApplyGuiChanges(CWorkItemChangeConfig& item) {
    if (!TakeLock(item.reply, item.user)) return;
    btl::LogMsg("Applying changes to editable configuration");
    btl::LogDbg(
        "Current active config version   [%s],\nCurrent editable config version [%s],\nReceived "
        "version                [%s].",
        activeVersion_.c_str(), editableVersion_.c_str(), item.version.c_str());
    const bool isEditable = item.version == editableVersion_;
    const bool isActive = item.version == activeVersion_;
    if (!isEditable && !isActive) {
        const char* text = "Config GUI attempting to apply changes to incorrect config version.";
        btl::LogWarn("%s", text);
        Refuse(item.reply, c_wrongVersion, text);
        RefuseChange(item.user, c_changeWrongVersion);
        return;
    }
    if (!(isEditable && isActive)) {
        if (item.flag != 0) {
            pendingComment_ = item.comment;
            auto change = std::make_unique<CWorkItemChangeActiveConfig>();
            change->reply = item.reply;
            change->change = std::move(item.xact);
            PostToActive(std::move(change));
            ReleaseLock();
            return;
        }
        btl::LogMsg(
            "Attempting to apply changes to editable config whilst there are scheduled changes, "
            "informing gui");
        Refuse(item.reply, c_scheduledOnChange,
               "Scheduled actions on server when changing editable");
        RefuseChange(item.user, c_changeFailed);
        return;
    }
    ClearScheduled();
    // Every change the transaction makes goes into one audit change record.
    std::unique_ptr<CAuditConfigurationEventWatcher> watcher;
    if (auditConnector_ && auditConnector_->IsConnected()) {
        watcher =
            std::make_unique<CAuditConfigurationEventWatcher>(*auditConnector_->Endpoint(), false);
        watcher->Start(item.user, *config_);
    }
    if (!baseCopy_) {
        baseCopy_ = std::make_unique<nvlcfg::CConfig>();
        CopyConfiguration(config_.get(), baseCopy_.get(), true);
    }
    if (item.xact) {
        CConfigXactApplicator applicator(*config_);
        item.xact->Apply(&applicator);
    }
    if (watcher) watcher->Stop();
    watcher.reset();
    if (Validate(item.reply)) {
        pendingComment_ = item.comment;
        NewVersion();
        if (item.reply.codec != nullptr)
            item.reply.codec->ConfigUpdateSuccess(static_cast<int32_t>(item.reply.requestId),
                                                  editableVersion_);
    }
}

void CEditableConfiguration::RefuseChange(const std::string& user, int32_t changeType) {
    if (auditConnector_ && auditConnector_->IsConnected()) {
        auditsrv::CAuditClientEndpoint* audit = auditConnector_->Endpoint();
        audit->CreateAuditChangeLog(static_cast<CAuditChangeTypes::EConfigChangeType>(changeType),
                                    user);
        audit->CloseChangeLog();
    }
    ReleaseLock();
}

void CEditableConfiguration::Replace(const nvlcfg::CConfigXact& xact) {
    baseCopy_.reset();
    ClearScheduled();
    config_ = std::make_unique<nvlcfg::CConfig>();
    CConfigXactApplicator applicator(*config_);
    xact.Apply(&applicator);
}

bool CEditableConfiguration::Validate(const CGuiReply& reply) {
    SetHandlerTypes(config_.get());
    CConfigValidation validation;
    if (validation.Validate(config_.get(), false) != IConfigValidation::Invalid) return true;
    activeVersion_ = c_invalidChange;
    btl::LogWarn("Editable configuration failed validation, requesting active configuration.");
    std::list<std::string> lines;
    validation.ValidationErrorsAsStringList(lines);
    for (const std::string& line : lines) btl::LogErr("%s", line.c_str());
    Refuse(reply, c_invalidEditable, "Invalid editable configuration");
    PostToActive(std::make_unique<CWorkItemRequestReplaceEditableConfigWithActive>());
    return false;
}

std::unique_ptr<nvlcfg::CConfigXact> CEditableConfiguration::ToXact() const {
    auto xact = std::make_unique<nvlcfg::CConfigXact>();
    CConfigEnumToXact writer(*xact, false, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    config_->Enumerate(params);
    writer.Close();
    xact->EndEdit(nvlcfg::Config);
    return xact;
}

void CEditableConfiguration::NewVersion() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t units =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() /
                              100) +
        c_epochDifference;
    std::string version;
    btl::FormatString(version, "%u%u", static_cast<uint32_t>(units >> 32),
                      static_cast<uint32_t>(units & 0xFFFFFFFFu));
    // Two versions within one clock step must still differ.
    if (version == editableVersion_ || version == activeVersion_) version += "1";
    editableVersion_ = version;
}

void CEditableConfiguration::PostToActive(std::unique_ptr<IWorkItem> item) {
    CActiveConfiguration* active = CServerState::Instance().GetActiveConfiguration();
    if (active == nullptr) {
        btl::LogErr("No active configuration to take work item [%d].", item->GetType());
        return;
    }
    active->PostWorkItem(std::move(item));
}
